// The two readers through which every field of the index passes.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveFile.h"

namespace tolvek {

// A 4-byte two's-complement number, most significant byte first.
std::int32_t ReadBigEndian32(ArchiveFile& archive);

// A length byte N (0 to 255), then N name bytes taken as they are: no terminator, no character-set
// conversion, no test of their values.
std::string ReadShortName(ArchiveFile& archive);

}  // namespace tolvek

// The block decoder in its plainest form: a ring buffer, a staging buffer and one byte at a time.
// Tests, fuzz targets and benchmarks hold the product decoder against it; the tool never links it.
#pragma once

#include <cstdint>

#include "UNLZSS32.h"

namespace UNLZSS32Reference {

// Same contract as UNLZSS32::DecodeBlock. A block that would decode to more than capacity bytes
// raises tolvek::IoError "Packed block too large" when the staging buffer is next emptied, so the
// destination may then hold whole 32,000-byte pieces of the block, and never more than capacity
// bytes. A negative n counts as an empty block.
std::int32_t DecodeBlock(UNLZSS32::CompressedSource& source, std::uint8_t* destination,
                         std::int32_t capacity, std::int32_t n);

}  // namespace UNLZSS32Reference

// The block stream of a packed entry:
//
//   block:  header (2 bytes, big-endian) | n data bytes
//   header: bit 15 set = stored block, clear = compressed block; bits 0-14 = n (0 to 32,767)
//
// No count, no end marker: the stream ends with the block that brings the bytes yielded to the
// entry's size or past it, and a surplus is written too.
#pragma once

#include <cstdint>

#include "OutputFile.h"
#include "RunContext.h"

namespace tolvek {

inline constexpr std::uint16_t kStoredBlockFlag = 0x8000;
inline constexpr std::uint16_t kBlockLengthMask = 0x7FFF;

// Reads blocks from the archive's current position and writes their bytes to output, with one
// mark per block: "." stored, "#" compressed. A size of zero or less reads nothing.
void CopyPackedBlocks(RunContext& run, OutputFile& output, std::int32_t size);

}  // namespace tolvek

#include "PackedBlocks.h"

#include "UNLZSS32.h"

namespace tolvek {

void CopyPackedBlocks(RunContext& run, OutputFile& output, std::int32_t size) {
  std::int32_t remaining = size;
  while (remaining > 0) {
    std::uint8_t headerBytes[2];
    run.archive.ReadExact(headerBytes, 2);
    const auto header = static_cast<std::uint16_t>((headerBytes[0] << 8) | headerBytes[1]);
    const std::int32_t n = header & kBlockLengthMask;
    std::int32_t count;
    // The mark goes out once the block is in the buffer and before its bytes are written.
    if ((header & kStoredBlockFlag) != 0) {
      count = run.archive.ReadUpTo(run.scratch.data(), n);
      run.console.Write(".");
    } else {
      count = UNLZSS32::DecodeBlock(run.archive, run.scratch.data(),
                                    static_cast<std::int32_t>(run.scratch.size()), n);
      run.console.Write("#");
    }
    output.Write(run.scratch.data(), count);
    remaining -= count;
  }
}

}  // namespace tolvek

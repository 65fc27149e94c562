// UNLZSS32: decodes one LZSS-compressed block of a packed entry into memory. It writes nothing to
// the console and keeps nothing from one block to the next.
#pragma once

#include <cstdint>

namespace UNLZSS32 {

// Where compressed bytes come from: the archive at its current position. ReadUpTo reads at most n
// bytes into buffer and returns how many it read; fewer than n only at the end of the file, 0 when
// nothing is left. A refused read raises tolvek::IoError.
class CompressedSource {
 public:
  virtual std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) = 0;

 protected:
  ~CompressedSource() = default;
};

// Decodes the block of n compressed bytes (0 or more) that source stands at, into destination,
// which has room for capacity bytes, and returns the number of decoded bytes.
//
// Exactly n bytes are consumed from source, in reads of at most 32,000 bytes, so that source then
// stands right after the block; fewer only when the file ends first. Any byte sequence decodes: a
// block cut short yields the bytes of its complete items. A block that would decode to more than
// capacity bytes raises tolvek::IoError "Packed block too large"; nothing is written beyond
// destination[capacity - 1].
std::int32_t DecodeBlock(CompressedSource& source, std::uint8_t* destination, std::int32_t capacity,
                         std::int32_t n);

}  // namespace UNLZSS32

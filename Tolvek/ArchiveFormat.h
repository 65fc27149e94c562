// The DAT archive's on-disk layout, shared by the reader (Tolvek) and the writer (TolvekPack).
// Constants, layout and the one case rule; reading and writing live in their modules.
//
// Index, from byte 0, each part right after the one before:
//
//   header, 16 bytes:    directory count D | word 2 | word 3 | word 4
//   D directory names:   short names; "." is the root, others join their levels with "\"
//   D directory blocks:  entry count F | word 2 | word 3 | word 4, then F entry records
//   entry record:        short name | attributes | offset | size | word 5
//
//   short name:          length byte N (0 to 255) | N name bytes, no terminator
//
// Every number is a signed 32-bit big-endian value. The unused words are read and ignored; the
// packer writes 0 into words 2 to 4 and the entry's stored byte count into record word 5. Offsets
// count from the start of the file, so an archive holds at most 2,147,483,647 bytes.
//
// Packed entry data, a stream of blocks with nothing between them:
//
//   block:   header (2 bytes, big-endian) | n data bytes
//   header:  bit 15 set = stored block, clear = compressed block; bits 0-14 = n (0 to 32,767)
//
// No count, no end marker: the stream ends with the block that brings the bytes yielded to the
// entry's size or past it. A block yields at most 65,536 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tolvek {

inline constexpr std::size_t kIndexHeaderSize = 16;
inline constexpr std::size_t kDirectoryBlockHeaderSize = 16;
// An entry record without its name: the length byte and four numbers.
inline constexpr std::size_t kEntryRecordFixedSize = 1 + 4 * 4;

inline constexpr std::int32_t kAttrPlain = 32;
inline constexpr std::int32_t kAttrPacked = 64;

inline constexpr std::size_t kMaxNameLength = 255;
// Readers cut a joined directory and entry name to this many bytes.
inline constexpr std::size_t kMaxPathLength = 255;
inline constexpr std::string_view kRootDirectoryName = ".";
inline constexpr char kLevelSeparator = '\\';

inline constexpr std::int64_t kMaxArchiveSize = std::numeric_limits<std::int32_t>::max();

inline constexpr std::size_t kBlockHeaderSize = 2;
inline constexpr std::uint16_t kStoredBlockFlag = 0x8000;
inline constexpr std::uint16_t kBlockLengthMask = 0x7FFF;
inline constexpr std::size_t kMaxBlockYield = 0x10000;

// Names are bytes without a character set; the only case folding there is turns a to z into A to
// Z and leaves every other byte, those above 127 included, as it is.
inline constexpr char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    c = FoldCase(c);
  }
  return folded;
}

}  // namespace tolvek

// UNLZSS32: decodes one LZSS-compressed block straight into the caller's destination. It reads
// the block from a CompressedSource, never looks at the console, and keeps nothing between blocks.
//
// A compressed block is a run of groups with no header or end marker of its own:
//
//   group:      [flag byte] item1 item2 ... item8     (the last group may hold fewer items)
//   flag bit k: 1 = item k+1 is a literal, 0 = it is a reference; bit 0 first
//   literal:    [byte]                                one decoded byte
//   reference:  [B1][B2]                              window position B1 | (B2 >> 4) << 8,
//                                                     length (B2 & 0x0F) + 3, so 3 to 18
//
// The window is a ring of 4,096 bytes that starts out as spaces, with the first byte written at
// 4,078. References name an absolute window position, not a distance back. Every decoded byte
// also enters the ring, so a reference may reach into the bytes it is writing and repeat them.
//
// The decoded block itself serves as the window. Output byte i sits at window position
// (4078 + i) mod 4096, so a reference made at output index i reaches back by a distance of 1 to
// 4,096: its position's distance from the write position, where 0 means a full turn of the ring,
// the byte written 4,096 steps before. Indices before the start of the block stand for the
// initial spaces.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "IoError.h"
#include "UNLZSS32.h"

namespace UNLZSS32 {
namespace {

// The source is asked for at most this many compressed bytes at a time.
constexpr std::int32_t kPieceSize = 32000;
// Room for two pieces: a block of up to 32,767 bytes is taken in whole before decoding starts.
constexpr std::ptrdiff_t kInputSize = 2 * kPieceSize;
// A run of literals is moved 8 bytes at a time, so the fast loop may read up to 7 bytes past
// the end of the input.
constexpr std::ptrdiff_t kInputPadding = 8;

constexpr std::ptrdiff_t kWindowSize = 4096;
constexpr std::uint32_t kWindowMask = kWindowSize - 1;
constexpr std::uint32_t kFirstWritePosition = kWindowSize - 18;
constexpr unsigned kMinLength = 3;
constexpr std::uint8_t kInitialWindowByte = 0x20;

// The most input one group takes: a flag byte and eight references.
constexpr std::ptrdiff_t kGroupInputMax = 1 + 8 * 2;
// The most output one group can touch in the fast loop: eight references of 18 bytes, and the
// 8-byte move of the (then empty) run of literals that ends every group.
constexpr std::ptrdiff_t kGroupOutputMax = 8 * 18 + 8;

// Module state, set afresh by every DecodeBlock call.
CompressedSource* sourceFile;
// Compressed bytes of the block not yet asked of the source.
std::int32_t packedLeft;
// Set once a read brings nothing: the file has ended and is not asked again.
bool sourceEnded;
std::uint8_t inputBuffer[kInputSize + kInputPadding];
std::ptrdiff_t inputFill;
std::ptrdiff_t inputPos;
std::uint8_t* destStart;
std::uint8_t* destCursor;
std::uint8_t* destEnd;
std::int32_t totalOut;

[[noreturn]] void RaiseTooLarge() {
  tolvek::RaiseFailure("Packed block too large");
}

bool MoreToRead() {
  return packedLeft > 0 && !sourceEnded;
}

std::int32_t NextPieceSize() {
  return packedLeft < kPieceSize ? packedLeft : kPieceSize;
}

// Reads the next piece of the block in behind the bytes already buffered and returns how many
// came. packedLeft drops by the amount asked even when the file ends first, so that a later read
// asks only for the part of the block beyond that piece.
std::int32_t FillInput() {
  const std::int32_t asked = NextPieceSize();
  if (asked <= 0 || sourceEnded) {
    return 0;
  }
  const std::int32_t got = sourceFile->ReadUpTo(inputBuffer + inputFill, asked);
  packedLeft -= asked;
  if (got <= 0) {
    sourceEnded = true;
    return 0;
  }
  inputFill += got;
  return got;
}

// Moves the unused rest of the input to the front and reads pieces in behind it while a whole
// piece fits. Reading ahead asks the source for the same pieces, in the same order, as reading
// each piece only once the one before is used up: decoding goes on until the input is exhausted,
// so every piece that comes is used up, and the next one is always asked for.
void TopUpInput() {
  const std::ptrdiff_t rest = inputFill - inputPos;
  std::memmove(inputBuffer, inputBuffer + inputPos, static_cast<std::size_t>(rest));
  inputFill = rest;
  inputPos = 0;
  while (MoreToRead() && kInputSize - inputFill >= NextPieceSize()) {
    FillInput();
  }
}

// Gives the next compressed byte, reading on when the buffer is used up; false at the end of
// the input.
bool NextInputByte(std::uint8_t& byte) {
  if (inputPos == inputFill) {
    inputPos = 0;
    inputFill = 0;
    if (FillInput() == 0) {
      return false;
    }
  }
  byte = inputBuffer[inputPos++];
  return true;
}

// Distance back from output index `index` to the byte a reference to window position `position`
// starts at: 1 to 4,096, where the write position itself means 4,096.
std::size_t DistanceBack(std::ptrdiff_t index, unsigned position) {
  const std::uint32_t write = kFirstWritePosition + static_cast<std::uint32_t>(index);
  return ((write - position - 1) & kWindowMask) + 1;
}

// Copies `length` bytes from `distance` back, one at a time, so that a copy overlapping its own
// output repeats it, and so that bytes from before the start of the block come out as spaces.
void CopyByteWise(std::uint8_t* out, std::size_t distance, unsigned length) {
  const std::ptrdiff_t from = (out - destStart) - static_cast<std::ptrdiff_t>(distance);
  for (unsigned k = 0; k < length; ++k) {
    const std::ptrdiff_t index = from + static_cast<std::ptrdiff_t>(k);
    out[k] = index < 0 ? kInitialWindowByte : destStart[index];
  }
}

// The shape of a group, from its flag byte: how many references it holds, and in 4-bit fields
// from the bottom up, the number of literals before each reference and then after the last one.
// Taking the runs from a table rather than from the flag bits keeps the items of a group from
// waiting on one another.
struct GroupShape {
  std::uint32_t runs;
  std::uint32_t references;
};

constexpr std::array<GroupShape, 256> MakeGroupShapes() {
  std::array<GroupShape, 256> table{};
  for (unsigned flags = 0; flags < 256; ++flags) {
    GroupShape shape{0, 0};
    unsigned run = 0;
    for (unsigned item = 0; item < 8; ++item) {
      if (((flags >> item) & 1) != 0) {
        ++run;
        continue;
      }
      shape.runs |= run << (4 * shape.references);
      ++shape.references;
      run = 0;
    }
    if (shape.references < 8) {
      shape.runs |= run << (4 * shape.references);
    }
    table[flags] = shape;
  }
  return table;
}

constexpr std::array<GroupShape, 256> kGroupShapes = MakeGroupShapes();

// For copies that overlap their own output: row d lists, for each of 18 bytes, which of the d
// bytes before the copy it repeats (k mod d).
using RepeatTable = std::array<std::array<std::uint8_t, 18>, 16>;

constexpr RepeatTable MakeRepeatIndex() {
  RepeatTable table{};
  for (std::size_t d = 1; d < 16; ++d) {
    for (std::size_t k = 0; k < 18; ++k) {
      table[d][k] = static_cast<std::uint8_t>(k % d);
    }
  }
  return table;
}

constexpr RepeatTable kRepeatIndex = MakeRepeatIndex();

// Copies a reference's bytes from `distance` back within the block. It writes 18 bytes whatever
// the length; those past the length are overwritten by what follows or lie beyond the decoded
// block. A copy from less than 16 bytes back repeats the bytes before it, and every byte is read
// from those, never from bytes the copy itself writes.
inline void CopyWithin(std::uint8_t* out, std::size_t distance) {
  const std::uint8_t* from = out - distance;
  if (distance >= 16) [[likely]] {
    std::memcpy(out, from, 16);
    std::memcpy(out + 16, from + 16, 2);
  } else if (distance == 1) {
    std::memset(out, from[0], 18);
  } else {
    const std::uint8_t* repeat = kRepeatIndex[distance].data();
    for (std::size_t k = 0; k < 18; ++k) {
      out[k] = from[repeat[k]];
    }
  }
}

// Decodes whole groups while the buffer holds the most input a group can take and the
// destination has room for the most output a group can touch, so that neither is tested per
// item. A group is taken as runs of literals, each copied in one move, each ended by a reference.
// Within the first 4,096 bytes of the block a reference may reach back before its start.
template <bool kNearStart>
void DecodeGroups() {
  const std::uint8_t* in = inputBuffer + inputPos;
  const std::uint8_t* const inEnd = inputBuffer + inputFill;
  std::uint8_t* out = destCursor;
  std::uint8_t* const start = destStart;
  std::uint8_t* const end = destEnd;
  while (inEnd - in >= kGroupInputMax && end - out >= kGroupOutputMax &&
         (out - start < kWindowSize) == kNearStart) {
    const unsigned flags = *in++;
    // Eight literals, the usual group of data that does not compress.
    if (flags == 0xFF) {
      std::memcpy(out, in, 8);
      in += 8;
      out += 8;
      continue;
    }
    const GroupShape shape = kGroupShapes[flags];
    std::uint32_t runs = shape.runs;
    for (std::uint32_t references = shape.references; references > 0; --references) {
      const unsigned run = runs & 0xF;
      runs >>= 4;
      // A run holds at most 7 literals here; what the move writes past it, the reference
      // overwrites.
      std::memcpy(out, in, 8);
      in += run;
      out += run;
      const unsigned position = in[0] | ((in[1] & 0xF0u) << 4);
      const std::size_t length = (in[1] & 0x0Fu) + kMinLength;
      in += 2;
      const std::size_t distance = DistanceBack(out - start, position);
      if (kNearStart && distance > static_cast<std::size_t>(out - start)) {
        CopyByteWise(out, distance, static_cast<unsigned>(length));
      } else {
        CopyWithin(out, distance);
      }
      out += length;
    }
    std::memcpy(out, in, 8);
    in += runs;
    out += runs;
  }
  inputPos = in - inputBuffer;
  destCursor = out;
}

void PutOutputByte(std::uint8_t byte) {
  if (destCursor == destEnd) {
    RaiseTooLarge();
  }
  *destCursor++ = byte;
}

void CopyReference(std::uint8_t first, std::uint8_t second) {
  const unsigned position = first | ((second & 0xF0u) << 4);
  const unsigned length = (second & 0x0Fu) + kMinLength;
  if (destEnd - destCursor < static_cast<std::ptrdiff_t>(length)) {
    RaiseTooLarge();
  }
  CopyByteWise(destCursor, DistanceBack(destCursor - destStart, position), length);
  destCursor += length;
}

// Decodes the rest of the block item by item, testing for the end of the input before every byte
// and for room before every write. It starts at a group's flag byte.
void DecodeTail() {
  for (;;) {
    std::uint8_t flags;
    if (!NextInputByte(flags)) {
      return;
    }
    for (int item = 0; item < 8; ++item, flags >>= 1) {
      // The item's first byte is taken before its flag bit is looked at: a block that ends here
      // ends with the complete items before it.
      std::uint8_t first;
      if (!NextInputByte(first)) {
        return;
      }
      if ((flags & 1) != 0) {
        PutOutputByte(first);
        continue;
      }
      std::uint8_t second;
      if (!NextInputByte(second)) {
        return;
      }
      CopyReference(first, second);
    }
  }
}

// The decoded bytes already stand in the destination; what is left is their count.
void FlushOutput() {
  totalOut = static_cast<std::int32_t>(destCursor - destStart);
}

void DecodeStream() {
  for (;;) {
    TopUpInput();
    DecodeGroups<true>();
    DecodeGroups<false>();
    if (!MoreToRead() || destEnd - destCursor < kGroupOutputMax) {
      break;
    }
  }
  DecodeTail();
  FlushOutput();
}

}  // namespace

// Malformed input does not exist for this format: every byte sequence decodes, and a block cut
// short by the end of the file yields the bytes of its complete items.
std::int32_t DecodeBlock(CompressedSource& source, std::uint8_t* destination, std::int32_t capacity,
                         std::int32_t n) {
  sourceFile = &source;
  packedLeft = n;
  sourceEnded = false;
  inputFill = 0;
  inputPos = 0;
  destStart = destination;
  destCursor = destination;
  destEnd = destination + (capacity > 0 ? capacity : 0);
  totalOut = 0;
  DecodeStream();
  return totalOut;
}

}  // namespace UNLZSS32

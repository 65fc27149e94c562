// The block decoder as a literal loop: compressed bytes come one at a time from a 32,000-byte
// input buffer, every decoded byte goes through a 4,096-byte ring and a 32,000-byte staging
// buffer. Slow on purpose; it is the yardstick, not the product.
#include "ReferenceDecoder.h"

#include <cstdint>
#include <cstring>

#include "IoError.h"

namespace UNLZSS32Reference {
namespace {

constexpr std::int32_t kPieceSize = 32000;
constexpr std::int32_t kStagingSize = 32000;
constexpr int kWindowSize = 4096;
constexpr unsigned kWindowMask = kWindowSize - 1;
constexpr int kMaxLength = 18;
constexpr unsigned kFirstWritePosition = kWindowSize - kMaxLength;
// The ring has 17 spare bytes behind the window; the decoding never addresses them.
constexpr int kRingSize = kWindowSize + kMaxLength - 1;
constexpr int kEndOfInput = -1;

UNLZSS32::CompressedSource* sourceFile;
std::int32_t packedLeft;
std::uint8_t inputBuffer[kPieceSize];
std::int32_t inputFill;
std::int32_t inputPos;
std::uint8_t ringBuffer[kRingSize];
std::uint8_t stagingBuffer[kStagingSize];
std::int32_t stagingCount;
std::uint8_t* destCursor;
std::int32_t destCapacity;
std::int32_t totalOut;

std::int32_t FillInput() {
  const std::int32_t asked = packedLeft <= kPieceSize ? packedLeft : kPieceSize;
  if (asked <= 0) {
    return 0;
  }
  const std::int32_t got = sourceFile->ReadUpTo(inputBuffer, asked);
  packedLeft -= asked;
  return got;
}

int NextInputByte() {
  if (inputPos >= inputFill) {
    inputFill = FillInput();
    if (inputFill <= 0) {
      return kEndOfInput;
    }
    inputPos = 0;
  }
  return inputBuffer[inputPos++];
}

void FlushOutput() {
  if (stagingCount > destCapacity - totalOut) {
    tolvek::RaiseFailure("Packed block too large");
  }
  if (stagingCount > 0) {
    std::memcpy(destCursor, stagingBuffer, static_cast<std::size_t>(stagingCount));
  }
  destCursor += stagingCount;
  totalOut += stagingCount;
}

void PutOutputByte(std::uint8_t byte) {
  stagingBuffer[stagingCount++] = byte;
  if (stagingCount == kStagingSize) {
    FlushOutput();
    stagingCount = 0;
  }
}

void DecodeStream() {
  // The eight 1-bits above a flag byte count the items of its group: once they are shifted out,
  // the next item needs a new flag byte.
  std::uint16_t flags = 0;
  unsigned r = kFirstWritePosition;
  for (;;) {
    flags >>= 1;
    if ((flags & 0xFF00) == 0) {
      const int f = NextInputByte();
      if (f == kEndOfInput) {
        break;
      }
      flags = static_cast<std::uint16_t>(0xFF00 | f);
    }
    const int first = NextInputByte();
    if (first == kEndOfInput) {
      break;
    }
    if ((flags & 1) != 0) {
      ringBuffer[r] = static_cast<std::uint8_t>(first);
      r = (r + 1) & kWindowMask;
      PutOutputByte(static_cast<std::uint8_t>(first));
      continue;
    }
    const int second = NextInputByte();
    if (second == kEndOfInput) {
      break;
    }
    unsigned p = static_cast<unsigned>(first) + 256 * (static_cast<unsigned>(second) >> 4);
    const int count = (second & 0x0F) + 3;
    for (int k = 0; k < count; ++k) {
      const std::uint8_t b = ringBuffer[p & kWindowMask];
      ringBuffer[r] = b;
      r = (r + 1) & kWindowMask;
      PutOutputByte(b);
      ++p;
    }
  }
  FlushOutput();
}

}  // namespace

std::int32_t DecodeBlock(UNLZSS32::CompressedSource& source, std::uint8_t* destination,
                         std::int32_t capacity, std::int32_t n) {
  inputPos = kPieceSize;
  inputFill = kPieceSize;
  stagingCount = 0;
  std::memset(ringBuffer, 0x20, sizeof ringBuffer);
  sourceFile = &source;
  destCursor = destination;
  destCapacity = capacity > 0 ? capacity : 0;
  packedLeft = n;
  totalOut = 0;
  DecodeStream();
  return totalOut;
}

}  // namespace UNLZSS32Reference

// Fuzz target: UNLZSS32::DecodeBlock against the plain byte-at-a-time decoder.
//
// Invariant: for any block size n, destination capacity and archive bytes, the two decoders
// either both refuse the block as too large for the destination, or both return the same count,
// leave the same decoded bytes in the destination, ask the archive for reads of the same sizes
// and leave it at the same position. Neither writes a byte past the capacity. The same holds for
// a second block decoded from where the first one left the archive.
//
// Input layout, numbers little-endian, missing header bytes counting as 0:
//   bytes 0-1  n, the size of the first block
//   byte  2    below 128: the capacity is bytes 3-4 times 8; from 128 on: the capacity lies within
//              64 bytes of what the block decodes to, (byte 2 - 128 - 64) from it, so that the
//              edges of the room are reached
//   bytes 5-6  the most archive bytes to keep
//   bytes 7-8  the size of the second block
//   the rest   the archive
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "IoError.h"
#include "ReferenceDecoder.h"
#include "UNLZSS32.h"

namespace {

using DecodeFunction = std::int32_t (*)(UNLZSS32::CompressedSource&, std::uint8_t*, std::int32_t,
                                        std::int32_t);

constexpr std::size_t kHeaderSize = 9;
constexpr std::size_t kCanarySize = 32;
constexpr std::uint8_t kCanaryByte = 0xA5;

class RecordingSource final : public UNLZSS32::CompressedSource {
 public:
  RecordingSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) override {
    FUZZ_CHECK(n > 0 && n <= 32000);
    asked.push_back(n);
    const std::size_t got = std::min(static_cast<std::size_t>(n), size_ - position);
    if (got > 0) {
      std::memcpy(buffer, data_ + position, got);
    }
    position += got;
    return static_cast<std::int32_t>(got);
  }

  std::size_t position = 0;
  std::vector<std::int32_t> asked;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

struct Outcome {
  bool refused = false;
  std::int32_t count = 0;
  std::vector<std::uint8_t> bytes;
};

Outcome Decode(DecodeFunction decode, RecordingSource& source, std::int32_t capacity,
               std::int32_t n) {
  std::vector<std::uint8_t> destination(static_cast<std::size_t>(capacity) + kCanarySize,
                                        kCanaryByte);
  Outcome outcome;
  try {
    outcome.count = decode(source, destination.data(), capacity, n);
    FUZZ_CHECK(outcome.count >= 0 && outcome.count <= capacity);
    outcome.bytes.assign(destination.begin(), destination.begin() + outcome.count);
  } catch (const tolvek::IoError& error) {
    FUZZ_CHECK(error.message == "Packed block too large");
    outcome.refused = true;
  }
  for (std::size_t k = static_cast<std::size_t>(capacity); k < destination.size(); ++k) {
    FUZZ_CHECK(destination[k] == kCanaryByte);
  }
  return outcome;
}

// What the block at `position` decodes to when room is no object.
std::int32_t DecodedSize(const std::uint8_t* archive, std::size_t size, std::size_t position,
                         std::int32_t n) {
  // Enough for any n below 65,536: at most 144 decoded bytes per 17 compressed ones.
  static std::vector<std::uint8_t> roomy(1 << 20);
  RecordingSource probe(archive + position, size - position);
  return UNLZSS32Reference::DecodeBlock(probe, roomy.data(),
                                        static_cast<std::int32_t>(roomy.size()), n);
}

unsigned Field(const std::uint8_t* header, std::size_t at, std::size_t width) {
  unsigned value = 0;
  for (std::size_t k = 0; k < width; ++k) {
    value |= static_cast<unsigned>(header[at + k]) << (8 * k);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header, data, std::min(size, kHeaderSize));
  const auto n = static_cast<std::int32_t>(Field(header, 0, 2));
  const unsigned capacityMode = header[2];
  const auto fixedCapacity = static_cast<std::int32_t>(Field(header, 3, 2) * 8);
  const std::size_t keep = Field(header, 5, 2);
  const auto secondN = static_cast<std::int32_t>(Field(header, 7, 2));
  const std::uint8_t* archive = data + std::min(size, kHeaderSize);
  const std::size_t archiveSize = std::min(size - std::min(size, kHeaderSize), keep);

  RecordingSource productSource(archive, archiveSize);
  RecordingSource referenceSource(archive, archiveSize);
  for (const std::int32_t blockSize : {n, secondN}) {
    std::int32_t capacity = fixedCapacity;
    if (capacityMode >= 128) {
      capacity = DecodedSize(archive, archiveSize, productSource.position, blockSize) +
                 static_cast<std::int32_t>(capacityMode) - 128 - 64;
      capacity = std::max(capacity, 0);
    }
    const Outcome product = Decode(&UNLZSS32::DecodeBlock, productSource, capacity, blockSize);
    const Outcome reference =
        Decode(&UNLZSS32Reference::DecodeBlock, referenceSource, capacity, blockSize);
    FUZZ_CHECK(product.refused == reference.refused);
    if (product.refused) {
      // The run ends here: where the archive stands after a refusal matters to no one.
      break;
    }
    FUZZ_CHECK(product.count == reference.count);
    FUZZ_CHECK(product.bytes == reference.bytes);
    FUZZ_CHECK(productSource.asked == referenceSource.asked);
    FUZZ_CHECK(productSource.position == referenceSource.position);
  }
  return 0;
}

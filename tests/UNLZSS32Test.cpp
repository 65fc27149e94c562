// Tests of the LZSS block decoder: decoded bytes and counts, the reads it asks of the archive and
// where it leaves it, the refusal of blocks too large for the destination, and agreement with the
// plain byte-at-a-time decoder on generated blocks.
#include "UNLZSS32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "IoError.h"
#include "ReferenceDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using DecodeFunction = std::int32_t (*)(UNLZSS32::CompressedSource&, std::uint8_t*, std::int32_t,
                                        std::int32_t);

constexpr std::int32_t kScratchSize = 65536;
// Enough for any block of up to 32,767 bytes: at most 144 decoded bytes per 17 compressed ones.
constexpr std::int32_t kRoomy = 1 << 19;
constexpr std::size_t kCanarySize = 64;

Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  unsigned value;
  while (in >> std::hex >> value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The archive in memory. It records the size of every read asked of it.
class MemorySource final : public UNLZSS32::CompressedSource {
 public:
  explicit MemorySource(Bytes file) : file_(std::move(file)) {}

  std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) override {
    asked.push_back(n);
    const auto left = static_cast<std::int32_t>(file_.size()) - position;
    const std::int32_t got = std::min(n, left);
    if (got > 0) {
      std::memcpy(buffer, file_.data() + position, static_cast<std::size_t>(got));
    }
    position += got;
    return got;
  }

  std::int32_t position = 0;
  std::vector<std::int32_t> asked;

 private:
  Bytes file_;
};

std::uint8_t CanaryByte(std::size_t k) {
  return static_cast<std::uint8_t>(0xA5 ^ (k * 29));
}

struct Outcome {
  bool refused = false;
  std::string failure;
  std::int32_t count = -1;
  Bytes bytes;  // the first count bytes of the destination
  bool canaryIntact = true;
};

// Decodes into a destination of capacity bytes followed by canary bytes, which must survive.
Outcome Decode(DecodeFunction decode, MemorySource& source, std::int32_t capacity, std::int32_t n) {
  const auto room = static_cast<std::size_t>(std::max(capacity, 0));
  Bytes destination(room + kCanarySize);
  for (std::size_t k = 0; k < destination.size(); ++k) {
    destination[k] = CanaryByte(k);
  }
  Outcome outcome;
  try {
    outcome.count = decode(source, destination.data(), capacity, n);
    outcome.bytes.assign(destination.begin(), destination.begin() + outcome.count);
  } catch (const tolvek::IoError& error) {
    outcome.refused = true;
    outcome.failure = error.message;
  }
  for (std::size_t k = room; k < destination.size(); ++k) {
    outcome.canaryIntact = outcome.canaryIntact && destination[k] == CanaryByte(k);
  }
  return outcome;
}

// Builds a block item by item and works out what it decodes to, straight from the format: a ring
// of 4,096 spaces written from 4,078 on.
class BlockBuilder {
 public:
  BlockBuilder() { window_.fill(0x20); }

  void Literal(std::uint8_t byte) {
    StartItem(true);
    bytes_.push_back(byte);
    Emit(byte);
    ends_.push_back({bytes_.size(), decoded_.size()});
  }

  void Reference(unsigned position, unsigned length) {
    StartItem(false);
    bytes_.push_back(static_cast<std::uint8_t>(position & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(((position >> 8) << 4) | (length - 3)));
    for (unsigned k = 0; k < length; ++k) {
      Emit(window_[(position + k) & 0xFFF]);
    }
    ends_.push_back({bytes_.size(), decoded_.size()});
  }

  // A reference to the byte `distance` back from the write position, 1 to 4,096.
  void BackReference(unsigned distance, unsigned length) {
    Reference((write_ - distance) & 0xFFF, length);
  }

  const Bytes& bytes() const { return bytes_; }
  const Bytes& decoded() const { return decoded_; }

  // What the block yields when only its first `cut` bytes can be read.
  Bytes DecodedWithin(std::size_t cut) const {
    std::size_t size = 0;
    for (const auto& [compressedEnd, decodedEnd] : ends_) {
      if (compressedEnd > cut) {
        break;
      }
      size = decodedEnd;
    }
    return Bytes(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(size));
  }

 private:
  void StartItem(bool literal) {
    if (items_ % 8 == 0) {
      flagIndex_ = bytes_.size();
      bytes_.push_back(0);
    }
    if (literal) {
      bytes_[flagIndex_] |= static_cast<std::uint8_t>(1 << (items_ % 8));
    }
    ++items_;
  }

  void Emit(std::uint8_t byte) {
    window_[write_] = byte;
    write_ = (write_ + 1) & 0xFFF;
    decoded_.push_back(byte);
  }

  std::array<std::uint8_t, 4096> window_;
  unsigned write_ = 4078;
  std::size_t items_ = 0;
  std::size_t flagIndex_ = 0;
  Bytes bytes_;
  Bytes decoded_;
  std::vector<std::pair<std::size_t, std::size_t>> ends_;
};

// A random valid item stream of at least `size` compressed bytes. References favour the
// positions where decoders go wrong: just behind the write position (overlapping copies), the
// write position itself (a full turn of the ring) and the turn from 4,095 to 0.
BlockBuilder RandomItems(std::mt19937& random, std::size_t size, int literalPercent) {
  BlockBuilder builder;
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::uniform_int_distribution<unsigned> length(3, 18);
  std::uniform_int_distribution<unsigned> position(0, 4095);
  std::uniform_int_distribution<unsigned> near(1, 20);
  while (builder.bytes().size() < size) {
    if (percent(random) < literalPercent) {
      builder.Literal(static_cast<std::uint8_t>(byte(random)));
      continue;
    }
    switch (percent(random) % 5) {
      case 0:
        builder.BackReference(near(random), length(random));
        break;
      case 1:
        builder.BackReference(4096, length(random));
        break;
      case 2:
        builder.Reference(4095 - near(random) % 4, length(random));
        break;
      default:
        builder.Reference(position(random), length(random));
        break;
    }
  }
  return builder;
}

// --- The fixed cases, run against the product and against the plain decoder alike ------------

struct Decoder {
  const char* name;
  DecodeFunction decode;
};

void PrintTo(const Decoder& decoder, std::ostream* out) {
  *out << decoder.name;
}

class DecodeBlock : public testing::TestWithParam<Decoder> {
 protected:
  Outcome Run(MemorySource& source, std::int32_t capacity, std::int32_t n) {
    return Decode(GetParam().decode, source, capacity, n);
  }
};

INSTANTIATE_TEST_SUITE_P(Decoders, DecodeBlock,
                         testing::Values(Decoder{"Product", &UNLZSS32::DecodeBlock},
                                         Decoder{"Reference", &UNLZSS32Reference::DecodeBlock}),
                         [](const testing::TestParamInfo<Decoder>& info) {
                           return info.param.name;
                         });

struct BlockCase {
  const char* name;
  Bytes block;
  Bytes decoded;
};

const std::vector<BlockCase>& BlockCases() {
  static const std::vector<BlockCase> cases = {
      {"empty block", {}, {}},
      {"flag byte alone", Hex("01"), {}},
      {"copy overlapping its own output", Hex("07 61 62 63 EE F4"), Text("abcabcabca")},
      {"reference without its second byte", Hex("07 61 62 63 EE"), Text("abc")},
      {"untouched window holds spaces", Hex("00 00 0F"), Bytes(18, 0x20)},
      {"ninth item takes a new flag byte", Hex("FF 41 42 43 44 45 46 47 48 01 49"),
       Text("ABCDEFGHI")},
      {"reference to the byte just written", Hex("01 78 EE FF"), Bytes(19, 'x')},
      {"length field 0 copies 3", Hex("01 78 EE F0"), Text("xxxx")},
      {"write position wraps from 4095 to 0",
       Hex("FF 61 62 63 64 65 66 67 68 FF 69 6A 6B 6C 6D 6E 6F 70 03 71 72 FF F0"),
       Text("abcdefghijklmnopqrrrr")},
      {"unused flag bits set", Hex("0F 61 62 63"), Text("abc")},
      {"unused flag bits clear", Hex("07 61 62 63"), Text("abc")},
      {"copy from spaces into bytes of the block", Hex("03 61 62 EC F2"), Text("ab  ab ")},
      {"reference to the write position itself", Hex("00 EE F0"), Bytes(3, 0x20)},
  };
  return cases;
}

TEST_P(DecodeBlock, DecodesSmallBlocksReadingExactlyTheirBytes) {
  const Bytes trailing = Hex("FF 41 41 41");  // what follows the block in the archive
  for (const BlockCase& c : BlockCases()) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<std::int32_t>(c.block.size());
    const auto size = static_cast<std::int32_t>(c.decoded.size());
    // The scratch buffer, a destination of exactly the decoded size, and one byte too few.
    std::vector<std::int32_t> capacities = {kScratchSize, size};
    if (size > 0) {
      capacities.push_back(size - 1);
    }
    for (const std::int32_t capacity : capacities) {
      SCOPED_TRACE("capacity " + std::to_string(capacity));
      MemorySource source(Concat(c.block, trailing));
      const Outcome outcome = Run(source, capacity, n);
      EXPECT_TRUE(outcome.canaryIntact);
      if (capacity < size) {
        EXPECT_TRUE(outcome.refused);
        EXPECT_EQ(outcome.failure, "Packed block too large");
        continue;
      }
      ASSERT_FALSE(outcome.refused) << outcome.failure;
      EXPECT_EQ(outcome.count, size);
      EXPECT_EQ(outcome.bytes, c.decoded);
      EXPECT_EQ(source.position, n);
      EXPECT_EQ(source.asked, n == 0 ? std::vector<std::int32_t>{} : std::vector{n});
    }
  }
}

TEST_P(DecodeBlock, ConsecutiveBlocksStartAfresh) {
  // The first block fills window positions 4,078 to 4,095 and 0 to 17 and ends with flag bits
  // to spare; the second refers to positions 0 to 17, the third starts with its own flag byte.
  BlockBuilder first;
  for (int k = 0; k < 36; ++k) {
    first.Literal(static_cast<std::uint8_t>('A' + k % 26));
  }
  first.Literal('!');
  const Bytes second = Hex("00 00 0F");
  const Bytes third = Hex("01 78");
  MemorySource source(Concat(Concat(first.bytes(), second), third));

  const Outcome one = Run(source, kScratchSize, static_cast<std::int32_t>(first.bytes().size()));
  EXPECT_EQ(one.bytes, first.decoded());
  EXPECT_EQ(source.position, static_cast<std::int32_t>(first.bytes().size()));
  const Outcome two = Run(source, kScratchSize, 3);
  EXPECT_EQ(two.bytes, Bytes(18, 0x20));
  EXPECT_EQ(source.position, static_cast<std::int32_t>(first.bytes().size()) + 3);
  const Outcome three = Run(source, kScratchSize, 2);
  EXPECT_EQ(three.bytes, Text("x"));
}

// Blocks of more than 32,000 bytes come in two reads, and items run across the seam between them.
TEST_P(DecodeBlock, DecodesAcrossTheSeamBetweenReads) {
  std::mt19937 random(7);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  auto literalGroups = [&](BlockBuilder& builder, int groups) {
    for (int k = 0; k < 8 * groups; ++k) {
      builder.Literal(static_cast<std::uint8_t>(byte(random)));
    }
  };
  auto referenceGroups = [&](BlockBuilder& builder, int groups) {
    const unsigned distances[] = {4096, 1, 2, 7, 8, 15, 16, 17, 18, 300};
    for (int k = 0; k < 8 * groups; ++k) {
      builder.BackReference(distances[k % 10], k % 3 == 0 ? 3 + k % 16 : 18);
    }
  };

  // 3,555 groups of eight literals take 31,995 bytes; three more literals put a reference's first
  // byte last in the first read and its second byte alone in the second.
  BlockBuilder split;
  literalGroups(split, 3555);
  split.Literal('a');
  split.Literal('b');
  split.Literal('c');
  split.BackReference(3, 18);
  ASSERT_EQ(split.bytes().size(), 32001u);

  // 3,548 literal groups and 4 reference groups take exactly 32,000 bytes, so the second read
  // begins with a flag byte; 45 more reference groups and a literal fill the block to 32,767
  // bytes, which decode to more than 32,000.
  BlockBuilder largest;
  literalGroups(largest, 3548);
  referenceGroups(largest, 4);
  ASSERT_EQ(largest.bytes().size(), 32000u);
  referenceGroups(largest, 45);
  largest.Literal('z');
  ASSERT_EQ(largest.bytes().size(), 32767u);
  ASSERT_GT(largest.decoded().size(), 32000u);
  ASSERT_LE(largest.decoded().size(), static_cast<std::size_t>(kScratchSize));

  for (const BlockBuilder* builder : {&split, &largest}) {
    const auto n = static_cast<std::int32_t>(builder->bytes().size());
    SCOPED_TRACE("n = " + std::to_string(n));
    MemorySource source(Concat(builder->bytes(), Hex("00 00")));
    const Outcome outcome = Run(source, kScratchSize, n);
    ASSERT_FALSE(outcome.refused);
    EXPECT_TRUE(outcome.canaryIntact);
    EXPECT_EQ(outcome.count, static_cast<std::int32_t>(builder->decoded().size()));
    EXPECT_TRUE(outcome.bytes == builder->decoded());
    EXPECT_EQ(source.asked, (std::vector<std::int32_t>{32000, n - 32000}));
    EXPECT_EQ(source.position, n);
  }
}

// When the archive ends inside a block, the complete items before the end are decoded, and the
// reads asked are the block's pieces as far as the archive gave anything.
TEST_P(DecodeBlock, ArchiveEndingInsideTheBlock) {
  std::mt19937 random(11);
  const BlockBuilder builder = RandomItems(random, 32500, 70);
  const Bytes block(builder.bytes().begin(), builder.bytes().begin() + 32500);
  struct Cut {
    std::int32_t n;
    std::int32_t fileSize;
    std::vector<std::int32_t> asked;
  };
  const Cut cuts[] = {
      {32500, 20000, {32000, 500}},  // inside the first piece: the second read still asks 500
      {32500, 32200, {32000, 500}},  // inside the second piece
      {32500, 0, {32000}},           // at the block's first byte: nothing came, nothing more asked
      {32500, 1, {32000, 500}},      // a flag byte alone
      {1000, 999, {1000}},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE("n " + std::to_string(cut.n) + ", file " + std::to_string(cut.fileSize));
    MemorySource source(Bytes(block.begin(), block.begin() + cut.fileSize));
    const Outcome outcome = Run(source, kRoomy, cut.n);
    ASSERT_FALSE(outcome.refused);
    EXPECT_TRUE(outcome.bytes == builder.DecodedWithin(static_cast<std::size_t>(cut.fileSize)));
    EXPECT_EQ(source.asked, cut.asked);
    EXPECT_EQ(source.position, cut.fileSize);
  }
}

TEST_P(DecodeBlock, RefusesBlocksTooLargeForTheDestination) {
  // A block of 32,767 bytes that describes more than four times the scratch buffer.
  Bytes flood;
  while (flood.size() < 32767) {
    const Bytes group = Hex("00 EE FF EE FF EE FF EE FF EE FF EE FF EE FF EE FF");
    flood.insert(flood.end(), group.begin(), group.end());
  }
  flood.resize(32767);
  // A block of literals and references that decodes to exactly 65,536 bytes.
  std::mt19937 random(5);
  BlockBuilder exact = RandomItems(random, 12000, 60);
  while (exact.decoded().size() < 65536 - 18) {
    exact.BackReference(1 + exact.decoded().size() % 64, 18);
  }
  while (exact.decoded().size() < 65536) {
    exact.Literal('.');
  }
  // Whole groups of eight overlapping references of 18 bytes each.
  BlockBuilder overlapping;
  for (int k = 0; k < 8; ++k) {
    overlapping.Literal(static_cast<std::uint8_t>('a' + k));
  }
  for (int k = 0; k < 8 * 100; ++k) {
    overlapping.BackReference(10, 18);
  }
  const auto overlappingSize = static_cast<std::int32_t>(overlapping.decoded().size());

  struct Case {
    const char* name;
    const BlockBuilder* builder;
    Bytes block;
    std::int32_t capacity;
    bool refused;
  };
  const Case cases[] = {
      {"flood into the scratch buffer", nullptr, flood, kScratchSize, true},
      {"flood into no room at all", nullptr, flood, 0, true},
      {"exact fit", &exact, exact.bytes(), kScratchSize, false},
      {"one byte over", &exact, exact.bytes(), kScratchSize - 1, true},
      {"over in the middle of the block", &exact, exact.bytes(), 40000, true},
      {"overlapping references one byte over", &overlapping, overlapping.bytes(),
       overlappingSize - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.block);
    const Outcome outcome = Run(source, c.capacity, static_cast<std::int32_t>(c.block.size()));
    EXPECT_TRUE(outcome.canaryIntact);
    EXPECT_EQ(outcome.refused, c.refused);
    if (c.refused) {
      EXPECT_EQ(outcome.failure, "Packed block too large");
    } else {
      EXPECT_TRUE(outcome.bytes == c.builder->decoded());
    }
  }
  // Up to the last byte of the room, and with anything up to more than a group's worth to spare.
  for (std::int32_t spare = 0; spare <= 160; ++spare) {
    SCOPED_TRACE("spare " + std::to_string(spare));
    MemorySource source(overlapping.bytes());
    const Outcome outcome =
        Run(source, overlappingSize + spare, static_cast<std::int32_t>(overlapping.bytes().size()));
    EXPECT_TRUE(outcome.canaryIntact);
    EXPECT_TRUE(outcome.bytes == overlapping.decoded());
  }
}

// --- The product against the plain decoder ----------------------------------------------------

void ExpectSameAsReference(const Bytes& file, std::int32_t n, std::int32_t capacity,
                           const Bytes* expected = nullptr) {
  MemorySource productSource(file);
  MemorySource referenceSource(file);
  const Outcome product = Decode(&UNLZSS32::DecodeBlock, productSource, capacity, n);
  const Outcome reference = Decode(&UNLZSS32Reference::DecodeBlock, referenceSource, capacity, n);
  EXPECT_TRUE(product.canaryIntact);
  ASSERT_EQ(product.refused, reference.refused);
  if (product.refused) {
    return;
  }
  EXPECT_EQ(product.count, reference.count);
  EXPECT_TRUE(product.bytes == reference.bytes);
  EXPECT_EQ(productSource.position, referenceSource.position);
  EXPECT_EQ(productSource.asked, referenceSource.asked);
  if (expected != nullptr) {
    EXPECT_TRUE(reference.bytes == *expected);
  }
}

TEST(DecodeBlockDifferential, RandomBytes) {
  std::mt19937 random(1);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::uniform_int_distribution<std::int32_t> smallSize(0, 300);
  std::vector<std::int32_t> sizes(200);
  for (auto& size : sizes) {
    size = smallSize(random);
  }
  // Across the seam, the largest block and blocks of three and more pieces.
  for (const std::int32_t size : {31999, 32000, 32001, 32767, 64000, 64017, 100000}) {
    sizes.push_back(size);
  }
  for (const std::int32_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    Bytes file(static_cast<std::size_t>(size) + 5);
    for (auto& b : file) {
      b = static_cast<std::uint8_t>(byte(random));
    }
    ExpectSameAsReference(file, size, size > 40000 ? 1 << 20 : kRoomy);
  }
}

TEST(DecodeBlockDifferential, RandomItemStreams) {
  std::mt19937 random(2);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t size = round < 30 ? 50 + 97 * static_cast<std::size_t>(round) : 32767;
    const BlockBuilder builder = RandomItems(random, size, round % 2 == 0 ? 20 : 80);
    const auto n = static_cast<std::int32_t>(builder.bytes().size());
    ExpectSameAsReference(builder.bytes(), n, 1 << 20, &builder.decoded());
  }
}

TEST(DecodeBlockDifferential, LongRunsOfReferences) {
  for (const unsigned distance : {1u, 2u, 3u, 5u, 8u, 13u, 17u, 18u, 19u, 4095u, 4096u}) {
    SCOPED_TRACE("distance " + std::to_string(distance));
    BlockBuilder builder;
    for (unsigned k = 0; k < 20; ++k) {
      builder.Literal(static_cast<std::uint8_t>('a' + k));
    }
    while (builder.bytes().size() < 32767) {
      builder.BackReference(distance, 18 - builder.bytes().size() % 16);
    }
    const auto n = static_cast<std::int32_t>(builder.bytes().size());
    ExpectSameAsReference(builder.bytes(), n, kRoomy, &builder.decoded());
  }
}

void CutAtEveryLength(const BlockBuilder& builder) {
  const Bytes& block = builder.bytes();
  const auto size = static_cast<std::int32_t>(block.size());
  for (std::int32_t cut = 0; cut <= size; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " of " + std::to_string(size));
    const Bytes prefix(block.begin(), block.begin() + cut);
    const Bytes expected = builder.DecodedWithin(static_cast<std::size_t>(cut));
    ExpectSameAsReference(block, cut, kScratchSize, &expected);    // a shorter block
    ExpectSameAsReference(prefix, size, kScratchSize, &expected);  // the archive ends early
    // Destinations around the decoded size: the refusal comes at the same point.
    const auto decoded = static_cast<std::int32_t>(expected.size());
    ExpectSameAsReference(block, cut, decoded);
    ExpectSameAsReference(block, cut, decoded - 1);
  }
}

TEST(DecodeBlockDifferential, BlocksCutAtEveryLength) {
  std::mt19937 random(3);
  const BlockBuilder mixed = RandomItems(random, 400, 50);
  const BlockBuilder references = RandomItems(random, 200, 0);
  for (const BlockBuilder* builder : {&mixed, &references}) {
    CutAtEveryLength(*builder);
  }
}

}  // namespace

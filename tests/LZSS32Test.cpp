// Tests of the LZSS block encoder: every block decodes back to the input it stands for, the size
// limits hold, Best finds the cheapest parse, and PackBlock cuts a file into a valid block stream.
#include "LZSS32.h"
#include "UNLZSS32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using LZSS32::Effort;

constexpr std::size_t kWindow = 4096;
constexpr std::array kEfforts = {Effort::Fast, Effort::Best};

const char* Name(Effort effort) {
  return effort == Effort::Best ? "Best" : "Fast";
}

// A compressed block held in memory, read as the archive would be.
class BlockSource final : public UNLZSS32::CompressedSource {
 public:
  explicit BlockSource(std::span<const std::uint8_t> block) : rest_(block) {}

  std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) override {
    const std::size_t got = std::min(rest_.size(), static_cast<std::size_t>(n));
    std::copy_n(rest_.begin(), got, buffer);
    rest_ = rest_.subspan(got);
    return static_cast<std::int32_t>(got);
  }

 private:
  std::span<const std::uint8_t> rest_;
};

// Every round trip goes through the tool's decoder, into a buffer of one block's size.
Bytes Decode(std::span<const std::uint8_t> block) {
  Bytes out(LZSS32::kMaxBlockInput);
  BlockSource source(block);
  const std::int32_t count =
      UNLZSS32::DecodeBlock(source, out.data(), static_cast<std::int32_t>(out.size()),
                            static_cast<std::int32_t>(block.size()));
  out.resize(static_cast<std::size_t>(count));
  return out;
}

// ---- Inputs ----

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& byte : out) {
    byte = static_cast<std::uint8_t>(random());
  }
  return out;
}

// Bytes drawn from a small alphabet: many short matches, few long ones.
Bytes FromAlphabet(std::size_t n, std::string_view alphabet, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& byte : out) {
    byte = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
  }
  return out;
}

Bytes Text(std::size_t n, unsigned seed) {
  static constexpr std::array<std::string_view, 16> kWords = {
      "the", "archive", "of", "block", "and",   "window", "a",      "space",
      "to",  "entry",   "is", "game",  "every", "file",   "packed", "which"};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < n) {
    // Low indices more often, roughly as words are used.
    const std::size_t word = std::min(random() % 16, random() % 16);
    out.insert(out.end(), kWords[word].begin(), kWords[word].end());
    out.push_back(random() % 11 == 0 ? '\n' : ' ');
  }
  out.resize(n);
  return out;
}

Bytes Runs(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < n) {
    out.insert(out.end(), 1 + random() % 300, static_cast<std::uint8_t>(random()));
  }
  out.resize(n);
  return out;
}

// A random stretch of `period` bytes, repeated: its copies match only `period` bytes back.
Bytes Periodic(std::size_t n, std::size_t period) {
  const Bytes stretch = RandomBytes(period, 7);
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = stretch[i % period];
  }
  return out;
}

struct Input {
  std::string name;
  Bytes bytes;
};

std::vector<Input> RoundTripInputs() {
  std::vector<Input> inputs;
  for (std::size_t n : {0, 1, 2, 17, 18, 19, 4095, 4096, 4097, 65536}) {
    const std::string size = std::to_string(n);
    inputs.push_back({"text " + size, Text(n, 1)});
    inputs.push_back({"random " + size, RandomBytes(n, 2)});
    inputs.push_back({"runs " + size, Runs(n, 3)});
    inputs.push_back({"zeros " + size, Bytes(n, 0)});
    inputs.push_back({"spaces " + size, Bytes(n, 0x20)});
  }
  // Spaces inside other bytes meet the initial spaces as the ring fills, near output 4,078.
  inputs.push_back({"spaced letters", FromAlphabet(12000, "ab    ", 4)});
  inputs.push_back({"period 4095", Periodic(12000, 4095)});
  inputs.push_back({"period 4096", Periodic(12000, 4096)});
  inputs.push_back({"period 4097", Periodic(12000, 4097)});
  inputs.push_back({"longer than a block", Text(70000, 5)});
  return inputs;
}

// Checks what holds for every block and returns it: the data decode to the input they claim,
// within the limits, and a block stops short of its input only where one more item cannot fit.
LZSS32::EncodedBlock EncodeChecked(const Bytes& input, Effort effort,
                                   std::size_t limit = LZSS32::kMaxBlockData) {
  LZSS32::EncodedBlock block = LZSS32::EncodeBlock(input, effort, limit);
  const std::size_t effectiveLimit = std::min(limit, LZSS32::kMaxBlockData);
  const std::size_t available = std::min(input.size(), LZSS32::kMaxBlockInput);
  EXPECT_LE(block.bytes.size(), effectiveLimit);
  EXPECT_LE(block.consumed, available);
  EXPECT_EQ(block.bytes.empty(), block.consumed == 0);
  if (block.consumed < available) {
    // A literal takes one byte, or two with a new flag byte.
    EXPECT_GE(block.bytes.size() + 2, effectiveLimit + 1);
  }
  const Bytes decoded = Decode(block.bytes);
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), input.begin(),
                         input.begin() + static_cast<std::ptrdiff_t>(block.consumed)) &&
              decoded.size() == block.consumed)
      << "decoded " << decoded.size() << " bytes for " << block.consumed << " consumed";
  return block;
}

// The cheapest parse by brute force: every distance of the window tried at every position, over
// the input preceded by the ring's initial spaces. Returns its size in bytes.
std::size_t CheapestParseBytes(const Bytes& input) {
  Bytes history(kWindow, 0x20);
  history.insert(history.end(), input.begin(), input.end());
  const std::size_t n = input.size();
  std::vector<std::uint32_t> bits(n + 1, UINT32_MAX);
  bits[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* here = history.data() + kWindow + i;
    const std::size_t limit = std::min<std::size_t>(18, n - i);
    std::size_t longest = 0;
    for (std::size_t d = 1; d <= kWindow; ++d) {
      const std::uint8_t* there = here - d;
      std::size_t length = 0;
      while (length < limit && there[length] == here[length]) {
        ++length;
      }
      longest = std::max(longest, length);
    }
    bits[i + 1] = std::min(bits[i + 1], bits[i] + 9);
    for (std::size_t length = 3; length <= longest; ++length) {
      bits[i + length] = std::min(bits[i + length], bits[i] + 17);
    }
  }
  return (bits[n] + 7) / 8;
}

// ---- EncodeBlock ----

TEST(EncodeBlock, RoundTripsEveryInputWithinTheLimits) {
  for (const Input& input : RoundTripInputs()) {
    for (Effort effort : kEfforts) {
      SCOPED_TRACE(input.name + ", " + Name(effort));
      const LZSS32::EncodedBlock block = EncodeChecked(input.bytes, effort);
      if (input.name.starts_with("random ") && input.bytes.size() == 65536) {
        EXPECT_LT(block.consumed, input.bytes.size());  // 9 bits a byte pass the limit
      } else {
        EXPECT_EQ(block.consumed, std::min(input.bytes.size(), LZSS32::kMaxBlockInput));
      }
    }
  }
}

TEST(EncodeBlock, BestIsNeverLargerThanFast) {
  for (const Input& input : RoundTripInputs()) {
    SCOPED_TRACE(input.name);
    const LZSS32::EncodedBlock fast = LZSS32::EncodeBlock(input.bytes, Effort::Fast);
    const LZSS32::EncodedBlock best = LZSS32::EncodeBlock(input.bytes, Effort::Best);
    EXPECT_GE(best.consumed, fast.consumed);
    if (best.consumed == fast.consumed) {
      EXPECT_LE(best.bytes.size(), fast.bytes.size());
    }
  }
}

TEST(EncodeBlock, SpacesCompressAgainstTheInitialWindow) {
  struct Case {
    std::size_t spaces;
    std::size_t bytes;
  };
  // Two spaces are cheaper as literals; from three on, references to the initial ring.
  for (const Case& c : {Case{2, 3}, Case{3, 3}, Case{18, 3}, Case{36, 5}, Case{144, 17}}) {
    for (Effort effort : kEfforts) {
      SCOPED_TRACE(std::to_string(c.spaces) + " spaces, " + Name(effort));
      EXPECT_EQ(EncodeChecked(Bytes(c.spaces, 0x20), effort).bytes.size(), c.bytes);
    }
  }
}

TEST(EncodeBlock, MatchesReachExactlyOneWindowBack) {
  // Random bytes: a copy is cheap only when its source is in reach. 4,096 back is the ring
  // position about to be written, still readable; 4,097 back is gone (the round trip checks that
  // it was not used).
  struct Case {
    std::size_t period;
    bool copiesCompress;
  };
  for (const Case& c : {Case{4095, true}, Case{4096, true}, Case{4097, false}}) {
    for (Effort effort : kEfforts) {
      SCOPED_TRACE(std::to_string(c.period) + ", " + Name(effort));
      const LZSS32::EncodedBlock block = EncodeChecked(Periodic(2 * c.period, c.period), effort);
      const std::size_t literalsOnly = c.period + c.period / 8;
      if (c.copiesCompress) {
        EXPECT_LT(block.bytes.size(), literalsOnly + literalsOnly / 4);
      } else {
        EXPECT_GT(block.bytes.size(), 2 * literalsOnly - literalsOnly / 50);
      }
    }
  }
}

TEST(EncodeBlock, BestFindsTheCheapestParse) {
  const std::vector<Input> inputs = {
      {"text", Text(3000, 11)},
      {"spaced letters", FromAlphabet(4500, "ab  ", 12)},
      {"three letters", FromAlphabet(5000, "xyz", 13)},
      {"runs", Runs(4300, 14)},
      {"period 4096", Periodic(4200, 4096)},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    EXPECT_EQ(EncodeChecked(input.bytes, Effort::Best).bytes.size(),
              CheapestParseBytes(input.bytes));
  }
}

TEST(EncodeBlock, StopsWhereTheLimitAllowsNoFurtherItem) {
  const std::vector<Input> inputs = {{"text", Text(65536, 21)}, {"random", RandomBytes(65536, 22)}};
  for (const Input& input : inputs) {
    for (std::size_t limit : {0, 1, 2, 3, 4, 17, 18, 1000, 40000}) {
      SCOPED_TRACE(input.name + ", limit " + std::to_string(limit));
      const LZSS32::EncodedBlock fast = EncodeChecked(input.bytes, Effort::Fast, limit);
      const LZSS32::EncodedBlock best = EncodeChecked(input.bytes, Effort::Best, limit);
      EXPECT_GE(best.consumed, fast.consumed);
      // Best takes the longest prefix whose cheapest parse fits: one byte more does not.
      if (best.consumed < input.bytes.size()) {
        const Bytes longer(input.bytes.begin(),
                           input.bytes.begin() + static_cast<std::ptrdiff_t>(best.consumed) + 1);
        const LZSS32::EncodedBlock whole = LZSS32::EncodeBlock(longer, Effort::Best);
        EXPECT_TRUE(whole.consumed < longer.size() ||
                    whole.bytes.size() > std::min(limit, LZSS32::kMaxBlockData));
      }
    }
  }
}

TEST(EncodeBlock, TakesALongerPrefixWhenItCostsLess) {
  // Nine bytes need nine literals, 81 bits, and pass a 10-byte limit; ten bytes fit in 80 bits as
  // seven literals and a 3-byte reference.
  const std::string text = "abcdefgabcXYZ";
  const Bytes input(text.begin(), text.end());
  for (Effort effort : kEfforts) {
    SCOPED_TRACE(Name(effort));
    const LZSS32::EncodedBlock block = EncodeChecked(input, effort, 10);
    EXPECT_EQ(block.consumed, 10u);
    EXPECT_EQ(block.bytes.size(), 10u);
  }
}

// ---- PackBlock ----

TEST(PackBlock, StoresWhatDoesNotShrink) {
  struct Case {
    std::string name;
    Bytes input;
    LZSS32::BlockKind kind;
    std::size_t consumed;
  };
  const std::vector<Case> cases = {
      {"empty", {}, LZSS32::BlockKind::Stored, 0},
      {"two bytes", {'a', 'b'}, LZSS32::BlockKind::Stored, 2},
      {"random", RandomBytes(65536, 31), LZSS32::BlockKind::Stored, LZSS32::kMaxBlockData},
      {"short random", RandomBytes(100, 32), LZSS32::BlockKind::Stored, 100},
      {"text", Text(70000, 33), LZSS32::BlockKind::Compressed, LZSS32::kMaxBlockInput},
      {"three spaces", Bytes(3, 0x20), LZSS32::BlockKind::Stored, 3},
      {"four spaces", Bytes(4, 0x20), LZSS32::BlockKind::Compressed, 4},
  };
  for (const Case& c : cases) {
    for (Effort effort : kEfforts) {
      SCOPED_TRACE(c.name + ", " + Name(effort));
      const LZSS32::PackedBlock block = LZSS32::PackBlock(c.input, effort);
      EXPECT_EQ(block.kind, c.kind);
      EXPECT_EQ(block.consumed, c.consumed);
      const Bytes expected(c.input.begin(),
                           c.input.begin() + static_cast<std::ptrdiff_t>(c.consumed));
      EXPECT_EQ(block.kind == LZSS32::BlockKind::Stored ? block.bytes : Decode(block.bytes),
                expected);
    }
  }
}

TEST(PackBlock, CutsAFileIntoABlockStream) {
  Bytes file = Text(150000, 41);
  const Bytes noise = RandomBytes(50000, 42);
  file.insert(file.begin() + 60000, noise.begin(), noise.end());
  for (Effort effort : kEfforts) {
    SCOPED_TRACE(Name(effort));
    Bytes rebuilt;
    std::size_t stored = 0;
    for (std::span<const std::uint8_t> rest(file); !rest.empty();) {
      const LZSS32::PackedBlock block = LZSS32::PackBlock(rest, effort);
      ASSERT_GT(block.consumed, 0u);
      ASSERT_LE(block.bytes.size(), LZSS32::kMaxBlockData);
      const Bytes bytes =
          block.kind == LZSS32::BlockKind::Stored ? block.bytes : Decode(block.bytes);
      rebuilt.insert(rebuilt.end(), bytes.begin(), bytes.end());
      stored += block.kind == LZSS32::BlockKind::Stored;
      rest = rest.subspan(block.consumed);
    }
    EXPECT_EQ(rebuilt, file);
    EXPECT_GE(stored, 1u);  // the noise
  }
}

}  // namespace

// The LZSS block encoder: match finding over the 4,096-byte window, the two parsers (lazy for
// Fast, optimal for Best) and the writer of flag bytes and items. No I/O.
#include "LZSS32.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace LZSS32 {
namespace {

// Block format:
//
//   group := flag byte, then up to 8 items; bit k of the flag describes item k (bit 0 first)
//   item  := literal (flag bit 1):   one byte, the next decoded byte
//          | reference (flag bit 0): B1 B2
//                                    window position = B1 | (B2 >> 4) << 8, 0 to 4,095
//                                    length          = (B2 & 0x0F) + 3, 3 to 18
//
// The decoder writes every decoded byte into a 4,096-byte ring at its write position, which
// starts at 4,078 over a ring full of spaces at every block. A reference names an absolute ring
// position, not a distance, and is copied byte by byte, so a source that reaches the bytes being
// written repeats them.
constexpr std::size_t kWindowSize = 4096;
constexpr std::size_t kWindowMask = kWindowSize - 1;
constexpr std::size_t kFirstWritePosition = 4078;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kItemsPerGroup = 8;
constexpr std::uint8_t kInitialByte = 0x20;

// Parse costs in bits, the item's flag bit included; a block of b bits takes ceil(b / 8) bytes.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kReferenceBits = 17;

// The encoders work on a copy of the input that is preceded by kMaxMatch spaces, standing for the
// ring's initial contents: output byte i is buffer byte kPrefix + i, and buffer byte c sits at ring
// position (kFirstWritePosition - kPrefix + c) mod 4,096. Matches are then plain LZ77 matches over
// the buffer, at distances 1 to 4,096. Distance 4,096 is the ring position about to be written,
// which the decoder reads before it overwrites it. The ring holds spaces further back as well,
// but for a match of at most 18 bytes those all read like the first prefix byte, which is in the
// window as long as any of them is.
constexpr std::size_t kPrefix = kMaxMatch;

std::uint16_t RingPosition(std::size_t bufferIndex) {
  return static_cast<std::uint16_t>((kFirstWritePosition - kPrefix + bufferIndex) & kWindowMask);
}

// Bytes behind the end of the data, so that MatchLength may read whole words.
constexpr std::size_t kPadding = 8;

struct PrefixedInput {
  std::vector<std::uint8_t> bytes;  // prefix, input, padding
  std::size_t end;                  // index of the first padding byte
};

PrefixedInput PrefixedCopy(std::span<const std::uint8_t> input) {
  PrefixedInput buffer{{}, kPrefix + input.size()};
  buffer.bytes.reserve(buffer.end + kPadding);
  buffer.bytes.assign(kPrefix, kInitialByte);
  buffer.bytes.insert(buffer.bytes.end(), input.begin(), input.end());
  buffer.bytes.resize(buffer.end + kPadding, 0);
  return buffer;
}

struct Match {
  std::size_t length = 0;  // 0 when no match of kMinMatch bytes or more
  std::size_t source = 0;  // buffer index
};

// Appends groups and items, keeping to the byte limit.
struct BlockWriter {
  std::vector<std::uint8_t> bytes;
  std::size_t limit;
  std::size_t flagIndex = 0;
  std::size_t items = 0;

  BlockWriter(std::size_t byteLimit, std::size_t expectedBytes) : limit(byteLimit) {
    bytes.reserve(std::min(byteLimit, expectedBytes));
  }

  bool Fits(std::size_t itemBytes) const {
    const std::size_t flagByte = items % kItemsPerGroup == 0 ? 1 : 0;
    return bytes.size() + flagByte + itemBytes <= limit;
  }
  void StartItem() {
    if (items % kItemsPerGroup == 0) {
      flagIndex = bytes.size();
      bytes.push_back(0);
    }
  }
  void Literal(std::uint8_t value) {
    StartItem();
    bytes[flagIndex] |= static_cast<std::uint8_t>(1u << (items % kItemsPerGroup));
    bytes.push_back(value);
    ++items;
  }
  void Reference(std::uint16_t position, std::size_t length) {
    StartItem();
    bytes.push_back(static_cast<std::uint8_t>(position & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (length - kMinMatch)));
    ++items;
  }
};

// The number of equal bytes at a and b, up to limit. Compares whole 8-byte words, so it reads up
// to 7 bytes past the limit, which the padding covers.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t length = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; length < limit; length += 8) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, a + length, 8);
      std::memcpy(&y, b + length, 8);
      if (x != y) {
        return std::min(limit, length + std::countr_zero(x ^ y) / 8);
      }
    }
    return limit;
  }
  while (length < limit && a[length] == b[length]) {
    ++length;
  }
  return length;
}

// A hash of the kMinMatch bytes at p, of `bits` bits: the bytes every match shares.
std::size_t HashOfMinMatch(const std::uint8_t* p, unsigned bits) {
  const std::uint32_t key = p[0] | p[1] << 8 | p[2] << 16;
  return (key * 2654435761u) >> (32 - bits);
}

// ---- Fast: hash chains over 3-byte prefixes, lazy matching ----

constexpr unsigned kHashBits = 15;
constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();
// Chain steps per search. Deeper chains find little more in a 4,096-byte window.
constexpr unsigned kMaxChainSteps = 64;
// A match this long is taken without looking one byte further for a longer one.
constexpr std::size_t kGoodEnoughMatch = 6;
// After this many searches in a row found nothing, the data look incompressible and the searches
// thin out: one position in 2, then in 3, and so on, up to one in kMaxSearchStep. A match found
// brings back the search at every position.
constexpr std::size_t kMissesBeforeSkipping = 32;
constexpr std::size_t kMaxSearchStep = 8;

struct HashChains {
  const std::uint8_t* bytes;
  std::size_t end;
  std::vector<std::uint32_t> head;
  std::vector<std::uint32_t> previous;

  explicit HashChains(const PrefixedInput& buffer)
      : bytes(buffer.bytes.data()),
        end(buffer.end),
        head(std::size_t{1} << kHashBits, kNoPosition),
        previous(buffer.end, kNoPosition) {}

  std::uint32_t& Head(std::size_t p) { return head[HashOfMinMatch(bytes + p, kHashBits)]; }

  // Positions too close to the end for a 3-byte key are never matched against.
  void Insert(std::size_t p) {
    if (p + kMinMatch <= end) {
      std::uint32_t& first = Head(p);
      previous[p] = first;
      first = static_cast<std::uint32_t>(p);
    }
  }

  // The longest match for p among the chain's positions before p, then inserts p.
  Match FindAndInsert(std::size_t p) {
    const std::size_t limit = std::min(kMaxMatch, end - p);
    if (limit < kMinMatch) {
      return {};
    }
    Match best;
    const std::uint8_t* here = bytes + p;
    std::uint32_t& first = Head(p);
    std::uint32_t candidate = first;
    for (unsigned steps = 0;
         candidate != kNoPosition && p - candidate <= kWindowSize && steps < kMaxChainSteps;
         ++steps, candidate = previous[candidate]) {
      const std::uint8_t* there = bytes + candidate;
      if (there[best.length] != here[best.length]) {
        continue;  // cannot beat the best: its byte after best.length differs
      }
      const std::size_t length = MatchLength(there, here, limit);
      if (length > best.length) {
        best = {length, candidate};
        if (length == limit) {
          break;
        }
      }
    }
    previous[p] = first;
    first = static_cast<std::uint32_t>(p);
    return best.length < kMinMatch ? Match{} : best;
  }
};

EncodedBlock EncodeFast(std::span<const std::uint8_t> input, std::size_t limit) {
  const PrefixedInput buffer = PrefixedCopy(input);
  const std::size_t end = buffer.end;
  HashChains chains(buffer);
  for (std::size_t p = 0; p < kPrefix; ++p) {
    chains.Insert(p);
  }
  BlockWriter writer(limit, input.size() + input.size() / 8 + 1);

  std::size_t p = kPrefix;
  std::size_t misses = 0;
  Match current = p < end ? chains.FindAndInsert(p) : Match{};
  while (p < end) {
    if (current.length == 0) {
      if (!writer.Fits(1)) {
        break;
      }
      writer.Literal(buffer.bytes[p]);
      ++p;
      ++misses;
      const std::size_t step =
          misses < kMissesBeforeSkipping
              ? 1
              : std::min(kMaxSearchStep, 1 + (misses - kMissesBeforeSkipping) / 16);
      if (p < end && misses % step == 0) {
        current = chains.FindAndInsert(p);
      } else {
        chains.Insert(p);
      }
      continue;
    }
    misses = 0;
    Match next;
    bool nextFound = false;
    if (current.length < kGoodEnoughMatch && p + 1 < end) {
      next = chains.FindAndInsert(p + 1);
      nextFound = true;
    }
    // A literal now and the longer match one byte on, or the reference here.
    if (next.length > current.length || !writer.Fits(2)) {
      if (!writer.Fits(1)) {
        break;
      }
      writer.Literal(buffer.bytes[p]);
      ++p;
      current = nextFound ? next : p < end ? chains.FindAndInsert(p) : Match{};
      continue;
    }
    writer.Reference(RingPosition(current.source), current.length);
    for (std::size_t q = nextFound ? p + 2 : p + 1; q < p + current.length; ++q) {
      chains.Insert(q);
    }
    p += current.length;
    current = p < end ? chains.FindAndInsert(p) : Match{};
  }
  return {std::move(writer.bytes), p - kPrefix};
}

// ---- Best: binary-tree match finder, optimal parse ----

constexpr std::int32_t kNoNode = -1;
constexpr unsigned kTreeHashBits = 16;

// Every buffer position is a node of a binary search tree, ordered by the kMaxMatch bytes that
// start there. The trees are many, chosen by a hash of the first kMinMatch bytes, which every
// match worth having shares with the bytes searched for. Each search inserts its position as the
// new root and splits the old tree around it, so every node is newer than all nodes below it: the
// first node found out of the window has only older ones beneath and is cut off with them. The
// predecessor and successor of the searched bytes lie on the search path, so the longest match in
// the window is found exactly.
struct MatchTree {
  const std::uint8_t* bytes;
  std::size_t end;
  std::vector<std::int32_t> smaller;
  std::vector<std::int32_t> larger;
  std::vector<std::int32_t> roots;

  explicit MatchTree(const PrefixedInput& buffer)
      : bytes(buffer.bytes.data()),
        end(buffer.end),
        smaller(buffer.end),
        larger(buffer.end),
        roots(std::size_t{1} << kTreeHashBits, kNoNode) {}

  Match FindAndInsert(std::size_t p) {
    const std::size_t limit = std::min(kMaxMatch, end - p);
    const std::uint8_t* here = bytes + p;
    // Near the end the hash takes in padding: any tree will do for a key too short to match.
    std::int32_t& root = roots[HashOfMinMatch(here, kTreeHashBits)];
    std::int32_t* smallerSlot = &smaller[p];  // takes the next node found below the key
    std::int32_t* largerSlot = &larger[p];    // takes the next node found above the key
    std::size_t smallerLength = 0;            // bytes the key shares with every node on the left
    std::size_t largerLength = 0;             // and on the right
    Match best;
    std::int32_t node = root;
    root = static_cast<std::int32_t>(p);
    while (node != kNoNode && p - static_cast<std::size_t>(node) <= kWindowSize) {
      const std::uint8_t* there = bytes + node;
      std::size_t length = std::min(smallerLength, largerLength);
      length += MatchLength(there + length, here + length, limit - length);
      if (length > best.length) {
        best = {length, static_cast<std::size_t>(node)};
      }
      if (length == limit) {
        // Same key: the new node takes the old one's place, and the old one leaves the tree.
        *smallerSlot = smaller[node];
        *largerSlot = larger[node];
        return best.length < kMinMatch ? Match{} : best;
      }
      if (there[length] < here[length]) {
        *smallerSlot = node;
        smallerSlot = &larger[node];
        node = larger[node];
        smallerLength = length;
      } else {
        *largerSlot = node;
        largerSlot = &smaller[node];
        node = smaller[node];
        largerLength = length;
      }
    }
    *smallerSlot = kNoNode;
    *largerSlot = kNoNode;
    return best.length < kMinMatch ? Match{} : best;
  }
};

EncodedBlock EncodeBest(std::span<const std::uint8_t> input, std::size_t limit) {
  const PrefixedInput buffer = PrefixedCopy(input);
  const std::size_t n = input.size();
  MatchTree tree(buffer);
  for (std::size_t p = 0; p < kPrefix; ++p) {
    tree.FindAndInsert(p);
  }
  // parse[i]: the cheapest parse of input[0, i), final once the scan reaches i, as its cost in
  // bits shifted left by kLengthBits, or'ed with the length of its last item; one unsigned
  // minimum then keeps the cheaper of two parses without a branch. Every reference costs the
  // same, so the longest match at a position offers every shorter length too, from one source.
  constexpr unsigned kLengthBits = 5;
  constexpr std::uint32_t kLengthMask = (1u << kLengthBits) - 1;
  std::vector<std::uint32_t> parse(n + 1, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint16_t> source(n);
  parse[0] = 0;
  const auto bits = [&](std::size_t i) { return parse[i] >> kLengthBits; };
  // Cutting a parse of a longer prefix down to input[0, i) costs at most one bit more (a 3-byte
  // reference cut to two literals), so no prefix beyond i fits once bits(i) passes the budget by
  // more than that bit: the scan stops there, which spares incompressible data most of the work.
  const std::uint32_t budget = static_cast<std::uint32_t>(8 * limit);
  std::size_t scanned = 0;
  for (; scanned < n && bits(scanned) <= budget + 1; ++scanned) {
    const std::size_t i = scanned;
    const Match match = tree.FindAndInsert(kPrefix + i);
    source[i] = RingPosition(match.source);
    parse[i + 1] = std::min(parse[i + 1], (bits(i) + kLiteralBits) << kLengthBits | 1);
    const std::uint32_t withReference = (bits(i) + kReferenceBits) << kLengthBits;
    for (std::size_t length = kMinMatch; length <= match.length; ++length) {
      parse[i + length] =
          std::min(parse[i + length], withReference | static_cast<std::uint32_t>(length));
    }
  }

  // Two literals cost a bit more than a 3-byte reference, so the cheapest parse of a prefix may
  // cost more than that of a longer one: the longest fitting prefix is searched from the end.
  std::size_t consumed = scanned;
  while (consumed > 0 && bits(consumed) > budget) {
    --consumed;
  }
  std::vector<std::uint8_t> items;
  for (std::size_t i = consumed; i > 0; i -= parse[i] & kLengthMask) {
    items.push_back(static_cast<std::uint8_t>(parse[i] & kLengthMask));
  }
  BlockWriter writer(limit, (bits(consumed) + 7) / 8);
  std::size_t i = 0;
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (*item == 1) {
      writer.Literal(input[i]);
    } else {
      writer.Reference(source[i], *item);
    }
    i += *item;
  }
  return {std::move(writer.bytes), consumed};
}

}  // namespace

EncodedBlock EncodeBlock(std::span<const std::uint8_t> input, Effort effort,
                         std::size_t maxCompressed) {
  const std::span<const std::uint8_t> block = input.first(std::min(input.size(), kMaxBlockInput));
  const std::size_t limit = std::min(maxCompressed, kMaxBlockData);
  return effort == Effort::Best ? EncodeBest(block, limit) : EncodeFast(block, limit);
}

PackedBlock PackBlock(std::span<const std::uint8_t> input, Effort effort) {
  EncodedBlock encoded = EncodeBlock(input, effort);
  if (encoded.bytes.size() < encoded.consumed) {
    return {BlockKind::Compressed, std::move(encoded.bytes), encoded.consumed};
  }
  const std::size_t stored = std::min(input.size(), kMaxBlockData);
  return {BlockKind::Stored, {input.begin(), input.begin() + stored}, stored};
}

}  // namespace LZSS32

// Decoding speed of UNLZSS32::DecodeBlock against the plain byte-at-a-time decoder, in decoded
// bytes per second, on blocks made from text, executables, incompressible data and data that
// decode mostly through references. A greedy encoder below makes the blocks; every corpus is
// checked to decode back to its input before anything is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ReferenceDecoder.h"
#include "UNLZSS32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using DecodeFunction = std::int32_t (*)(UNLZSS32::CompressedSource&, std::uint8_t*, std::int32_t,
                                        std::int32_t);

constexpr std::size_t kCorpusSize = 1 << 20;
constexpr std::size_t kMaxBlockBytes = 32767;  // the 15 bits of a block header
// Caps the input of one block and sizes the buffers it is decoded into, so every block made here
// fits the capacity passed to the decoder. Decoding to more than the capacity would raise "Packed
// block too large".
constexpr std::size_t kMaxDecoded = 65536;     // the scratch buffer
constexpr std::size_t kWindowSize = 4096;
constexpr std::size_t kMinMatch = 3;
// A reference stores its length less 3 in four bits, so 3 + 15 = 18 is the longest it can express.
constexpr std::size_t kMaxMatch = 18;

// --- A greedy encoder for the block format ----------------------------------------------------

// Encodes as much of data as one block holds, up to 32,767 compressed and 65,536 decoded bytes,
// and sets consumed to the number of input bytes it covers. The search runs over a copy of the
// input behind 4,096 spaces, the window's starting contents, so that index c of that copy lies
// at window position (c - 18) mod 4096 and a match may reach back at most 4,096 bytes.
Bytes EncodeBlock(const std::uint8_t* data, std::size_t size, std::size_t& consumed) {
  constexpr int kHashBits = 15;
  constexpr int kChainDepth = 48;
  const std::size_t take = std::min(size, kMaxDecoded);
  Bytes text(kWindowSize + take, 0x20);
  std::copy_n(data, take, text.begin() + kWindowSize);
  const std::size_t end = text.size();

  // Hash chains over text: head holds the latest index inserted for a hash, and previous links
  // each index to the one inserted before it under the same hash, with -1 as the end. Indices are
  // inserted in ascending order, so a chain walks from near to far.
  std::vector<std::int32_t> head(1 << kHashBits, -1);
  std::vector<std::int32_t> previous(end, -1);
  // Reads three bytes, so the caller must make sure that at + 3 does not pass the end. The shift
  // keeps the top 15 bits of the 32-bit product, which always index head.
  auto hash = [&](std::size_t at) {
    const std::uint32_t v = text[at] | (text[at + 1] << 8) | (text[at + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  // The last two indices of text have no three bytes to hash and are left out of the chains; no
  // match could start there anyway.
  auto insert = [&](std::size_t at) {
    if (at + kMinMatch <= end) {
      const auto h = hash(at);
      previous[at] = head[h];
      head[h] = static_cast<std::int32_t>(at);
    }
  };
  // Enters the initial spaces as well, so that a block opening with spaces can start with a
  // reference to bytes from before its own start. This exercises the decoder's handling of
  // negative indices.
  for (std::size_t at = 0; at < kWindowSize; ++at) {
    insert(at);
  }

  Bytes block;
  std::size_t items = 0;
  std::size_t flagIndex = 0;
  std::size_t at = kWindowSize;
  while (at < end) {
    std::size_t bestLength = 0;
    std::size_t bestFrom = 0;
    // A match may not run past the input: with 5 bytes left, the limit is 5, not 18. Below 3 bytes
    // no reference is possible and hash would read too far, so the search is skipped.
    const std::size_t limit = std::min(kMaxMatch, end - at);
    if (limit >= kMinMatch) {
      std::int32_t candidate = head[hash(at)];
      for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
        const auto from = static_cast<std::size_t>(candidate);
        // Everything further along the chain lies further back still, so the search can stop. A
        // distance of exactly 4,096 is allowed: its window position equals the write position,
        // which the decoder takes as a full turn.
        if (at - from > kWindowSize) {
          break;
        }
        std::size_t length = 0;
        // Compares the bytes themselves, since different triples can share a hash. from + length
        // may pass at, which finds matches that overlap their own output: after one 'x', a further
        // run of 'x' matches at distance 1.
        while (length < limit && text[from + length] == text[at + length]) {
          ++length;
        }
        // Requires a strictly longer match, so among equal lengths the nearest one, met first, is
        // kept.
        if (length > bestLength) {
          bestLength = length;
          bestFrom = from;
          if (length == limit) {
            break;
          }
        }
        candidate = previous[from];
      }
    }
    const bool literal = bestLength < kMinMatch;
    // Every eighth item also pays for a new flag byte: item 0 as a literal costs 2 bytes, item 8
    // as a reference costs 3.
    const std::size_t cost = (items % 8 == 0 ? 1 : 0) + (literal ? 1 : 2);
    // Tested before anything is written, so a block never ends in a partial item or a flag byte
    // without items. The item that does not fit stays unconsumed and opens the next block. With
    // literals alone, 3,640 groups of 9 bytes plus a flag byte and 6 literals fill a block,
    // covering 29,126 input bytes.
    if (block.size() + cost > kMaxBlockBytes) {
      break;
    }
    if (items % 8 == 0) {
      // Reserves the flag byte ahead of its items; a literal sets its bit later, and a reference
      // leaves it 0.
      flagIndex = block.size();
      block.push_back(0);
    }
    if (literal) {
      block[flagIndex] |= static_cast<std::uint8_t>(1 << (items % 8));
      block.push_back(text[at]);
      bestLength = 1;
    } else {
      // The subtraction may wrap below zero, which the mask puts right: index 0 gives 4,078, the
      // same position as index 4,096, the first input byte.
      const std::size_t position = (bestFrom - 18) & (kWindowSize - 1);
      block.push_back(static_cast<std::uint8_t>(position & 0xFF));
      // The upper half holds the position's top four bits and the lower half the length less 3.
      // Position 4,078 (0xFEE) with length 18 becomes the bytes 0xEE 0xFF.
      block.push_back(static_cast<std::uint8_t>(((position >> 8) << 4) | (bestLength - kMinMatch)));
    }
    ++items;
    // Every index an item covers is entered, not just its first, so that later matches can start
    // in the middle of an earlier one.
    for (std::size_t k = 0; k < bestLength; ++k) {
      insert(at + k);
    }
    at += bestLength;
  }
  consumed = at - kWindowSize;
  return block;
}

// --- Inputs -----------------------------------------------------------------------------------

Bytes GeneratedText(std::mt19937& random) {
  static const char* const kWords[] = {
      "the",     "of",      "and",    "to",       "a",       "in",      "is",       "it",
      "that",    "was",     "for",    "on",       "with",    "as",      "his",      "they",
      "be",      "at",      "one",    "have",     "this",    "from",    "by",       "hot",
      "word",    "but",     "what",   "some",     "we",      "can",     "out",      "other",
      "were",    "all",     "there",  "when",     "up",      "use",     "your",     "how",
      "said",    "an",      "each",   "she",      "which",   "do",      "their",    "time",
      "if",      "will",    "way",    "about",    "many",    "then",    "them",     "write",
      "would",   "like",    "so",     "these",    "her",     "long",    "make",     "thing",
      "see",     "him",     "two",    "has",      "look",    "more",    "day",      "could",
      "go",      "come",    "did",    "number",   "sound",   "no",      "most",     "people",
      "archive", "door",    "river",  "machine",  "captain", "quietly", "station",  "winter",
      "signal",  "harbour", "letter", "mountain", "engine",  "silver",  "corridor", "lantern"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  // Roughly Zipf: a word's weight falls with its rank.
  std::vector<double> weights(kWordCount);
  // The first word gets weight 1, the second 1/2, the third 1/3, so "the" is drawn about twice as
  // often as "of".
  for (int k = 0; k < kWordCount; ++k) {
    weights[static_cast<std::size_t>(k)] = 1.0 / (k + 1);
  }
  std::discrete_distribution<int> word(weights.begin(), weights.end());
  std::uniform_int_distribution<int> sentenceLength(4, 18);
  std::uniform_int_distribution<int> paragraphLength(2, 7);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  while (text.size() < kCorpusSize) {
    const int sentences = paragraphLength(random);
    for (int s = 0; s < sentences; ++s) {
      const int words = sentenceLength(random);
      for (int w = 0; w < words; ++w) {
        std::string next = kWords[word(random)];
        if (w == 0) {
          // Relies on every word in the table starting with a lower-case letter.
          next[0] = static_cast<char>(next[0] - 'a' + 'A');
        }
        text += next;
        text += w + 1 == words ? (percent(random) < 85 ? ". " : "? ")
                               : (percent(random) < 8 ? ", " : " ");
      }
    }
    text += "\r\n\r\n";
  }
  text.resize(kCorpusSize);
  return Bytes(text.begin(), text.end());
}

// The licence texts that the system carries, in name order, as English prose; when there are too
// few of them, prose made up from a small vocabulary.
Bytes Text(std::mt19937& random, std::string& label) {
  const std::filesystem::path directory = "/usr/share/common-licenses";
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, a missing directory gives an empty loop instead of an exception, and the
  // generated prose takes over. Links are passed over so that a text reachable under two names is
  // not taken twice.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting keeps the corpus the same from run to run on one
  // system.
  std::sort(files.begin(), files.end());
  Bytes bytes;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Takes 131,072 bytes as enough, so this corpus can be shorter than 1 MiB. Returning here draws
  // nothing from random, so the random data made afterwards differs from a run that falls back to
  // generated prose.
  if (bytes.size() >= kCorpusSize / 8) {
    bytes.resize(std::min(bytes.size(), kCorpusSize));
    label = directory.string();
    return bytes;
  }
  label = "generated prose";
  return GeneratedText(random);
}

// Slices from the middle of installed programs, where their code lies; when none can be read, a
// stand-in with the shape of machine code: opcodes from a small set, small immediates, repeated
// call and jump offsets.
Bytes Executables(std::mt19937& random, std::string& label) {
  const char* const kPrograms[] = {"/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/git",
                                   "/usr/bin/perl", "/usr/bin/python3"};
  Bytes bytes;
  for (const char* program : kPrograms) {
    // Opened at its end, so that tellg gives the file size.
    std::ifstream in(program, std::ios::binary | std::ios::ate);
    if (!in || bytes.size() >= kCorpusSize) {
      continue;
    }
    const auto size = static_cast<std::size_t>(in.tellg());
    // Starting a quarter of the way in and taking at most half keeps the read within the file. The
    // cap of 256 KiB per program means four large programs fill the corpus, and the rest are then
    // skipped.
    const std::size_t slice = std::min({size / 2, kCorpusSize / 4, kCorpusSize - bytes.size()});
    in.seekg(static_cast<std::streamoff>(size / 4));
    Bytes piece(slice);
    in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(slice));
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    if (!label.empty()) {
      label += ' ';
    }
    label += program;
  }
  if (bytes.size() >= kCorpusSize / 2) {
    return bytes;
  }
  // Replaces the names of programs whose slices were too few to use, since those bytes are dropped
  // too.
  label = "generated machine code";
  bytes.clear();
  const std::uint8_t kOpcodes[] = {0x48, 0x89, 0x8B, 0x83, 0xE8, 0x74, 0x75, 0xC3, 0x0F,
                                   0x85, 0x84, 0x31, 0xFF, 0x41, 0x5D, 0x55, 0x90, 0x4C};
  std::uniform_int_distribution<int> opcode(0, sizeof kOpcodes - 1);
  std::uniform_int_distribution<int> small(0, 15);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::uint32_t> targets(64);
  for (auto& t : targets) {
    t = random() & 0xFFFFF;
  }
  while (bytes.size() < kCorpusSize) {
    bytes.push_back(kOpcodes[opcode(random)]);
    const int kind = percent(random);
    // Of the bytes drawn from kOpcodes, about 30% are followed by one byte from 0xC0 to 0xCF, 15%
    // by a four-byte offset, low byte first, 15% by a multiple of 8 up to 120, and the rest by
    // nothing.
    if (kind < 30) {
      bytes.push_back(static_cast<std::uint8_t>(0xC0 | small(random)));
    } else if (kind < 45) {
      const std::uint32_t t = targets[static_cast<std::size_t>(small(random) * 4 % 64)];
      for (int k = 0; k < 4; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(t >> (8 * k)));
      }
    } else if (kind < 60) {
      bytes.push_back(static_cast<std::uint8_t>(small(random) * 8));
    }
  }
  bytes.resize(kCorpusSize);
  return bytes;
}

// Three-byte matches are rare here, so most groups are eight literals behind a 0xFF flag byte,
// which the decoder's fast loop copies in one move. The blocks come out roughly an eighth larger
// than the input.
Bytes Incompressible(std::mt19937& random) {
  Bytes bytes(kCorpusSize);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

// Runs of one byte and short repeated patterns: references to the last few bytes, which overlap
// the bytes they write.
Bytes ShortRepeats(std::mt19937& random) {
  std::uniform_int_distribution<int> period(1, 7);
  std::uniform_int_distribution<int> length(20, 300);
  Bytes bytes;
  while (bytes.size() < kCorpusSize) {
    // A run normally becomes its first p bytes as literals, then references at distance p. With p
    // = 3 and n = 20, that is three literals and a reference of 17 bytes. Such distances, below
    // 16, take the decoder's overlapping copy paths.
    const int p = period(random);
    Bytes pattern(static_cast<std::size_t>(p));
    for (auto& b : pattern) {
      b = static_cast<std::uint8_t>(random());
    }
    const int n = length(random);
    for (int k = 0; k < n; ++k) {
      bytes.push_back(pattern[static_cast<std::size_t>(k % p)]);
    }
  }
  bytes.resize(kCorpusSize);
  return bytes;
}

// Phrases drawn again and again from a small pool: long references that reach far back.
Bytes LongRepeats(std::mt19937& random) {
  std::uniform_int_distribution<int> phraseLength(40, 120);
  // 48 phrases averaging 80 bytes come to about 3,840 bytes, close to the window size, so a
  // phrase's previous use is often still in reach but far back.
  std::vector<Bytes> phrases(48);
  for (auto& phrase : phrases) {
    phrase.resize(static_cast<std::size_t>(phraseLength(random)));
    for (auto& b : phrase) {
      b = static_cast<std::uint8_t>(random());
    }
  }
  std::uniform_int_distribution<std::size_t> pick(0, phrases.size() - 1);
  Bytes bytes;
  while (bytes.size() < kCorpusSize) {
    const Bytes& phrase = phrases[pick(random)];
    bytes.insert(bytes.end(), phrase.begin(), phrase.end());
  }
  bytes.resize(kCorpusSize);
  return bytes;
}

// --- Corpora and their decoding ---------------------------------------------------------------

struct Corpus {
  std::string name;
  std::string label;
  Bytes original;
  std::vector<Bytes> blocks;
  std::size_t compressedBytes = 0;
};

Corpus MakeCorpus(std::string name, Bytes original, std::string label = "") {
  Corpus corpus{std::move(name), std::move(label), std::move(original), {}, 0};
  std::size_t at = 0;
  // Ends because EncodeBlock covers at least one byte whenever any are left: the first item always
  // fits in an empty block. Each block starts from a fresh window, so no reference crosses into
  // the one before.
  while (at < corpus.original.size()) {
    std::size_t consumed = 0;
    corpus.blocks.push_back(
        EncodeBlock(corpus.original.data() + at, corpus.original.size() - at, consumed));
    corpus.compressedBytes += corpus.blocks.back().size();
    at += consumed;
  }
  return corpus;
}

// Joining the lists is enough, with no new encoding, because each block decodes independently of
// its neighbours.
Corpus Concatenation(std::string name, const Corpus& a, const Corpus& b) {
  Corpus corpus{std::move(name), a.name + " and " + b.name, a.original, a.blocks,
                a.compressedBytes + b.compressedBytes};
  corpus.original.insert(corpus.original.end(), b.original.begin(), b.original.end());
  corpus.blocks.insert(corpus.blocks.end(), b.blocks.begin(), b.blocks.end());
  return corpus;
}

// Serves one block from memory, the way the archive serves it: in the reads the decoder asks.
class BlockSource final : public UNLZSS32::CompressedSource {
 public:
  // Keeps a pointer, not a copy, so the block must outlive the reads. Needed before each decode,
  // since reading moves the position to the end.
  void Reset(const Bytes& block) {
    block_ = &block;
    position_ = 0;
  }

  std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) override {
    const auto left = static_cast<std::int32_t>(block_->size() - position_);
    const std::int32_t got = std::min(n, left);
    if (got > 0) {
      std::memcpy(buffer, block_->data() + position_, static_cast<std::size_t>(got));
    }
    position_ += static_cast<std::size_t>(got);
    return got;
  }

 private:
  const Bytes* block_ = nullptr;
  std::size_t position_ = 0;
};

// Decodes every block of the corpus into the scratch buffer and returns the decoded bytes.
Bytes DecodeAll(DecodeFunction decode, const Corpus& corpus) {
  Bytes scratch(kMaxDecoded);
  Bytes decoded;
  BlockSource source;
  for (const Bytes& block : corpus.blocks) {
    source.Reset(block);
    const std::int32_t count =
        decode(source, scratch.data(), static_cast<std::int32_t>(kMaxDecoded),
               static_cast<std::int32_t>(block.size()));
    // Takes count bytes and no more: the decoder may have written beyond them, and the buffer
    // still holds remains of earlier blocks.
    decoded.insert(decoded.end(), scratch.begin(), scratch.begin() + count);
  }
  return decoded;
}

// One iteration decodes the whole corpus. The scratch buffer is allocated outside the timed loop,
// so that the figures show decoding alone.
void BM_DecodeBlock(benchmark::State& state, DecodeFunction decode, const Corpus* corpus) {
  Bytes scratch(kMaxDecoded);
  BlockSource source;
  for (auto _ : state) {
    for (const Bytes& block : corpus->blocks) {
      source.Reset(block);
      std::int32_t count = decode(source, scratch.data(), static_cast<std::int32_t>(kMaxDecoded),
                                  static_cast<std::int32_t>(block.size()));
      // Makes the count and the bytes in memory count as used, so that the compiler cannot drop
      // the work being timed.
      benchmark::DoNotOptimize(count);
      benchmark::ClobberMemory();
    }
  }
  // Counts decoded bytes, not compressed ones. This also creates the bytes_per_second counter that
  // RatioReporter looks up.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(corpus->original.size()));
  state.SetLabel(corpus->label);
}

// The console report, followed by a table of both decoders' speeds per input and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, no colour codes, so that the figures can be copied as they stand.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (run.error_occurred || rate == run.counters.end()) {
        continue;
      }
      // With repetitions, single runs are reported before their aggregates, and each rate stored
      // below replaces the last, so the median is what remains.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
        continue;
      }
      // Names read DecodeBlock/<decoder>/<input>.
      const std::string name = run.run_name.function_name;
      // For "DecodeBlock/Product/Text" the slashes are at 11 and 19, giving "Product" and "Text".
      const auto first = name.find('/');
      const auto second = name.find('/', first + 1);
      if (first == std::string::npos || second == std::string::npos) {
        continue;
      }
      const std::string decoder = name.substr(first + 1, second - first - 1);
      const std::string input = name.substr(second + 1);
      if (std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end()) {
        inputs_.push_back(input);
      }
      rates_[input][decoder] = rate->second.value / 1e6;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %14s %14s %8s\n", "input", "product MB/s", "reference MB/s", "ratio");
    for (const std::string& input : inputs_) {
      // The keys must match the middle part of the names registered in main. A decoder left out by
      // a benchmark filter reads as 0, and the ratio is then printed as 0 when the reference is
      // missing.
      const double product = rates_[input]["Product"];
      const double reference = rates_[input]["Reference"];
      std::printf("%-16s %14.0f %14.0f %7.1fx\n", input.c_str(), product, reference,
                  reference > 0 ? product / reference : 0.0);
    }
  }

 private:
  // Inputs in the order first reported; the map below would list them alphabetically.
  std::vector<std::string> inputs_;
  std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }

  // A fixed seed repeats the same data on every run. The corpora draw from this one generator in
  // turn, so changing their order changes their contents.
  std::mt19937 random(20240611);
  std::string textLabel;
  Bytes text = Text(random, textLabel);
  std::string executablesLabel;
  Bytes executables = Executables(random, executablesLabel);
  std::vector<Corpus> corpora;
  corpora.reserve(8);
  corpora.push_back(MakeCorpus("Text", std::move(text), textLabel));
  corpora.push_back(MakeCorpus("Executable", std::move(executables), executablesLabel));
  corpora.push_back(Concatenation("TextAndExecutable", corpora[0], corpora[1]));
  corpora.push_back(MakeCorpus("Incompressible", Incompressible(random), "random bytes"));
  corpora.push_back(MakeCorpus("ShortRepeats", ShortRepeats(random), "periods of 1 to 7 bytes"));
  corpora.push_back(MakeCorpus("LongRepeats", LongRepeats(random), "phrases from a small pool"));

  for (Corpus& corpus : corpora) {
    // Checks both decoders, since a speed ratio means nothing unless they produce the same bytes.
    if (DecodeAll(&UNLZSS32::DecodeBlock, corpus) != corpus.original ||
        DecodeAll(&UNLZSS32Reference::DecodeBlock, corpus) != corpus.original) {
      std::fprintf(stderr, "%s: the blocks do not decode back to the input\n", corpus.name.c_str());
      return 1;
    }
    std::printf("%-18s %4zu blocks, %8zu bytes compressed to %8zu (%.0f%%)\n", corpus.name.c_str(),
                corpus.blocks.size(), corpus.original.size(), corpus.compressedBytes,
                100.0 * static_cast<double>(corpus.compressedBytes) /
                    static_cast<double>(corpus.original.size()));
  }
  // Registration stores the address of each element and the benchmarks run later, so corpora must
  // not grow or go away before they finish. The loop variable has to stay a reference for the same
  // reason.
  for (const Corpus& corpus : corpora) {
    benchmark::RegisterBenchmark(("DecodeBlock/Product/" + corpus.name).c_str(), BM_DecodeBlock,
                                 &UNLZSS32::DecodeBlock, &corpus);
    benchmark::RegisterBenchmark(("DecodeBlock/Reference/" + corpus.name).c_str(), BM_DecodeBlock,
                                 &UNLZSS32Reference::DecodeBlock, &corpus);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

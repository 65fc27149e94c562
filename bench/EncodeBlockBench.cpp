// Speed and output size of the LZSS block encoder, Fast and Best, against a plain greedy encoder
// kept here as the baseline. Each corpus is cut into compressed blocks, each taking as much input
// as the limits allow (no stored blocks, so the sizes compare the parsers alone); counters give
// the compressed bytes, the ratio to the input and the size relative to the baseline.
#include "LZSS32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 2 MiB. Generated and random corpora have exactly this size; those read from disk stop here but
// come out shorter when the machine holds too little.
constexpr std::size_t kCorpusSize = std::size_t{2} << 20;

// ---- The baseline: greedy, the longest match at every item from a full hash-chain search ----

LZSS32::EncodedBlock GreedyEncodeBlock(std::span<const std::uint8_t> input) {
  constexpr std::size_t kWindow = 4096;
  constexpr std::size_t kPrefix = 18;  // the ring's initial spaces, as far back as a match reads
  constexpr std::uint32_t kNone = UINT32_MAX;
  const std::size_t n = std::min(input.size(), LZSS32::kMaxBlockInput);
  Bytes buffer;
  buffer.reserve(kPrefix + n);
  buffer.assign(kPrefix, 0x20);
  buffer.insert(buffer.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
  const std::size_t end = buffer.size();

  // Hash chains: head holds the newest position for each hash, previous links a position to the
  // next older one with the same hash. Positions are added in rising order, so a chain only runs
  // backwards.
  std::vector<std::uint32_t> head(std::size_t{1} << 15, kNone);
  std::vector<std::uint32_t> previous(end, kNone);
  // Reads three bytes, so p + 2 must lie inside the buffer. The mask keeps the result within the 1
  // << 15 slots of head; three spaces give 0x8420, masked to 0x0420. Different triples may share a
  // slot, which costs time only, since the search compares the bytes themselves.
  const auto hash = [&](std::size_t p) {
    return (buffer[p] << 10 ^ buffer[p + 1] << 5 ^ buffer[p + 2]) & 0x7FFF;
  };
  const auto insert = [&](std::size_t p) {
    if (p + 3 <= end) {
      // The old head must be saved before the next line replaces it, or the rest of the chain is
      // lost.
      previous[p] = head[hash(p)];
      head[hash(p)] = static_cast<std::uint32_t>(p);
    }
  };
  for (std::size_t p = 0; p < kPrefix; ++p) {
    insert(p);
  }

  Bytes out;
  std::size_t flagIndex = 0;
  std::size_t items = 0;
  // The first item of each group of eight also needs a flag byte, so a match there takes 3 bytes
  // of room and a literal 2.
  const auto room = [&](std::size_t itemBytes) {
    return out.size() + (items % 8 == 0) + itemBytes <= LZSS32::kMaxBlockData;
  };
  // Must run before the item's own bytes are pushed, so that a new group's flag byte comes first.
  // The flag starts at 0, meaning eight matches; literals set their bit afterwards.
  const auto startItem = [&] {
    if (items++ % 8 == 0) {
      flagIndex = out.size();
      out.push_back(0);
    }
  };
  std::size_t p = kPrefix;
  while (p < end) {
    std::size_t bestLength = 0;
    std::size_t bestSource = 0;
    const std::size_t limit = std::min<std::size_t>(18, end - p);
    if (limit >= 3) {
      // The first candidate beyond the window ends the search, as all later ones are older still.
      // Position p is not in the chains yet, so c is always below p. The comparison may run past
      // p, which lets a match overlap the bytes it produces, as in a long run of one value.
      for (std::uint32_t c = head[hash(p)]; c != kNone && p - c <= kWindow; c = previous[c]) {
        std::size_t length = 0;
        while (length < limit && buffer[c + length] == buffer[p + length]) {
          ++length;
        }
        // Strictly greater, so of equally long matches the nearest one wins.
        if (length > bestLength) {
          bestLength = length;
          bestSource = c;
          if (length == limit) {
            break;
          }
        }
      }
    }
    if (bestLength >= 3 && room(2)) {
      // Converts a buffer index to a ring position: the first input byte, index 18, sits at 4078,
      // and index 36 wraps round to 0.
      const std::size_t position = (4078 - kPrefix + bestSource) & (kWindow - 1);
      startItem();
      out.push_back(static_cast<std::uint8_t>(position));
      // The upper nibble takes bits 8 to 11 of the position, the lower one the length less 3, so 3
      // to 18 fits in 0 to 15. Position 4078 (0xFEE) with length 18 gives the bytes 0xEE 0xFF.
      out.push_back(static_cast<std::uint8_t>((position >> 4 & 0xF0) | (bestLength - 3)));
    } else if (room(1)) {
      // A match may have been found that no longer fits while a literal still does; resetting the
      // length makes the code below advance by one byte only.
      bestLength = 1;
      startItem();
      out[flagIndex] |= static_cast<std::uint8_t>(1u << ((items - 1) % 8));
      out.push_back(buffer[p]);
    } else {
      break;
    }
    // Every position a match covers is entered, not just its start, so later matches can begin
    // inside it.
    for (std::size_t q = p; q < p + bestLength; ++q) {
      insert(q);
    }
    p += bestLength;
  }
  return {std::move(out), p - kPrefix};
}

// ---- Corpora ----

Bytes ReadUpTo(const std::filesystem::path& path, std::size_t n) {
  std::ifstream file(path, std::ios::binary);
  Bytes bytes(n);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  // gcount is 0 if the file could not be opened, so an unreadable file yields an empty result.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

std::vector<std::filesystem::path> SortedFiles(const std::filesystem::path& directory,
                                               std::string_view name) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    if (!entry.is_symlink(error) && entry.is_regular_file(error) &&
        (name.empty() || entry.path().filename() == name)) {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no defined order; sorting keeps the corpus the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// Real English: the licence texts that packages install, in name order.
Bytes DocumentText() {
  Bytes out;
  for (const auto& path : SortedFiles("/usr/share/doc", "copyright")) {
    const Bytes text = ReadUpTo(path, kCorpusSize - out.size());
    out.insert(out.end(), text.begin(), text.end());
    if (out.size() == kCorpusSize) {
      break;
    }
  }
  return out;
}

// Seeded sentences from a word list, weighted towards the common words.
Bytes GeneratedText() {
  static constexpr std::array<std::string_view, 48> kWords = {
      "the",  "of",   "and",   "to",   "a",     "in",    "is",   "that", "for",  "it",
      "as",   "was",  "with",  "be",   "by",    "on",    "not",  "he",   "this", "are",
      "or",   "his",  "from",  "at",   "which", "but",   "have", "an",   "had",  "they",
      "you",  "were", "their", "one",  "all",   "we",    "can",  "her",  "has",  "there",
      "been", "if",   "more",  "when", "will",  "would", "who",  "so"};
  std::mt19937 random(2024);
  Bytes out;
  bool capital = true;
  while (out.size() < kCorpusSize) {
    // The least of three draws favours the front of the list: index 0 comes up with about 6%
    // probability instead of 2%.
    const std::size_t index = std::min({random() % 48, random() % 48, random() % 48});
    std::string word(kWords[index]);
    if (capital) {
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    out.insert(out.end(), word.begin(), word.end());
    capital = random() % 9 == 0;
    out.push_back(capital ? '.' : (random() % 13 == 0 ? ',' : ' '));
    if (capital) {
      out.push_back(random() % 5 == 0 ? '\n' : ' ');
    }
  }
  out.resize(kCorpusSize);
  return out;
}

// Programs as installed: ELF files of /usr/bin in name order, at most 256 KiB of each.
Bytes Executables() {
  Bytes out;
  for (const auto& path : SortedFiles("/usr/bin", "")) {
    Bytes program = ReadUpTo(path, std::min<std::size_t>(256 << 10, kCorpusSize - out.size()));
    if (program.size() >= 4 && program[0] == 0x7F && program[1] == 'E' && program[2] == 'L' &&
        program[3] == 'F') {
      out.insert(out.end(), program.begin(), program.end());
    }
    if (out.size() == kCorpusSize) {
      break;
    }
  }
  return out;
}

Bytes RandomBytes() {
  std::mt19937 random(99);
  Bytes out(kCorpusSize);
  for (auto& byte : out) {
    byte = static_cast<std::uint8_t>(random());
  }
  return out;
}

enum class Corpus { DocumentText, GeneratedText, Executables, Random };

// Builds a corpus on first use and keeps it. References stay valid as others are added, because a
// std::map does not move its elements.
const Bytes& CorpusBytes(Corpus corpus) {
  static std::map<Corpus, Bytes> loaded;
  auto found = loaded.find(corpus);
  if (found == loaded.end()) {
    switch (corpus) {
      case Corpus::DocumentText:
        found = loaded.emplace(corpus, DocumentText()).first;
        break;
      case Corpus::GeneratedText:
        found = loaded.emplace(corpus, GeneratedText()).first;
        break;
      case Corpus::Executables:
        found = loaded.emplace(corpus, Executables()).first;
        break;
      case Corpus::Random:
        found = loaded.emplace(corpus, RandomBytes()).first;
        break;
    }
  }
  return found->second;
}

enum class Encoder { Greedy, Fast, Best };

LZSS32::EncodedBlock Encode(Encoder encoder, std::span<const std::uint8_t> input) {
  switch (encoder) {
    case Encoder::Greedy:
      return GreedyEncodeBlock(input);
    case Encoder::Fast:
      return LZSS32::EncodeBlock(input, LZSS32::Effort::Fast);
    case Encoder::Best:
      return LZSS32::EncodeBlock(input, LZSS32::Effort::Best);
  }
  return {};
}

// Cuts the whole corpus into blocks, each as long as the limits allow, and sums their data.
std::size_t CompressedSize(Encoder encoder, std::span<const std::uint8_t> corpus) {
  std::size_t total = 0;
  while (!corpus.empty()) {
    const LZSS32::EncodedBlock block = Encode(encoder, corpus);
    benchmark::DoNotOptimize(block.bytes.data());
    total += block.bytes.size();
    // The loop ends only because each block consumes at least one byte of a non-empty input.
    corpus = corpus.subspan(block.consumed);
  }
  return total;
}

void EncodeCorpus(benchmark::State& state, Corpus corpus, Encoder encoder) {
  // Fetched before the timed loop, so that loading or generating the corpus is not measured.
  const Bytes& input = CorpusBytes(corpus);
  if (input.empty()) {
    state.SkipWithError("corpus not found on this machine");
    return;
  }
  std::size_t total = 0;
  for (auto _ : state) {
    total = CompressedSize(encoder, input);
  }
  // The library may call this function several times per benchmark; the baseline size is worked
  // out once per corpus, outside the timed loop.
  static std::map<Corpus, std::size_t> greedySizes;
  if (!greedySizes.contains(corpus)) {
    greedySizes[corpus] = CompressedSize(Encoder::Greedy, input);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["in_bytes"] = static_cast<double>(input.size());
  state.counters["out_bytes"] = static_cast<double>(total);
  state.counters["ratio"] = static_cast<double>(total) / static_cast<double>(input.size());
  state.counters["vs_greedy"] =
      static_cast<double>(total) / static_cast<double>(greedySizes[corpus]);
}

// The argument must be an enumerator of Corpus: it is used both as the value and, with a suffix,
// as the benchmark's name.
#define ENCODE_BENCHMARKS(corpus)                                                   \
  BENCHMARK_CAPTURE(EncodeCorpus, corpus##_Greedy, Corpus::corpus, Encoder::Greedy) \
      ->Unit(benchmark::kMillisecond);                                              \
  BENCHMARK_CAPTURE(EncodeCorpus, corpus##_Fast, Corpus::corpus, Encoder::Fast)     \
      ->Unit(benchmark::kMillisecond);                                              \
  BENCHMARK_CAPTURE(EncodeCorpus, corpus##_Best, Corpus::corpus, Encoder::Best)     \
      ->Unit(benchmark::kMillisecond)

ENCODE_BENCHMARKS(DocumentText);
ENCODE_BENCHMARKS(GeneratedText);
ENCODE_BENCHMARKS(Executables);
ENCODE_BENCHMARKS(Random);

}  // namespace

BENCHMARK_MAIN();

// MakeBenchArchive: writes a DAT archive of generated, seeded entries for the whole-process
// benchmarks. It is a test-data generator, not a packer: names, sizes and contents are invented.
//
//   MakeBenchArchive [--entries=N] [--directories=N] [--min-size=B] [--max-size=B]
//                    [--packed=PERCENT] [--incompressible=PERCENT] [--seed=S] output.dat
//
// Sizes are drawn log-uniformly between the bounds, so small entries are many and large ones few.
// Contents are text-like (words of a made-up vocabulary, drawn by a Zipf-like law) with stretches
// of random bytes; --incompressible entries are random bytes throughout. Packed entries are cut
// into blocks by LZSS32::PackBlock (Fast), so their streams mix compressed and stored blocks.
// The first directory is the root "."; the others are three levels deep. Entry data follow the
// index in index order. The same options and seed give the same archive with the same standard
// library; only --packed decides the kinds, so two archives that differ in it alone hold the same
// names and contents.
#include "ArchiveFormat.h"
#include "LZSS32.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using tolvek::kAttrPacked;
using tolvek::kAttrPlain;
using tolvek::kStoredBlockFlag;
// Contents made and packed at a time: bounds the generator's memory.
constexpr std::size_t kBatchBytes = std::size_t{64} << 20;

struct Options {
  std::int64_t entries = 1000;
  std::int64_t directories = 20;
  std::int64_t minSize = 64;
  std::int64_t maxSize = 16384;
  std::int64_t packedPercent = 90;
  std::int64_t incompressiblePercent = 15;
  std::uint64_t seed = 1;
  std::string output;
};

struct Entry {
  std::string name;
  std::int32_t attributes = kAttrPlain;
  std::int32_t offset = 0;
  std::int32_t size = 0;         // bytes once extracted
  std::int32_t storedBytes = 0;  // bytes in the archive: record word 5
};

struct Directory {
  std::string name;
  std::vector<Entry> entries;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "MakeBenchArchive: %s\n", message.c_str());
  std::exit(2);
}

bool ParseOption(std::string_view argument, std::string_view key, std::int64_t& value) {
  if (!argument.starts_with(key)) {
    return false;
  }
  const std::string_view text = argument.substr(key.size());
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    Fail("bad value in " + std::string(argument));
  }
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::int64_t seed = 0;
    if (ParseOption(argument, "--entries=", options.entries) ||
        ParseOption(argument, "--directories=", options.directories) ||
        ParseOption(argument, "--min-size=", options.minSize) ||
        ParseOption(argument, "--max-size=", options.maxSize) ||
        ParseOption(argument, "--packed=", options.packedPercent) ||
        ParseOption(argument, "--incompressible=", options.incompressiblePercent)) {
      continue;
    }
    if (ParseOption(argument, "--seed=", seed)) {
      options.seed = static_cast<std::uint64_t>(seed);
    } else if (argument.starts_with("--") || !options.output.empty()) {
      Fail("unknown argument " + std::string(argument));
    } else {
      options.output = argument;
    }
  }
  if (options.output.empty() || options.directories < 1 || options.minSize > options.maxSize ||
      options.maxSize > std::numeric_limits<std::int32_t>::max()) {
    Fail(
        "usage: MakeBenchArchive [--entries=N] [--directories=N] [--min-size=B] [--max-size=B] "
        "[--packed=PERCENT] [--incompressible=PERCENT] [--seed=S] output.dat");
  }
  return options;
}

// ---- Contents ----

class ContentMaker {
 public:
  explicit ContentMaker(std::uint64_t seed) : random_(seed) {
    static constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
    std::geometric_distribution<int> extraLetters(0.3);
    double total = 0;
    for (int rank = 1; rank <= kVocabulary; ++rank) {
      std::string word;
      const int length = 1 + std::min(extraLetters(random_), 11);
      for (int i = 0; i < length; ++i) {
        // Skewed towards the front of the list, as letters are in prose.
        const auto pick = static_cast<std::size_t>(Uniform(kLetters.size()) * Uniform(100) / 100);
        word.push_back(kLetters[pick]);
      }
      words_.push_back(std::move(word));
      total += 1.0 / rank;
      wordCumulative_.push_back(total);
    }
    for (double& c : wordCumulative_) {
      c /= total;
    }
  }

  Bytes Make(std::size_t size, bool incompressible) {
    Bytes out;
    out.reserve(size + 32);
    if (incompressible) {
      AppendRandom(out, size);
      return out;
    }
    std::exponential_distribution<double> textRun(1.0 / 24576);
    while (out.size() < size) {
      AppendText(out, out.size() + static_cast<std::size_t>(textRun(random_)) + 1, size);
      // Now and then a stretch that does not compress: a picture or a sound inside a document.
      if (out.size() < size && Uniform(100) < 20) {
        AppendRandom(out, std::min<std::size_t>(size - out.size(), 512 + Uniform(7680)));
      }
    }
    out.resize(size);
    return out;
  }

  std::uint64_t Uniform(std::uint64_t bound) { return random_() % bound; }
  std::mt19937_64& Random() { return random_; }

 private:
  static constexpr int kVocabulary = 4000;

  void AppendText(Bytes& out, std::size_t until, std::size_t limit) {
    until = std::min(until, limit);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    bool sentenceStart = true;
    while (out.size() < until) {
      const auto word =
          std::lower_bound(wordCumulative_.begin(), wordCumulative_.end(), unit(random_)) -
          wordCumulative_.begin();
      const std::string& text =
          words_[static_cast<std::size_t>(std::min<std::ptrdiff_t>(word, kVocabulary - 1))];
      const std::size_t start = out.size();
      out.insert(out.end(), text.begin(), text.end());
      if (sentenceStart) {
        out[start] = static_cast<std::uint8_t>(out[start] - 'a' + 'A');
      }
      const std::uint64_t mark = Uniform(100);
      sentenceStart = mark < 7;
      if (mark < 5) {
        out.push_back('.');
        out.push_back(' ');
      } else if (mark < 7) {
        out.push_back('.');
        out.push_back('\r');
        out.push_back('\n');
      } else if (mark < 12) {
        out.push_back(',');
        out.push_back(' ');
      } else {
        out.push_back(' ');
      }
    }
  }

  void AppendRandom(Bytes& out, std::size_t n) {
    const std::size_t start = out.size();
    out.resize(start + n);
    for (std::size_t i = 0; i < n; i += 8) {
      const std::uint64_t value = random_();
      std::memcpy(out.data() + start + i, &value, std::min<std::size_t>(8, n - i));
    }
  }

  std::mt19937_64 random_;
  std::vector<std::string> words_;
  std::vector<double> wordCumulative_;
};

// The block stream of a packed entry: a 2-byte big-endian header per block (bit 15 set for a
// stored block, the low 15 bits the data length) followed by the block's data.
Bytes PackEntry(std::span<const std::uint8_t> data) {
  Bytes stream;
  stream.reserve(data.size() / 2 + 64);
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t take = std::min(data.size() - done, LZSS32::kMaxBlockInput);
    const LZSS32::PackedBlock block =
        LZSS32::PackBlock(data.subspan(done, take), LZSS32::Effort::Fast);
    if (block.consumed == 0 || block.bytes.size() > LZSS32::kMaxBlockData) {
      Fail("the encoder returned an unusable block");
    }
    auto header = static_cast<std::uint16_t>(block.bytes.size());
    if (block.kind == LZSS32::BlockKind::Stored) {
      header |= kStoredBlockFlag;
    }
    stream.push_back(static_cast<std::uint8_t>(header >> 8));
    stream.push_back(static_cast<std::uint8_t>(header & 0xFF));
    stream.insert(stream.end(), block.bytes.begin(), block.bytes.end());
    done += block.consumed;
  }
  return stream;
}

// ---- Names ----

std::string Base36(std::uint64_t value, int digits) {
  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value % 36];
    value /= 36;
  }
  return text;
}

std::string Letters(ContentMaker& maker, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text.push_back(static_cast<char>('A' + maker.Uniform(26)));
  }
  return text;
}

std::vector<Directory> MakeDirectories(ContentMaker& maker, std::int64_t count) {
  static constexpr std::string_view kTop[] = {"ART", "SOUND", "DATA", "MAPS", "TEXT", "PROTO"};
  static constexpr std::string_view kMiddle[] = {"CRITTERS", "ITEMS",  "TILES", "INTRFACE",
                                                 "SFX",      "SPEECH", "MUSIC", "SCENERY",
                                                 "WALLS",    "MISC",   "HEADS", "SKILLS"};
  std::vector<Directory> directories(static_cast<std::size_t>(count));
  directories[0].name = ".";
  for (std::size_t k = 1; k < directories.size(); ++k) {
    const std::size_t group = k - 1;
    directories[k].name = std::string(kTop[group % std::size(kTop)]) + "\\" +
                          std::string(kMiddle[(group / std::size(kTop)) % std::size(kMiddle)]) +
                          "\\" + Letters(maker, 3) + Base36(group, 3);
  }
  return directories;
}

// ---- The archive ----

void PutBigEndian32(Bytes& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
}

void PutShortName(Bytes& out, const std::string& name) {
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

Bytes MakeIndex(const std::vector<Directory>& directories) {
  Bytes index;
  PutBigEndian32(index, static_cast<std::int32_t>(directories.size()));
  for (int i = 0; i < 3; ++i) {
    PutBigEndian32(index, 0);
  }
  for (const Directory& directory : directories) {
    PutShortName(index, directory.name);
  }
  for (const Directory& directory : directories) {
    PutBigEndian32(index, static_cast<std::int32_t>(directory.entries.size()));
    for (int i = 0; i < 3; ++i) {
      PutBigEndian32(index, 0);
    }
    for (const Entry& entry : directory.entries) {
      PutShortName(index, entry.name);
      PutBigEndian32(index, entry.attributes);
      PutBigEndian32(index, entry.offset);
      PutBigEndian32(index, entry.size);
      PutBigEndian32(index, entry.storedBytes);
    }
  }
  return index;
}

void WriteAll(std::FILE* file, const Bytes& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    Fail("write failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  ContentMaker maker(options.seed);
  std::vector<Directory> directories = MakeDirectories(maker, options.directories);

  // Names and kinds first: the index size, and so the first data offset, follows from them.
  static constexpr std::string_view kExtensions[] = {".FRM", ".ACM", ".MSG", ".INT",
                                                     ".PRO", ".MAP", ".PAL", ".TXT"};
  std::vector<bool> incompressible;
  for (std::int64_t i = 0; i < options.entries; ++i) {
    Directory& directory = directories[maker.Uniform(directories.size())];
    Entry entry;
    entry.name = Letters(maker, 4) + Base36(directory.entries.size(), 4) +
                 std::string(kExtensions[maker.Uniform(std::size(kExtensions))]);
    entry.attributes = static_cast<std::int64_t>(maker.Uniform(100)) < options.packedPercent
                           ? kAttrPacked
                           : kAttrPlain;
    const double low = std::log(static_cast<double>(std::max<std::int64_t>(options.minSize, 1)));
    const double high = std::log(static_cast<double>(std::max<std::int64_t>(options.maxSize, 1)));
    std::uniform_real_distribution<double> logSize(low, high);
    entry.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::llround(std::exp(logSize(maker.Random()))), options.minSize, options.maxSize));
    directory.entries.push_back(std::move(entry));
  }
  for (Directory& directory : directories) {
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
      incompressible.push_back(static_cast<std::int64_t>(maker.Uniform(100)) <
                               options.incompressiblePercent);
    }
  }

  std::FILE* file = std::fopen(options.output.c_str(), "wb");
  if (file == nullptr) {
    Fail("cannot create " + options.output);
  }
  static char fileBuffer[1 << 20];
  std::setvbuf(file, fileBuffer, _IOFBF, sizeof fileBuffer);
  std::int64_t position = static_cast<std::int64_t>(MakeIndex(directories).size());
  if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0) {
    Fail("seek failed");
  }

  std::int64_t extractedBytes = 0;
  // Contents are made in archive order from the one seeded generator; packing, the slow part,
  // runs on every core, a batch of entries at a time, and the batch is written in order.
  std::vector<Entry*> order;
  for (Directory& directory : directories) {
    for (Entry& entry : directory.entries) {
      order.push_back(&entry);
    }
  }
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::size_t next = 0;
  while (next < order.size()) {
    std::vector<Bytes> batch;
    std::size_t batchBytes = 0;
    const std::size_t first = next;
    while (next < order.size() && batchBytes < kBatchBytes) {
      batch.push_back(
          maker.Make(static_cast<std::size_t>(order[next]->size), incompressible[next]));
      batchBytes += batch.back().size();
      ++next;
    }
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (std::size_t i = t; i < batch.size(); i += threads) {
          if (order[first + i]->attributes == kAttrPacked) {
            batch[i] = PackEntry(batch[i]);
          }
        }
      });
    }
    for (std::thread& worker : workers) {
      worker.join();
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Entry& entry = *order[first + i];
      entry.offset = static_cast<std::int32_t>(position);
      entry.storedBytes = static_cast<std::int32_t>(batch[i].size());
      WriteAll(file, batch[i]);
      position += static_cast<std::int64_t>(batch[i].size());
      extractedBytes += entry.size;
      if (position > std::numeric_limits<std::int32_t>::max()) {
        Fail("the archive would pass 2 GiB, beyond a 32-bit offset");
      }
    }
  }
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    Fail("seek failed");
  }
  WriteAll(file, MakeIndex(directories));
  if (std::fclose(file) != 0) {
    Fail("close failed");
  }
  std::printf("%s: %lld entries in %lld directories, %lld bytes extracted, %lld bytes archive\n",
              options.output.c_str(), static_cast<long long>(options.entries),
              static_cast<long long>(options.directories), static_cast<long long>(extractedBytes),
              static_cast<long long>(position));
  return 0;
}

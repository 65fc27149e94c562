// Sweeps over the sample archive: cut short and changed at random, it must always give a run that
// either completes or ends with exactly one error line, in listing and in extraction mode, and
// that creates nothing outside its own directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::Title;
using testing_support::ToBytes;

const std::string kReadBeyondEnd = "Read beyond end of file";

std::vector<std::string> Names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file under root with its bytes, and every directory with the marker "<dir>".
std::map<std::string, Bytes> Contents(const std::filesystem::path& root) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    contents[name] = entry.is_directory() ? ToBytes("<dir>") : ReadFile(entry.path());
  }
  return contents;
}

// A run taken apart: the text after the title line up to the handler's line break, and the error
// message, empty for a run that completed.
struct Ending {
  std::string body;
  std::string error;
};

testing::AssertionResult ParseEnding(const RunResult& run, Ending& ending) {
  if (run.output.rfind(Title(), 0) != 0) {
    return testing::AssertionFailure() << "no title line: " << run.output;
  }
  const std::string rest = run.output.substr(Title().size());
  const std::size_t errorAt = rest.find("\r\nError: ");
  if (run.status == 0 && errorAt == std::string::npos) {
    ending = {rest, ""};
    return testing::AssertionSuccess();
  }
  if (run.status != 1 || errorAt == std::string::npos) {
    return testing::AssertionFailure() << "status " << run.status << " with " << rest;
  }
  const std::string error = rest.substr(errorAt + 9);
  if (error.size() < 3 || error.find("\r\n") != error.size() - 2 ||
      error.find("Error: ") != std::string::npos) {
    return testing::AssertionFailure() << "not one error line at the very end: " << rest;
  }
  ending = {rest.substr(0, errorAt), error.substr(0, error.size() - 2)};
  return testing::AssertionSuccess();
}

// The sweeps make and remove thousands of small trees; a memory file system, where the host has
// one, keeps that quick.
class SweepDir {
 public:
  SweepDir() {
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error)) {
      base = std::filesystem::temp_directory_path();
    }
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("tolvek-sweep-" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
      } else if (error) {
        base = std::filesystem::temp_directory_path();  // there but not ours to write
      }
    }
  }
  ~SweepDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SweepDir(const SweepDir&) = delete;
  SweepDir& operator=(const SweepDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Sweep : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directory(dir.path() / "canary");
    testing_support::WriteFile(dir.path() / "canary" / "keep", ToBytes("canary"));
    std::filesystem::create_directory(work);
    ASSERT_GT(sample.size(), 100u) << "the sample archive is missing";
  }

  void WriteArchive(const Bytes& bytes) { testing_support::WriteFile(archive, bytes); }
  // Cutting the file where it lies is far cheaper than writing every cut anew.
  void CutArchive(std::size_t size) { std::filesystem::resize_file(archive, size); }

  // Runs `Tolvek <commandWord> ../a.dat` in the work directory, made afresh when the last run
  // left something in it.
  RunResult RunTool(const std::string& commandWord) {
    if (!std::filesystem::is_empty(work)) {
      std::filesystem::remove_all(work);
      std::filesystem::create_directory(work);
    }
    return testing_support::RunInProcess({commandWord, "../a.dat"}, work);
  }

  // Nothing beside the run's directory has changed.
  testing::AssertionResult NothingOutside() const {
    if (Names(dir.path()) != std::vector<std::string>{"a.dat", "canary", "work"} ||
        Names(dir.path() / "canary") != std::vector<std::string>{"keep"} ||
        ReadFile(dir.path() / "canary" / "keep") != ToBytes("canary")) {
      return testing::AssertionFailure() << "the run touched what lies beside its directory";
    }
    return testing::AssertionSuccess();
  }

  SweepDir dir;
  const std::filesystem::path archive = dir.path() / "a.dat";
  const std::filesystem::path work = dir.path() / "work";
  const Bytes sample = ReadFile(TOLVEK_SOURCE_DIR "/samples/demo.dat");
};

// A cut archive lists the records read whole, which are the first lines of the full listing, and
// then fails; from the end of the index on the listing is complete, whatever data is missing.
TEST_F(Sweep, EveryCutListsTheFirstLinesOfTheFullListingThenFails) {
  WriteArchive(sample);
  const RunResult full = RunTool("-l");
  ASSERT_EQ(full.status, 0) << full.output;
  const std::string fullListing = full.output.substr(Title().size());

  std::size_t longerBody = fullListing.size();  // that of the cut one byte longer
  for (std::size_t cut = sample.size(); cut-- > 0;) {
    CutArchive(cut);
    const RunResult run = RunTool("-l");
    Ending ending;
    ASSERT_TRUE(ParseEnding(run, ending)) << "cut at " << cut;
    if (ending.error.empty()) {
      ASSERT_EQ(ending.body, fullListing) << "cut at " << cut;
    } else {
      ASSERT_EQ(ending.error, kReadBeyondEnd) << "cut at " << cut;
      ASSERT_TRUE(ending.body.empty() || ending.body.ends_with("\r\n")) << "cut at " << cut;
      ASSERT_EQ(fullListing.compare(0, ending.body.size(), ending.body), 0) << "cut at " << cut;
    }
    ASSERT_LE(ending.body.size(), longerBody) << "a shorter cut listed more, at " << cut;
    longerBody = ending.body.size();
    ASSERT_TRUE(std::filesystem::is_empty(work)) << "cut at " << cut;
    ASSERT_TRUE(NothingOutside()) << "cut at " << cut;
  }
}

// A cut archive extracts what its bytes hold: the output is a beginning of the full run's output,
// every file a beginning of the full run's file of that name, and the end of the file is the only
// failure. Every cut inside the index is run; beyond it one cut in every kStride, and wherever
// two such cuts print different text, every cut between them, which finds every entry's and
// every block's first byte without reading the format here.
TEST_F(Sweep, CutsExtractABeginningOfTheFullExtractionThenFail) {
  constexpr std::size_t kStride = 37;
  WriteArchive(sample);
  const RunResult full = RunTool("-ep");
  ASSERT_EQ(full.status, 0) << full.output;
  const std::string fullOutput = full.output.substr(Title().size());
  const std::map<std::string, Bytes> fullTree = Contents(work);
  ASSERT_GE(fullTree.size(), 2u);

  std::map<std::size_t, std::string> printed;  // by cut
  std::size_t fileSize = sample.size();
  const auto runCut = [&](std::size_t cut) -> testing::AssertionResult {
    if (printed.contains(cut)) {
      return testing::AssertionSuccess();
    }
    if (cut > fileSize) {
      WriteArchive(sample);
    }
    CutArchive(cut);
    fileSize = cut;
    const RunResult run = RunTool("-ep");
    Ending ending;
    if (auto parsed = ParseEnding(run, ending); !parsed) {
      return parsed << ", cut at " << cut;
    }
    if (ending.error != kReadBeyondEnd ||
        fullOutput.compare(0, ending.body.size(), ending.body) != 0) {
      return testing::AssertionFailure() << "cut at " << cut << ": " << run.output;
    }
    for (const auto& [name, bytes] : Contents(work)) {
      const auto expected = fullTree.find(name);
      if (expected == fullTree.end() || bytes.size() > expected->second.size() ||
          !std::equal(bytes.begin(), bytes.end(), expected->second.begin())) {
        return testing::AssertionFailure()
               << name << " is no beginning of its file, cut at " << cut;
      }
    }
    if (auto outside = NothingOutside(); !outside) {
      return outside << ", cut at " << cut;
    }
    printed[cut] = ending.body;
    return testing::AssertionSuccess();
  };

  // Cutting shorter needs no rewrite of the file, so the cuts go from the end down.
  std::vector<std::size_t> strideCuts;
  for (std::size_t cut = sample.size() - 1; cut > 0; cut = cut > kStride ? cut - kStride : 0) {
    strideCuts.push_back(cut);
  }
  strideCuts.push_back(0);
  std::size_t later = sample.size();
  printed[later] = fullOutput;
  for (const std::size_t cut : strideCuts) {
    ASSERT_TRUE(runCut(cut));
    if (printed[cut] != printed[later]) {
      for (std::size_t between = later - 1; between > cut; --between) {
        ASSERT_TRUE(runCut(between));
      }
    }
    later = cut;
  }
  // The first 4 KiB hold the index and the start of the data: every cut there is run.
  for (std::size_t cut = std::min<std::size_t>(sample.size(), 4096); cut-- > 0;) {
    ASSERT_TRUE(runCut(cut));
  }
}

// Seeded changes to the sample: bytes set anywhere, bytes and telling words set in the index,
// the file cut or grown by a byte. Mutation i comes from seed kSeed + i alone, so a failing one
// can be rebuilt from its number.
Bytes Mutation(const Bytes& sample, std::uint32_t i) {
  constexpr std::uint32_t kSeed = 0x701e4b;
  constexpr std::uint32_t kWords[] = {
      0, 1, 0x20, 0x40, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
  std::mt19937 random(kSeed + i);
  Bytes bytes = sample;
  const std::size_t index = std::min<std::size_t>(bytes.size(), 512);  // about the index's size
  const std::uint32_t edits = 1 + random() % 4;
  for (std::uint32_t e = 0; e < edits && !bytes.empty(); ++e) {
    switch (random() % 5) {
      case 0:
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        break;
      case 1:
        bytes[random() % index] = static_cast<std::uint8_t>(random());
        break;
      case 2: {
        const std::uint32_t word = kWords[random() % std::size(kWords)];
        const std::size_t at = random() % index;
        for (std::size_t b = 0; b < 4 && at + b < bytes.size(); ++b) {
          bytes[at + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
        }
        break;
      }
      case 3:
        bytes.resize(random() % bytes.size());
        break;
      default:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()),
                     static_cast<std::uint8_t>(random()));
        break;
    }
  }
  return bytes;
}

TEST_F(Sweep, SeededMutationsEndCleanlyInBothModes) {
  constexpr std::uint32_t kMutations = 5000;
  int failedExtractions = 0;
  for (std::uint32_t i = 0; i < kMutations; ++i) {
    WriteArchive(Mutation(sample, i));

    const RunResult list = RunTool("-l");
    Ending ending;
    ASSERT_TRUE(ParseEnding(list, ending)) << "mutation " << i << ", -l";
    // A listing reads nothing but the index, so the end of the file is all that can stop it.
    if (!ending.error.empty()) {
      ASSERT_EQ(ending.error, kReadBeyondEnd) << "mutation " << i << ", -l";
    }
    ASSERT_TRUE(std::filesystem::is_empty(work)) << "mutation " << i << ", -l";
    ASSERT_TRUE(NothingOutside()) << "mutation " << i << ", -l";

    const RunResult extract = RunTool("-ep");
    ASSERT_TRUE(ParseEnding(extract, ending)) << "mutation " << i << ", -ep";
    ASSERT_TRUE(NothingOutside()) << "mutation " << i << ", -ep";
    failedExtractions += extract.status;
  }
  // The sweep means something only if the mutations reach both outcomes in good number.
  EXPECT_GT(failedExtractions, static_cast<int>(kMutations / 10));
  EXPECT_LT(failedExtractions, static_cast<int>(kMutations * 9 / 10));
}

}  // namespace

// The packer: archives built from generated trees, read back with Tolvek; the exact bytes of small
// archives; the refusals; determinism; the temporary file; the command line and the console.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "ArchiveFormat.h"
#include "IoError.h"
#include "LZSS32.h"
#include "PackArchive.h"
#include "PackCommandLine.h"
#include "PackRun.h"
#include "SourceTree.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::CompressedBlock;
using testing_support::Concat;
using testing_support::ReadFile;
using testing_support::StoredBlock;
using testing_support::TempDir;
using testing_support::ToBytes;
using testing_support::WriteFile;
using tolvek::pack::PackSettings;

// Starts the output of a run without --quiet, whether it succeeds or ends in an error, so the
// expected texts below are built on it.
const std::string kPackTitle = std::string(tolvek::pack::kPackTitleLine) + "\r\n";

// The C++ standard fixes the output of mt19937, so a given size and seed mean the same bytes
// everywhere. Tests rely on this when they call Noise a second time to build the expected archive.
Bytes Noise(std::size_t n, unsigned seed = 1) {
  std::mt19937 generator(seed);
  Bytes bytes(n);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(generator());
  }
  return bytes;
}

// Text that compresses the way a game's scripts and tables do: words from a small vocabulary.
Bytes Text(std::size_t n, unsigned seed = 2) {
  static const char* const kWords[] = {"item", "armor", "the", "door", "KEY",   "map",  "level",
                                       "12",   "=",     ";",   "\r\n", "vault", "radio"};
  std::mt19937 generator(seed);
  Bytes bytes;
  // The last word may overshoot n, and the resize after the loop cuts it back. With one seed a
  // shorter text is therefore always the beginning of a longer one, so Text(4999) and Text(5000)
  // differ in length alone.
  while (bytes.size() < n) {
    const std::string_view word = kWords[generator() % std::size(kWords)];
    bytes.insert(bytes.end(), word.begin(), word.end());
    bytes.push_back(' ');
  }
  bytes.resize(n);
  return bytes;
}

Bytes Zeros(std::size_t n) {
  return Bytes(n, 0);
}

void Put(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  WriteFile(path, bytes);
}

struct PackResult {
  std::string output;
  int status;
};

// Runs the packer inside the test process and collects its console text. The settings carry the
// largest archive size allowed, which lets tests reach the limit with a few hundred bytes.
PackResult Pack(const std::vector<std::string>& arguments, const PackSettings& settings = {}) {
  testing_support::CaptureSink sink;
  tolvek::Console console(sink);
  const int status = tolvek::pack::RunPack(arguments, console, settings);
  return {sink.text, status};
}

// Tolvek's output after its title line.
std::string RunTolvek(const std::vector<std::string>& arguments, const fs::path& directory) {
  // Meant for runs that should succeed: another status is recorded as a failure. The output must
  // hold at least the title's length, since substr throws when its start lies past the end.
  const auto result = testing_support::RunInProcess(arguments, directory);
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output.substr(testing_support::Title().size());
}

// Every file and directory under root, with the bytes of each file.
std::map<std::string, Bytes> Snapshot(const fs::path& root) {
  // ListTree marks directories with a trailing slash, so an empty file "empty" and a directory
  // "empty/" get different keys although both map to no bytes. Comparing two snapshots thus covers
  // directories as well as contents.
  std::map<std::string, Bytes> files;
  for (const std::string& name : testing_support::ListTree(root)) {
    files[name] = name.ends_with('/') ? Bytes{} : ReadFile(root / name);
  }
  return files;
}

// Names in the directory, so a test can tell that nothing was left behind.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before tests compare them with
  // fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Source tree, archive and extraction directories all lie under one temporary directory, so its
// list of names shows whether a run left a temporary file behind.
class TolvekPack : public testing::Test {
 protected:
  fs::path Out(const std::string& name) {
    fs::path path = dir / name;
    fs::create_directories(path);
    return path;
  }
  TempDir dir;
  // Only a path: the directory comes into being with the first Put. It and archive are computed
  // from dir, which must therefore be declared before them.
  const fs::path src = dir / "src";
  const std::string archive = (dir / "out.dat").string();
};

// The parameter is the effort option put on the packer's command line, so the whole round trip
// runs once for each of them.
class PackRoundTrip : public TolvekPack, public testing::WithParamInterface<const char*> {};

TEST_P(PackRoundTrip, GeneratedTreeComesBackByteForByte) {
  Put(src / "A/B/C/D/DEEP.TXT", Text(5000));
  Put(src / "empty", {});
  Put(src / "A/empty", {});
  // Names of every length a root entry can have, and entries whose joined path is exactly 255.
  // Windows keeps host paths shorter and has no use for bytes above 127 in narrow names.
#ifdef _WIN32
  constexpr std::size_t kLongestName = 120;
#else
  constexpr std::size_t kLongestName = tolvek::kMaxNameLength;
  // "SUB" and the separator take 4 characters and the name 251, together 255. The next line
  // reaches the same length with 120 + 1 + 134.
  Put(src / "SUB" / std::string(251, 'n'), Text(300));
  Put(src / std::string(120, 'd') / std::string(134, 'f'), Noise(10));
  // These bytes are not valid UTF-8. They have to pass through scan, index and extraction
  // unchanged, as no step may decode names.
  Put(src / "caf\xE9 \xFF.txt", Text(100));
  Put(src / "\xC0\x80\xFE" / "\x81.bin", Noise(50));
#endif
  for (std::size_t length = 1; length <= kLongestName; ++length) {
    // The letter follows from the length: 1 gives "b", 26 gives a row of "a". Names never clash
    // because their lengths differ, and "b" also keeps clear of directory A where the file system
    // ignores case.
    Put(src / std::string(length, static_cast<char>('a' + length % 26)), Text(length));
  }
  // One compressed block stands for at most 65,536 bytes, so these sizes are a tiny file, exactly
  // one full block, and one byte that spills into a second block.
  for (const std::size_t size : {1, 65'536, 65'537}) {
    const std::string name = std::to_string(size);
    Put(src / "SIZES" / ("noise-" + name), Noise(size, static_cast<unsigned>(size)));
    Put(src / "SIZES" / ("zeros-" + name), Zeros(size));
    Put(src / "SIZES" / ("text-" + name), Text(size));
  }
  // Several MiB that mix every kind of block: text, noise, runs.
  Bytes big;
  // 48 pieces of 64 KiB make 3 MiB, 16 of each kind. The piece number is the seed, so no two noise
  // or text pieces repeat each other.
  for (int piece = 0; piece < 48; ++piece) {
    const Bytes part = piece % 3 == 0   ? Noise(65'536, piece)
                       : piece % 3 == 1 ? Text(65'536, piece)
                                        : Zeros(65'536);
    big.insert(big.end(), part.begin(), part.end());
  }
  Put(src / "BIG/MIXED.BIN", big);
  const auto expected = Snapshot(src);
  // The index lists files, not directories, so names ending in a slash are left out of the number
  // that the listing is checked against.
  const auto files = std::count_if(expected.begin(), expected.end(),
                                   [](const auto& file) { return !file.first.ends_with('/'); });

  const std::string option = GetParam();
  const auto packed = Pack({"--quiet", option, archive, src.string()});
  ASSERT_EQ(packed.status, 0) << packed.output;
  // A quiet run that has nothing to note prints nothing at all, not even the title line.
  EXPECT_EQ(packed.output, "");

  const std::string listing = RunTolvek({"-l", archive}, dir.path());
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), files);
  // In a listing "#" marks a packed entry and "." a plain one. With --store no entry may be
  // packed; with the other options the zeros and text must give at least one.
  EXPECT_EQ(listing.find("# ") != std::string::npos, option != "--store");

  const fs::path out = Out("out");
  RunTolvek({"-ep", archive}, out);
  // Directories are compared too. This works because every directory in the tree holds a file
  // somewhere below it; an empty one would not come back.
  EXPECT_TRUE(Snapshot(out) == expected);
}

INSTANTIATE_TEST_SUITE_P(Effort, PackRoundTrip, testing::Values("--best", "--fast", "--store"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Skips the two dashes, since a test name may hold only letters, digits
                           // and underscores: "--best" becomes "best".
                           return std::string(info.param + 2);
                         });

TEST_F(TolvekPack, WritesTheIndexAndStreamsExactly) {
  // Stays plain in the archive: noise does not compress, and stored blocks would add their headers
  // to the 40,000 bytes.
  const Bytes noise = Noise(40'000);
  // Built from the encoder's blocks at the cuts the rules give: a compressed block stands for
  // up to 65,536 bytes; noise makes a stored block of 32,767; a file whose stream would not be
  // smaller stays plain.
  auto compressed = [](const Bytes& input) {
    // The expected bytes come from the same encoder the packer uses, so this test pins the block
    // borders and the archive layout, not the encoder's choices.
    return CompressedBlock(LZSS32::EncodeBlock(input, LZSS32::Effort::Best).bytes);
  };
  // 32,767 + 32,769 = 65,536 bytes. The noise fills one stored block to its limit, so the zeros
  // begin exactly at a block border and go into one compressed block.
  const Bytes mixed = Concat({Noise(32'767, 7), Zeros(32'769)});
  // The root comes first under the name ".", then each directory before those below it, ART before
  // ART\ITEMS before DATA. ZERO.BIN shows the cut into full blocks: 70,000 = 65,536 + 4,464.
  const Bytes expected =
      ArchiveBuilder()
          .Directory(".")
          .Plain("EMPTY", {})
          .Plain("README.TXT", ToBytes("abc"))
          .Directory("ART")
          .Packed("MIXED.BIN", 65'536,
                  Concat({StoredBlock(Noise(32'767, 7)), compressed(Zeros(32'769))}))
          .Directory("ART\\ITEMS")
          .Packed("ZERO.BIN", 70'000, Concat({compressed(Zeros(65'536)), compressed(Zeros(4'464))}))
          .Directory("DATA")
          .Plain("NOISE.BIN", noise)
          .Build();

  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string readme, art, items, zero, data, noise;
  };
  // Both rows must give the same archive: the second tree has mixed-case names that --upper folds
  // to those of the first. EMPTY has the same spelling in both.
  const Case cases[] = {
      {"names as they are", {}, "README.TXT", "ART", "ITEMS", "ZERO.BIN", "DATA", "NOISE.BIN"},
      {"folded names", {"--upper"}, "ReadMe.txt", "art", "Items", "zero.bin", "dAtA", "noise.BIN"},
  };
  for (const Case& c : cases) {
    // Files of the previous row have to go, or the tree would hold both spellings and collide
    // under --upper.
    fs::remove_all(src);
    Put(src / "EMPTY", {});
    Put(src / c.readme, ToBytes("abc"));
    Put(src / c.art / "MIXED.BIN", mixed);
    Put(src / c.art / c.items / c.zero, Zeros(70'000));
    Put(src / c.data / c.noise, noise);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {archive, src.string()});
    ASSERT_EQ(Pack(arguments).status, 0) << c.what;
    EXPECT_TRUE(ReadFile(archive) == expected) << c.what;
  }

  // With --store every entry is plain, each file's bytes as they are.
  ASSERT_EQ(Pack({"--store", "--upper", archive, src.string()}).status, 0);
  // The tree is still that of the last row, with mixed-case names, which is why the command before
  // this check needs --upper as well. ZERO.BIN now keeps all its 70,000 bytes.
  EXPECT_TRUE(ReadFile(archive) == ArchiveBuilder()
                                       .Directory(".")
                                       .Plain("EMPTY", {})
                                       .Plain("README.TXT", ToBytes("abc"))
                                       .Directory("ART")
                                       .Plain("MIXED.BIN", mixed)
                                       .Directory("ART\\ITEMS")
                                       .Plain("ZERO.BIN", Zeros(70'000))
                                       .Directory("DATA")
                                       .Plain("NOISE.BIN", noise)
                                       .Build());

  // A tree without files gives an index of no directories.
  fs::remove_all(src);
  fs::create_directories(src / "NOTHING/HERE");
  ASSERT_EQ(Pack({archive, src.string()}).status, 0);
  EXPECT_TRUE(ReadFile(archive) == ArchiveBuilder().Build());
}

TEST_F(TolvekPack, ConsoleShowsEachEntryAsExtractionDoes) {
  Put(src / "README.TXT", ToBytes("abc"));
  Put(src / "EMPTY.TXT", {});
  Put(src / "DATA/MIXED.BIN", Concat({Noise(32'767), Zeros(32'769)}));
  Put(src / "DATA/NOISE.BIN", Noise(40'000));
  Put(src / "DATA/EMPTY DIR/.keep", {});
  // Put made the parent directory along with the file; removing the file leaves an empty
  // directory. It gets neither an entry nor a note, and extraction does not bring it back.
  fs::remove(src / "DATA/EMPTY DIR/.keep");
  std::string notes;
#ifndef _WIN32
  Put(dir / "outside/SECRET.TXT", ToBytes("not in the tree"));
  // A link to a directory is skipped like a link to a file. If it were followed, SECRET.TXT would
  // turn up in the output and in the extracted tree.
  fs::create_directory_symlink(dir / "outside", src / "OUTSIDE");
  fs::create_symlink("README.TXT", src / "LINK.TXT");
  // Notes come before the first entry line, in name order: LINK.TXT before OUTSIDE.
  notes = "Note: Skipped symbolic link: " + (src / "LINK.TXT").string() +
          "\r\nNote: Skipped symbolic link: " + (src / "OUTSIDE").string() + "\r\n";
#endif

  const auto result = Pack({archive, src.string()});
  // Root files come first, then those of DATA. The marks follow the data: MIXED.BIN shows "." for
  // its stored block and "#" for its compressed one, an empty file shows none.
  const std::string lines =
      "EMPTY.TXT \tplain file  \r\n"
      "README.TXT \tplain file  .\r\n"
      "DATA\\MIXED.BIN \tpacked file  .#\r\n"
      "DATA\\NOISE.BIN \tplain file  .\r\n";
  // Bytes in are the sizes of the source files: 3 for README.TXT, 65,536 for MIXED.BIN, 40,000 for
  // NOISE.BIN and 0 for EMPTY.TXT. Bytes out are the size of the whole archive, index included.
  const std::string summary = tolvek::pack::FormatSummary(
      {4, 3 + 65'536 + 40'000, static_cast<std::int64_t>(fs::file_size(archive))});
  EXPECT_EQ(result.output, kPackTitle + notes + lines + summary + "\r\n");
  EXPECT_EQ(result.status, 0);

  const fs::path out = Out("extracted");
  // The same lines are expected from both programs, so a change to the wording or marks in one has
  // to be made in the other.
  EXPECT_EQ(RunTolvek({"-ep", archive}, out), lines);
  EXPECT_EQ(testing_support::ListTree(out),
            (std::vector<std::string>{"DATA/", "DATA/MIXED.BIN", "DATA/NOISE.BIN", "EMPTY.TXT",
                                      "README.TXT"}));

  // --quiet keeps the notes and nothing else.
  const auto quiet = Pack({"--quiet", archive, src.string()});
  EXPECT_EQ(quiet.output, notes);
}

TEST_F(TolvekPack, SummaryLine) {
  // With no bytes in there is no ratio, hence "n/a". 2001 of 2000 is 100.05%, a half that goes up
  // to 100.1%. The last row is near the size limit, where a size times 1000 no longer fits in 32
  // bits.
  const std::pair<tolvek::pack::PackTotals, std::string> cases[] = {
      {{0, 0, 16}, "Packed 0 entries: 0 bytes in, 16 bytes out (n/a)"},
      {{1, 1000, 667}, "Packed 1 entry: 1000 bytes in, 667 bytes out (66.7%)"},
      {{3, 3, 2}, "Packed 3 entries: 3 bytes in, 2 bytes out (66.7%)"},
      {{2, 2000, 2001}, "Packed 2 entries: 2000 bytes in, 2001 bytes out (100.1%)"},
      {{9, 2'147'483'000, 2'147'483'647},
       "Packed 9 entries: 2147483000 bytes in, 2147483647 bytes out (100.0%)"},
  };
  for (const auto& [totals, line] : cases) {
    EXPECT_EQ(tolvek::pack::FormatSummary(totals), line);
  }
}

TEST_F(TolvekPack, RefusesWhatTheArchiveCannotHoldAndWritesNothing) {
  // Packs source into a fresh directory and expects the error line and nothing written beside it.
  auto expectRefused = [](const std::vector<std::string>& options,
                          const std::function<std::string(const fs::path& source)>& make,
                          const PackSettings& settings = {}) {
    // Each call gets its own directory, so leftovers of one refusal cannot hide or disturb
    // another.
    TempDir scratch;
    const fs::path source = scratch / "src";
    // The callback both builds the source and returns the expected message, because the message
    // names a path that exists only once the scratch directory does.
    const std::string message = make(source);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {(scratch / "out.dat").string(), source.string()});
    const auto result = Pack(arguments, settings);
    EXPECT_EQ(result.output, kPackTitle + "Error: " + message + "\r\n");
    EXPECT_EQ(result.status, 1) << message;
    // A loop rather than a comparison with one list, since the source itself may be missing: the
    // first call below never creates it, and then the directory must be empty.
    for (const std::string& name : Names(scratch.path())) {
      EXPECT_EQ(name, "src") << message;
    }
  };

  expectRefused({}, [](const fs::path& s) { return "Source directory not found: " + s.string(); });
  expectRefused({}, [](const fs::path& s) {
    Put(s, ToBytes("x"));
    return "Source is not a directory: " + s.string();
  });
  expectRefused({}, [](const fs::path& s) {
    Put(s / "HUGE.BIN", {});
    // 2,147,483,648 bytes, one more than the limit. The expected output has no entry line, so the
    // refusal comes before any entry is shown.
    fs::resize_file(s / "HUGE.BIN", 1ULL << 31);  // sparse, and never read
    return "Archive would pass 2147483647 bytes with " + (s / "HUGE.BIN").string();
  });
  expectRefused(
      {},
      [](const fs::path& s) {
        // The name alone takes 100 bytes, so the index passes the limit of 100 before any data. No
        // single file is to blame and the message names none.
        Put(s / std::string(100, 'i'), {});
        return std::string("Archive would pass 100 bytes with its index alone");
      },
      PackSettings{100});

#ifndef _WIN32  // names and paths that a Windows file system does not hold
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;  // made empty, in this order
    std::string message;
    std::vector<std::string> named;  // the paths the message names, joined with " and "
  };
  const std::string n254(254, 'n');
  const std::string slash =
      "Name holds a \"\\\", which the archive puts between directory levels: ";
  const std::string collide = "Names collide after folding to upper case: ";
  // Lengths are those of the joined path: 1 + 1 + 254 = 256, and 200 + 1 + 60 + 1 + 1 = 263
  // although each name is short. A collision may be between two files, a file and a directory, or
  // two directories whose files differ. The message names the pair in byte order, so DEEP precedes
  // deep even though deep was made first.
  const Case cases[] = {
      {{}, {"D/" + n254}, "Path longer than 255 bytes in the archive (256): ", {"D/" + n254}},
      {{},
       {std::string(200, 'a') + "/" + std::string(60, 'b') + "/x"},
       "Path longer than 255 bytes in the archive (263): ",
       {std::string(200, 'a') + "/" + std::string(60, 'b') + "/x"}},
      {{}, {"ok.txt", "a\\b.txt"}, slash, {"a\\b.txt"}},
      {{}, {"x\\y/f"}, slash, {"x\\y"}},
      {{}, {"DATA/c:d.txt"}, "Name holds a \":\", which extraction refuses: ", {"DATA/c:d.txt"}},
      {{"--upper"}, {"README.TXT", "readme.txt"}, collide, {"README.TXT", "readme.txt"}},
      {{"--upper"}, {"ART/X.FRM", "art"}, collide, {"ART", "art"}},
      {{"--upper"}, {"MAPS/deep/A.MAP", "MAPS/DEEP/B.MAP"}, collide, {"MAPS/DEEP", "MAPS/deep"}},
  };
  for (const Case& c : cases) {
    expectRefused(c.options, [&](const fs::path& s) {
      for (const std::string& file : c.files) {
        Put(s / file, {});
      }
      std::string message = c.message + (s / c.named[0]).string();
      // Only collisions name a second path.
      if (c.named.size() > 1) {
        message += " and " + (s / c.named[1]).string();
      }
      return message;
    });
  }

  // Without --upper, names that differ only in case are different entries.
  Put(src / "README.TXT", ToBytes("upper"));
  Put(src / "readme.txt", ToBytes("lower"));
  EXPECT_EQ(Pack({archive, src.string()}).status, 0);
#endif
}

TEST_F(TolvekPack, RefusesAnArchiveThatWouldPassTheLimitWhileWriting) {
  Put(src / "A.BIN", Noise(300));
  Put(src / "B.BIN", Noise(300, 9));
  // The index takes 16 + 2 + 16 + 2 * 22 = 78 bytes; A fits, B would end at 678.
  const auto result = Pack({archive, src.string()}, PackSettings{600});
  // The index and A.BIN take 78 + 300 = 378 bytes. The name B.BIN is already on the console when
  // the limit is met, so the error follows on a new line.
  EXPECT_EQ(result.output,
            kPackTitle +
                "A.BIN \tplain file  .\r\nB.BIN \r\nError: Archive would pass 600 bytes with " +
                (src / "B.BIN").string() + "\r\n");
  EXPECT_EQ(result.status, 1);
  // Neither an archive nor a temporary file may remain after the failure.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"src"});

  // Exactly at the limit is allowed.
  EXPECT_EQ(Pack({archive, src.string()}, PackSettings{678}).status, 0);
  // 78 + 300 + 300. Noise stays plain, so the sum is exact and the limit proves to be inclusive.
  EXPECT_EQ(fs::file_size(archive), 678U);
}

TEST_F(TolvekPack, FailureLeavesTheExistingArchiveAndOtherFilesAlone) {
  Put(src / "A.BIN", Noise(300));
  Put(src / "B.BIN", Zeros(100'000));
  WriteFile(archive, ToBytes("the old archive"));
  // Occupies the first name the packer would pick for its temporary file. The packer has to choose
  // another and may neither overwrite nor delete this one.
  WriteFile(archive + ".tmp", ToBytes("someone else's file"));

  // Fails after the temporary file has been written to.
  EXPECT_EQ(Pack({archive, src.string()}, PackSettings{500}).status, 1);
  EXPECT_EQ(ReadFile(archive), ToBytes("the old archive"));
  EXPECT_EQ(ReadFile(archive + ".tmp"), ToBytes("someone else's file"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"out.dat", "out.dat.tmp", "src"}));

  // A run that succeeds replaces the archive, through a temporary file of another name.
  EXPECT_EQ(Pack({archive, src.string()}).status, 0);
  // The listing gives the unpacked size, 100000 for B.BIN, even though the entry is stored packed.
  EXPECT_EQ(RunTolvek({"-l", archive}, dir.path()), "       300 . A.BIN\r\n    100000 # B.BIN\r\n");
  EXPECT_EQ(ReadFile(archive + ".tmp"), ToBytes("someone else's file"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"out.dat", "out.dat.tmp", "src"}));

  // The target cannot be replaced: a directory of that name, or a directory that is missing.
  fs::create_directory(dir / "taken.dat");
  // For the missing directory the message names x.dat.tmp, because the temporary file is opened
  // beside the target and is the first thing to fail.
  const std::pair<std::string, std::string> targets[] = {
      {(dir / "taken.dat").string(),
       "Archive name is a directory: " + (dir / "taken.dat").string()},
      {(dir / "missing/x.dat").string(),
       (dir / "missing/x.dat.tmp").string() + ": Invalid filename"},
  };
  for (const auto& [target, message] : targets) {
    const auto result = Pack({target, src.string()});
    EXPECT_EQ(result.output, kPackTitle + "Error: " + message + "\r\n");
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"out.dat", "out.dat.tmp", "src", "taken.dat"}));
  EXPECT_TRUE(fs::is_empty(dir / "taken.dat"));
}

TEST_F(TolvekPack, FileThatChangesAfterTheScanIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::string message;
  };
  // Text uses the same seed throughout, so the grown and shrunk files match the scanned one up to
  // their shorter end. Only the length gives the change away.
  const Case cases[] = {
      {"removed", [](const fs::path& file) { fs::remove(file); }, "File not found"},
      {"grown", [](const fs::path& file) { WriteFile(file, Text(5001)); },
       "File changed while packing: it is longer than when the tree was read"},
      {"shrunk", [](const fs::path& file) { WriteFile(file, Text(4999)); },
       "File changed while packing: it is shorter than when the tree was read"},
  };
  for (const Case& c : cases) {
    // Packing and storing must notice the change alike, so each change is tried with both.
    for (const bool store : {false, true}) {
      fs::remove_all(src);
      Put(src / "A.TXT", Text(5000));
      Put(src / "B.TXT", Text(5000));
      // The scan and the packing are called separately here, because the change has to fall
      // between them; RunPack would leave no room for it.
      const tolvek::pack::SourceTree tree = tolvek::pack::ScanSourceTree(
          src.string(), {}, [](std::string_view) { FAIL() << "no notes expected"; });
      // Only B.TXT changes. A.TXT is packed normally first, so the failure comes with the archive
      // partly written.
      c.change(src / "B.TXT");
      testing_support::CaptureSink sink;
      tolvek::Console console(sink);
      tolvek::pack::PackConsole packConsole(console);
      tolvek::pack::PackOptions options;
      options.store = store;
      try {
        tolvek::pack::PackArchive(tree, archive, options, {}, packConsole);
        // Reached only if PackArchive did not throw, which is the failure this test looks for.
        ADD_FAILURE() << c.what << " packed";
      } catch (const tolvek::IoError& error) {
        EXPECT_EQ(error.message, (src / "B.TXT").string() + ": " + c.message) << c.what;
      }
      // The partly written temporary file has to be gone once the exception has left PackArchive.
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"src"}) << c.what;
    }
  }
}

TEST_F(TolvekPack, UnreadableFileIsRefused) {
  Put(src / "LOCKED.BIN", Text(100));
  fs::permissions(src / "LOCKED.BIN", fs::perms::none);
  PackResult result{};
  // Tries whether the permissions bind this user at all. If the file still opens, as it does for
  // root, packing here would succeed and prove nothing.
  if (!std::ifstream(src / "LOCKED.BIN")) {
    result = Pack({archive, src.string()});
  } else {
#ifdef _WIN32
    GTEST_SKIP() << "permissions do not hold for this user";
#else
    // Permissions do not stop root: pack as an unprivileged user, in a child process, with the
    // test's directory open to that user.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
    // The unprivileged user must be able to enter the source and to create files beside it;
    // otherwise the run would fail for another reason than LOCKED.BIN.
    fs::permissions(src, fs::perms::all, fs::perm_options::add);
    testing_support::ProcessOptions options;
    options.directory = dir.path();
    const std::vector<std::string> arguments = {archive, src.string()};
    options.inChild = [&arguments] {
      constexpr uid_t kNobody = 65534;
      // The user is changed last, because setgroups and setgid need the rights that setuid gives
      // up. Status 125 stands apart from the packer's own 0 and 1, so a failed switch is not taken
      // for a refusal.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(125);
      }
      // The child's text reaches the parent through standard output, so a capturing sink in the
      // child's memory would be of no use. Leaving through _exit skips the exit handlers and
      // buffers copied from the test process.
      tolvek::StandardOutputSink sink;
      tolvek::Console console(sink);
      ::_exit(tolvek::pack::RunPack(arguments, console));
    };
    const auto child = testing_support::RunTolvekProcess(options);
    ASSERT_NE(child.exitStatus, 125) << "cannot become an unprivileged user";
    // Both ways fill the same result, so the checks below hold for the direct run and for the
    // child.
    result = {child.output, child.exitStatus};
#endif
  }
  EXPECT_EQ(result.output, kPackTitle + "LOCKED.BIN \r\nError: " + (src / "LOCKED.BIN").string() +
                               ": File access denied\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"src"});
}

TEST_F(TolvekPack, SameTreeGivesTheSameBytes) {
  // The same files made in opposite orders, with different times: the archives are the same.
  std::vector<std::pair<std::string, Bytes>> files = {
      {"B.TXT", Text(3000, 1)}, {"A.TXT", Text(70'000, 2)}, {"Z/Y/X.BIN", Noise(1000)},
      {"Z/A.BIN", Zeros(5)},    {"M/m.txt", Text(20, 3)},
  };
#ifndef _WIN32
  files.push_back({"M/\xE9.TXT", Text(10)});
#endif
  const fs::path first = dir / "first";
  const fs::path second = dir / "second";
  for (const auto& [name, bytes] : files) {
    Put(first / name, bytes);
  }
  // The reverse order may change the order in which the file system lists the names, and the times
  // lie two days back. Neither may show in the archive.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    Put(second / it->first, it->second);
    fs::last_write_time(second / it->first,
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
  }
  for (const std::string option : {"--best", "--fast", "--store"}) {
    const std::string one = (dir / "one.dat").string();
    const std::string two = (dir / "two.dat").string();
    ASSERT_EQ(Pack({option, one, first.string()}).status, 0);
    ASSERT_EQ(Pack({option, two, second.string()}).status, 0);
    EXPECT_TRUE(ReadFile(one) == ReadFile(two)) << option;
    // The first tree is packed again over two.dat, so a difference between two runs on one and the
    // same tree would show as well.
    ASSERT_EQ(Pack({option, two, first.string()}).status, 0);
    EXPECT_TRUE(ReadFile(one) == ReadFile(two)) << option;
  }
}

TEST_F(TolvekPack, ArchiveInsideTheTreeIsNotPackedIntoItself) {
  Put(src / "A.TXT", Zeros(100));
  const std::string inside = (src / "GAME.DAT").string();
  ASSERT_EQ(Pack({inside, src.string()}).status, 0);
  // The first run found no GAME.DAT while scanning; this one does, and must leave it out with a
  // note instead of packing the old archive into the new.
  const auto again = Pack({inside, src.string()});
  EXPECT_TRUE(again.output.starts_with(
      kPackTitle + "Note: Skipped the archive being written: " + inside + "\r\nA.TXT \t"))
      << again.output;
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(RunTolvek({"-l", inside}, dir.path()), "       100 # A.TXT\r\n");
}

TEST(TolvekPackCommandLine, OptionsAndNames) {
  using tolvek::pack::PackAction;
  struct Case {
    std::vector<std::string> arguments;
    PackAction action;
    bool store, upper, quiet;
    LZSS32::Effort effort;
    std::string archive, source;
  };
  constexpr auto kBest = LZSS32::Effort::Best;
  constexpr auto kFast = LZSS32::Effort::Fast;
  // Options may stand between the names, and of --best and --fast the later one counts. After "--"
  // everything is a name, even "--store", and a lone "-" is a name as well. With --help the names
  // are not kept.
  const Case cases[] = {
      {{"a.dat", "src"}, PackAction::Pack, false, false, false, kBest, "a.dat", "src"},
      {{"--store", "--upper", "--quiet", "a.dat", "src"},
       PackAction::Pack,
       true,
       true,
       true,
       kBest,
       "a.dat",
       "src"},
      {{"a.dat", "--fast", "src"}, PackAction::Pack, false, false, false, kFast, "a.dat", "src"},
      {{"--fast", "--best", "a.dat", "src"},
       PackAction::Pack,
       false,
       false,
       false,
       kBest,
       "a.dat",
       "src"},
      {{"--best", "--fast", "a.dat", "src"},
       PackAction::Pack,
       false,
       false,
       false,
       kFast,
       "a.dat",
       "src"},
      {{"--", "--store", "-"}, PackAction::Pack, false, false, false, kBest, "--store", "-"},
      {{"--help", "x"}, PackAction::Help, false, false, false, kBest, "", ""},
      {{"--version"}, PackAction::Version, false, false, false, kBest, "", ""},
  };
  for (const Case& c : cases) {
    const auto command = tolvek::pack::ParsePackArguments(c.arguments);
    std::string what;
    for (const std::string& argument : c.arguments) {
      what += argument + " ";
    }
    EXPECT_EQ(command.action, c.action) << what;
    EXPECT_EQ(command.options.store, c.store) << what;
    EXPECT_EQ(command.options.upper, c.upper) << what;
    EXPECT_EQ(command.options.quiet, c.quiet) << what;
    EXPECT_EQ(command.options.effort, c.effort) << what;
    EXPECT_EQ(command.archiveName, c.archive) << what;
    EXPECT_EQ(command.sourceDir, c.source) << what;
  }
}

TEST(TolvekPackCommandLine, MistakesEndWithAnErrorLine) {
  // Options must be written out in full: "--stor" is not taken for --store, and there is no short
  // form "-q". Too few and too many names get messages of their own.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "Too few names: expected <dat_file_name> <source_dir> (TolvekPack --help shows usage)"},
      {{"a.dat"},
       "Too few names: expected <dat_file_name> <source_dir> (TolvekPack --help shows usage)"},
      {{"a.dat", "src", "more"},
       "Too many names: expected <dat_file_name> <source_dir> (TolvekPack --help shows usage)"},
      {{"--stor", "a.dat", "src"},
       "Unrecognised option --stor (TolvekPack --help lists the options)"},
      {{"-q", "a.dat", "src"}, "Unrecognised option -q (TolvekPack --help lists the options)"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto result = Pack(arguments);
    EXPECT_EQ(result.output, kPackTitle + "Error: " + message + "\r\n") << message;
    EXPECT_EQ(result.status, 1);
  }
}

TEST(TolvekPackCommandLine, HelpAndVersion) {
  const auto version = Pack({"--version"});
  // The title line is the whole answer to --version.
  EXPECT_EQ(version.output, kPackTitle);
  EXPECT_EQ(version.status, 0);

  const auto help = Pack({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with(kPackTitle + "\r\nUsage:  TolvekPack [options] "
                                                   "<dat_file_name> <source_dir>\r\n"));
  for (const char* option :
       {"--best", "--fast", "--store", "--upper", "--quiet", "--help", "--version"}) {
    // Each option has to start a line after four blanks and be followed by a blank, so a mention
    // inside another option's description does not count.
    EXPECT_NE(help.output.find(std::string("\r\n    ") + option + " "), std::string::npos)
        << option;
  }
  // Every line ends with CR LF and nothing else.
  EXPECT_EQ(help.output.find('\n'), help.output.find("\r\n") + 1);
  EXPECT_EQ(std::count(help.output.begin(), help.output.end(), '\n'),
            std::count(help.output.begin(), help.output.end(), '\r'));
}

#ifndef _WIN32
TEST_F(TolvekPack, ExecutableWritesStandardOutputOnlyAndExitsWithItsStatus) {
  Put(src / "A.TXT", ToBytes("hello"));
  // Goes through the shell to keep the two output streams in separate files. Paths stand in single
  // quotes, so blanks are fine but a single quote in a path would break the command.
  auto run = [&](const std::string& arguments) {
    const std::string command = std::string("'") + TOLVEKPACK_EXE + "' " + arguments + " >'" +
                                (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() +
                                "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(ReadFile(dir / "stderr").empty());
    // system returns a wait status, not the exit code, so WEXITSTATUS has to take the code out of
    // it.
    return std::make_pair(WEXITSTATUS(status), ReadFile(dir / "stdout"));
  };
  const auto [status, output] = run("'" + archive + "' '" + src.string() + "'");
  EXPECT_EQ(status, 0);
  // The sum is 61 bytes: 56 for the index with its single entry and 5 for "hello".
  EXPECT_EQ(output, ToBytes(kPackTitle + "A.TXT \tplain file  .\r\n" +
                            tolvek::pack::FormatSummary({1, 5, 16 + 2 + 16 + 22 + 5}) + "\r\n"));
  const auto [failed, error] = run("--bogus");
  EXPECT_EQ(failed, 1);
  // The error line arrives on standard output too; the lambda has already checked that standard
  // error stayed empty.
  EXPECT_EQ(error, ToBytes(kPackTitle + "Error: Unrecognised option --bogus (TolvekPack --help "
                                        "lists the options)\r\n"));
}
#endif

TEST(TolvekPackSample, DemoArchiveIsWhatThePackerMakesOfItsTree) {
  TempDir dir;
  const std::string remade = (dir / "demo.dat").string();
  const fs::path samples = fs::path(TOLVEK_SOURCE_DIR) / "samples";
  // Packs with the default effort. Any change to the encoder's choices, the order of entries or
  // the layout makes the result differ from the stored sample, which then has to be remade.
  ASSERT_EQ(Pack({"--quiet", remade, (samples / "demo").string()}).status, 0);
  EXPECT_TRUE(ReadFile(remade) == ReadFile(samples / "demo.dat"))
      << "samples/demo.dat is out of date: remake it as samples/README.md says";
}

}  // namespace

#include "Extraction.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::CompressedBlock;
using testing_support::Concat;
using testing_support::LiteralsOnly;
using testing_support::ReadFile;
using testing_support::StoredBlock;
using testing_support::TempDir;
using testing_support::Title;
using testing_support::ToBytes;

Bytes Pattern(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  return bytes;
}

class Extraction : public testing::Test {
 protected:
  // Extracts everything from the archive into the test's directory; returns the output after the
  // title line.
  testing_support::RunResult Extract(const Bytes& archive) {
    testing_support::WriteFile(dir / "a.dat", archive);
    auto result = testing_support::RunInProcess({"-ep", "../a.dat"}, work);
    EXPECT_EQ(result.output.substr(0, Title().size()), Title());
    result.output.erase(0, Title().size());
    return result;
  }
  std::vector<std::string> Tree() const { return testing_support::ListTree(work); }

  TempDir dir;
  std::filesystem::path work = [this] {
    std::filesystem::create_directory(dir / "work");
    return dir / "work";
  }();
};

TEST_F(Extraction, WritesPlainAndPackedEntriesWithTheirConsoleLines) {
  const Bytes readme = Pattern(65'537);
  const Bytes first = ToBytes("first block, ");
  const Bytes second = ToBytes("second block, ");
  const Bytes third = ToBytes("stored block");
  const Bytes archive =
      ArchiveBuilder()
          .Directory("DATA")
          .Plain("README.TXT", readme)
          .Directory("ART\\ITEMS")
          .Packed("BOX.FRM", 39,
                  Concat({CompressedBlock(LiteralsOnly(first)),
                          CompressedBlock(LiteralsOnly(second)), StoredBlock(third)}))
          .Build();
  const auto result = Extract(archive);
  EXPECT_EQ(result.output,
            "DATA\\README.TXT \tplain file  ..\r\n"
            "ART\\ITEMS\\BOX.FRM \tpacked file  ##.\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(work / "DATA/README.TXT"), readme);
  EXPECT_EQ(ReadFile(work / "ART/ITEMS/BOX.FRM"), Concat({first, second, third}));
}

TEST_F(Extraction, DecodesTheWorkedPackedExample) {
  const Bytes stream{0x80, 0x03, 0x61, 0x62, 0x63, 0x00, 0x06, 0xFF, 0x64, 0x65, 0x66, 0x67, 0x68};
  const auto result = Extract(ArchiveBuilder().Packed("P.BIN", 8, stream).Build());
  EXPECT_EQ(result.output, "P.BIN \tpacked file  .#\r\n");
  EXPECT_EQ(ReadFile(work / "P.BIN"), ToBytes("abcdefgh"));
}

TEST_F(Extraction, PlainCopyMarksEveryPieceOfUpTo64KiB) {
  const std::pair<std::size_t, std::string> cases[] = {
      {0, ""}, {1, "."}, {65'536, "."}, {65'537, ".."}, {3 * 65'536 + 5, "...."}};
  for (const auto& [size, marks] : cases) {
    const Bytes data = Pattern(size);
    const auto result = Extract(ArchiveBuilder().Plain("P.BIN", data).Build());
    EXPECT_EQ(result.output, "P.BIN \tplain file  " + marks + "\r\n") << size;
    EXPECT_EQ(ReadFile(work / "P.BIN"), data) << size;
  }
}

TEST_F(Extraction, BlockStreamEdgeCases) {
  struct Case {
    const char* what;
    std::int32_t size;
    Bytes stream;
    std::string marks;
    Bytes file;
  };
  const Bytes abc = ToBytes("abc");
  const Case cases[] = {
      {"size 0 reads no header", 0, {}, "", {}},
      {"negative size reads no header", -5, {}, "", {}},
      {"empty blocks print marks and yield nothing", 3,
       Concat({{0x80, 0x00}, {0x00, 0x00}, StoredBlock(abc)}), ".#.", abc},
      {"the surplus of the last block is written", 3, StoredBlock(ToBytes("abcde")), ".",
       ToBytes("abcde")},
      {"three stored blocks of 65,537 bytes", 65'537,
       Concat({StoredBlock(Pattern(32'767)), StoredBlock(Pattern(32'767)), StoredBlock(abc)}),
       "...", Concat({Pattern(32'767), Pattern(32'767), abc})},
  };
  for (const Case& c : cases) {
    const auto result = Extract(ArchiveBuilder().Packed("P.BIN", c.size, c.stream).Build());
    EXPECT_EQ(result.output, "P.BIN \tpacked file  " + c.marks + "\r\n") << c.what;
    EXPECT_EQ(ReadFile(work / "P.BIN"), c.file) << c.what;
  }
}

TEST_F(Extraction, StreamCutShortKeepsWhatCameAndFails) {
  // The stream is the last thing in the file, so cutting the file cuts the stream.
  const Bytes archive = ArchiveBuilder().Packed("P.BIN", 10, StoredBlock(ToBytes("abc"))).Build();
  auto result = Extract(archive);
  EXPECT_EQ(result.output, "P.BIN \tpacked file  .\r\nError: Read beyond end of file\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadFile(work / "P.BIN"), ToBytes("abc"));

  // Cut inside the block: the bytes that are there are written.
  result = Extract(Bytes(archive.begin(), archive.end() - 1));
  EXPECT_EQ(result.output, "P.BIN \tpacked file  .\r\nError: Read beyond end of file\r\n");
  EXPECT_EQ(ReadFile(work / "P.BIN"), ToBytes("ab"));

  // Cut inside a compressed block: the complete items are decoded.
  const Bytes packed =
      ArchiveBuilder().Packed("P.BIN", 10, CompressedBlock(LiteralsOnly(ToBytes("abcd")))).Build();
  result = Extract(Bytes(packed.begin(), packed.end() - 2));
  EXPECT_EQ(result.output, "P.BIN \tpacked file  #\r\nError: Read beyond end of file\r\n");
  EXPECT_EQ(ReadFile(work / "P.BIN"), ToBytes("ab"));
}

TEST_F(Extraction, PlainDataPastTheEndOfTheArchiveFailsWithoutHanging) {
  Bytes archive = ArchiveBuilder().Plain("P.BIN", Pattern(70'000)).Build();
  archive.resize(archive.size() - 1000);
  const auto result = Extract(archive);
  EXPECT_EQ(result.output, "P.BIN \tplain file  ..\r\nError: Read beyond end of file\r\n");
  EXPECT_EQ(ReadFile(work / "P.BIN"), Bytes(Pattern(69'000)));
}

TEST_F(Extraction, PlainSizeWithTheTopBitSetIsRefusedBeforeReading) {
  const auto result = Extract(ArchiveBuilder().Entry({"P.BIN", 32, -1, {}, std::nullopt}).Build());
  EXPECT_EQ(result.output, "P.BIN \tplain file  \r\nError: Invalid size of plain entry: -1\r\n");
  EXPECT_EQ(result.status, 1);
}

TEST_F(Extraction, BlockThatDecodesPastTheBufferIsRefused) {
  // Flag byte 00 and eight references of length 18: 144 bytes for every 17 compressed bytes.
  Bytes huge;
  for (int group = 0; group < 460; ++group) {
    huge.push_back(0x00);
    for (int item = 0; item < 8; ++item) {
      huge.push_back(0x00);
      huge.push_back(0x0F);
    }
  }
  const Bytes stream = Concat({StoredBlock(ToBytes("ok")), CompressedBlock(huge)});
  const auto result = Extract(ArchiveBuilder().Packed("P.BIN", 100'000, stream).Build());
  EXPECT_EQ(result.output, "P.BIN \tpacked file  .\r\nError: Packed block too large\r\n");
  EXPECT_EQ(ReadFile(work / "P.BIN"), ToBytes("ok"));
}

TEST_F(Extraction, OtherAttributesGiveAnEmptyFileAndCutAnExistingOne) {
  for (const std::int32_t attributes : {0, 33, 96}) {
    testing_support::WriteFile(work / "X.BIN", ToBytes("old contents"));
    const auto result = Extract(
        ArchiveBuilder().Entry({"X.BIN", attributes, 5, ToBytes("12345"), std::nullopt}).Build());
    EXPECT_EQ(result.output, "X.BIN \r\n") << attributes;
    EXPECT_EQ(ReadFile(work / "X.BIN"), Bytes()) << attributes;
  }
}

TEST_F(Extraction, ExistingFileLongerThanTheEntryHoldsExactlyTheEntry) {
  testing_support::WriteFile(work / "X.BIN", Pattern(100'000));
  Extract(ArchiveBuilder().Plain("X.BIN", ToBytes("short")).Build());
  EXPECT_EQ(ReadFile(work / "X.BIN"), ToBytes("short"));
}

TEST_F(Extraction, CreatesMissingDirectoryLevelsAndKeepsExistingOnes) {
  std::filesystem::create_directory(work / "ART");
  testing_support::WriteFile(work / "ART/KEEP.TXT", ToBytes("keep"));
  const auto result = Extract(ArchiveBuilder()
                                  .Directory("ART\\CUTS")
                                  .Plain("A.BIN", ToBytes("a"))
                                  .Directory(".")
                                  .Plain("ROOT.BIN", ToBytes("r"))
                                  .Directory("X\\.\\Y")
                                  .Plain("A..B", ToBytes("dots"))
                                  .Build());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Tree(), (std::vector<std::string>{"ART/", "ART/CUTS/", "ART/CUTS/A.BIN", "ART/KEEP.TXT",
                                              "ROOT.BIN", "X/", "X/Y/", "X/Y/A..B"}));
  EXPECT_EQ(ReadFile(work / "ART/KEEP.TXT"), ToBytes("keep"));
}

TEST_F(Extraction, PathEndingInABackslashMakesItsDirectoriesThenFails) {
  const auto result = Extract(ArchiveBuilder().Directory("ART\\CUTS").Plain("", {}).Build());
  EXPECT_EQ(result.output, "ART\\CUTS\\ \r\nError: " +
                               std::string(testing_support::kDirectoryOpenedAsFile) + "\r\n");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"ART/", "ART/CUTS/"}));
}

TEST_F(Extraction, RefusesPathsOutsideTheCurrentDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"..\\X.BIN", "Unsafe path: outside the current directory"},
      {"ART\\..\\..\\X.BIN", "Unsafe path: outside the current directory"},
      {"\\X.BIN", "Unsafe path: outside the current directory"},
      {"/X.BIN", "Unsafe path: outside the current directory"},
      {"D:X.BIN", "Unsafe path: outside the current directory"},
      {"A/../../X.BIN", "Unsafe path: outside the current directory"},
      {"A\\..", "Unsafe path: outside the current directory"},
      {std::string("A\0B", 3), "Unsafe path: it holds a zero byte"},
      {"", "Empty path: the entry names no file"},
  };
  for (const auto& [path, message] : cases) {
    const auto result = Extract(ArchiveBuilder().Plain(path, ToBytes("bad")).Build());
    EXPECT_EQ(result.output, path + " \r\nError: " + message + "\r\n") << path;
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Tree().empty()) << path;
  }
  EXPECT_EQ(testing_support::ListTree(dir.path()), (std::vector<std::string>{"a.dat", "work/"}));
}

TEST(ExtractionDiskFull, MarksThePiecesWrittenAndKeepsTheBytesTaken) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to set for a child process";
#else
  TempDir dir;
  const Bytes data = Pattern(200'000);
  testing_support::WriteFile(dir / "a.dat", ArchiveBuilder().Plain("BIG.BIN", data).Build());
  testing_support::ProcessOptions options;
  options.arguments = {"-ep", "a.dat"};
  options.directory = dir.path();
  options.inChild = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100'000, 100'000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto result = testing_support::RunTolvekProcess(options);
  EXPECT_EQ(result.output, Title() + "BIG.BIN \tplain file  .\r\nError: Disk full\r\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(ReadFile(dir / "BIG.BIN"), Bytes(data.begin(), data.begin() + 100'000));
#endif
}

}  // namespace

// Runs the built executable in a temporary directory and compares exact stdout bytes, exit
// status and the tree it leaves.
#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::ProcessOptions;
using testing_support::RunTolvekProcess;
using testing_support::TempDir;
using testing_support::Title;
using testing_support::ToBytes;

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(
        dir / "my archive.dat",
        ArchiveBuilder().Directory("ART").Plain("A.TXT", ToBytes("abc")).Build());
  }
  ProcessOptions Options(std::vector<std::string> arguments) const {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.directory = dir.path();
    return options;
  }
  TempDir dir;
  const std::string listing = "         3 . ART\\A.TXT\r\n";
};

TEST_F(EndToEnd, ListsWithExactBytesAndStatusZero) {
  const auto result = RunTolvekProcess(Options({"-l", "my archive.dat"}));
  EXPECT_EQ(result.output, Title() + listing);
  EXPECT_EQ(result.exitStatus, 0);
}

// The whole job on one archive of every kind of entry: list, extract by prefix, by suffix.
TEST_F(EndToEnd, ListsAndExtractsEveryKindOfEntry) {
  using testing_support::Bytes;
  const Bytes stream =
      testing_support::Concat({testing_support::StoredBlock(ToBytes("abc")),
                               testing_support::CompressedBlock({0xFF, 'd', 'e', 'f', 'g', 'h'})});
  testing_support::WriteFile(dir / "game.dat", ArchiveBuilder()
                                                   .Directory(".")
                                                   .Plain("README.TXT", ToBytes("read me"))
                                                   .Directory("ART\\ITEMS")
                                                   .Packed("BOX.FRM", 8, stream)
                                                   .Entry({"ODD.BIN", 0, 4, {}, std::nullopt})
                                                   .Directory("DATA")
                                                   .Plain("LIST.FRM", ToBytes("list"))
                                                   .Build());
  const auto listed = RunTolvekProcess(Options({"-l", "game.dat"}));
  EXPECT_EQ(listed.output, Title() +
                               "         7 . README.TXT\r\n"
                               "         8 # ART\\ITEMS\\BOX.FRM\r\n"
                               "         4 ? ART\\ITEMS\\ODD.BIN\r\n"
                               "         4 . DATA\\LIST.FRM\r\n");
  EXPECT_EQ(listed.exitStatus, 0);

  const std::filesystem::path prefixDir = dir / "prefix";
  std::filesystem::create_directory(prefixDir);
  auto prefix = Options({"-ep", "../game.dat", "art\\"});
  prefix.directory = prefixDir;
  const auto byPrefix = RunTolvekProcess(prefix);
  EXPECT_EQ(byPrefix.output, Title() +
                                 "ART\\ITEMS\\BOX.FRM \tpacked file  .#\r\n"
                                 "ART\\ITEMS\\ODD.BIN \r\n");
  EXPECT_EQ(byPrefix.exitStatus, 0);
  EXPECT_EQ(
      testing_support::ListTree(prefixDir),
      (std::vector<std::string>{"ART/", "ART/ITEMS/", "ART/ITEMS/BOX.FRM", "ART/ITEMS/ODD.BIN"}));
  EXPECT_EQ(testing_support::ReadFile(prefixDir / "ART/ITEMS/BOX.FRM"), ToBytes("abcdefgh"));
  EXPECT_EQ(testing_support::ReadFile(prefixDir / "ART/ITEMS/ODD.BIN"), Bytes());

  const std::filesystem::path suffixDir = dir / "suffix";
  std::filesystem::create_directory(suffixDir);
  auto suffix = Options({"-ES", "../game.dat", "frm"});
  suffix.directory = suffixDir;
  const auto bySuffix = RunTolvekProcess(suffix);
  EXPECT_EQ(bySuffix.output, Title() +
                                 "ART\\ITEMS\\BOX.FRM \tpacked file  .#\r\n"
                                 "DATA\\LIST.FRM \tplain file  .\r\n");
  EXPECT_EQ(testing_support::ListTree(suffixDir),
            (std::vector<std::string>{"ART/", "ART/ITEMS/", "ART/ITEMS/BOX.FRM", "DATA/",
                                      "DATA/LIST.FRM"}));
  EXPECT_EQ(testing_support::ReadFile(suffixDir / "DATA/LIST.FRM"), ToBytes("list"));
}

TEST_F(EndToEnd, RefusedPathEndsTheRunBeforeAnythingIsCreated) {
  testing_support::WriteFile(dir / "evil.dat", ArchiveBuilder()
                                                   .Plain("OK.TXT", ToBytes("ok"))
                                                   .Directory("..")
                                                   .Plain("ESCAPE.TXT", ToBytes("no"))
                                                   .Build());
  const std::filesystem::path work = dir / "work";
  std::filesystem::create_directory(work);
  auto options = Options({"-ep", "../evil.dat"});
  options.directory = work;
  const auto result = RunTolvekProcess(options);
  EXPECT_EQ(result.output, Title() +
                               "OK.TXT \tplain file  .\r\n..\\ESCAPE.TXT \r\n"
                               "Error: Unsafe path: outside the current directory\r\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(testing_support::ListTree(work), std::vector<std::string>{"OK.TXT"});
  EXPECT_FALSE(std::filesystem::exists(dir / "ESCAPE.TXT"));
}

TEST_F(EndToEnd, EmptyArgumentsAreDropped) {
  const auto result = RunTolvekProcess(Options({"-l", "", "my archive.dat"}));
  EXPECT_EQ(result.output, Title() + listing);
}

TEST_F(EndToEnd, UsageAndBadCommandWord) {
  const auto usage = RunTolvekProcess(Options({"-l"}));
  EXPECT_EQ(usage.exitStatus, 0);
  EXPECT_EQ(usage.output.substr(0, Title().size() + 2), Title() + "\r\n");
  EXPECT_EQ(std::count(usage.output.begin(), usage.output.end(), '\n'), 18);

  const auto bad = RunTolvekProcess(Options({"-x", "missing.dat"}));
  EXPECT_EQ(bad.output, Title());
  EXPECT_EQ(bad.exitStatus, 1);
}

TEST_F(EndToEnd, FailuresEndWithTheErrorLineAndStatusOne) {
  testing_support::WriteFile(dir / "short.dat", {0, 0, 0});
  const std::pair<std::string, std::string> cases[] = {
      {"missing.dat", "File not found"},
      {"nodir/missing.dat", "Invalid filename"},
      {"short.dat", "Read beyond end of file"},
  };
  for (const auto& [archive, message] : cases) {
    const auto result = RunTolvekProcess(Options({"-l", archive}));
    EXPECT_EQ(result.output, Title() + "\r\nError: " + message + "\r\n") << archive;
    EXPECT_EQ(result.exitStatus, 1) << archive;
  }
}

TEST_F(EndToEnd, UnusableStandardOutputExitsOne) {
  auto closed = Options({"-l", "my archive.dat"});
  closed.stdoutClosed = true;
  EXPECT_EQ(RunTolvekProcess(closed).exitStatus, 1);

  auto full = Options({"-l", "my archive.dat"});
  full.stdoutToDevFull = true;
  EXPECT_EQ(RunTolvekProcess(full).exitStatus, 1);

  auto fullUsage = Options({});
  fullUsage.stdoutToDevFull = true;
  EXPECT_EQ(RunTolvekProcess(fullUsage).exitStatus, 1);
}

TEST_F(EndToEnd, TerminalGetsTheSameBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no pseudo-terminal";
#endif
  auto options = Options({"-l", "my archive.dat"});
  options.stdoutPseudoTerminal = true;
  const auto result = RunTolvekProcess(options);
  EXPECT_EQ(result.output, Title() + listing);
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace

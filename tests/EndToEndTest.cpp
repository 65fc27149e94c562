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

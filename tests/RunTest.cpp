/*
 * Runs whole command lines in a temporary directory and compares the complete output and exit
 * status, from the argument count through the command word to opening the archive. Each test gets
 * a new fixture with a one-entry archive, so changes to files or permissions do not carry over.
 * The command word parser is also called directly.
 */
#include "Run.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::RunInProcess;
using testing_support::TempDir;
using testing_support::Title;

// Compared character by character right after the title, which already ends its line, so the
// leading "\r\n" yields a blank line.
const std::string kUsage =
    "\r\n"
    "Usage:  TOLVEK <cmd> <dat_file_name> [name_part]\r\n"
    "Commands:\r\n"
    "    -l   list files in DAT\r\n"
    "    -ep  extract files which names begin with name_part (Prefix)\r\n"
    "    -es  extract files which names end with name_part   (Suffix)\r\n"
    "If no name_part specified in -E commands all the files will be extracted.\r\n"
    "\r\n"
    "Examples:\r\n"
    "Tolvek -ep master.dat art\\cuts\r\n"
    "    extract all the files beginning with ART\\CUTS\r\n"
    "Tolvek -es master.dat frm\r\n"
    "    extract all the files ending with FRM\r\n"
    "\r\n"
    "Note:\r\n"
    "    \".\" in output means that the file or block of file is stored as is,\r\n"
    "    \"#\" - block of the file is compressed with LZSS.\r\n";

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(
        dir / "a.dat", ArchiveBuilder().Plain("A.TXT", testing_support::ToBytes("hi")).Build());
  }
  TempDir dir;
  // The two bytes of "hi" give the size, right-aligned to ten columns.
  const std::string listing = "         2 . A.TXT\r\n";
};

TEST_F(RunTest, TitleIsOneLineNamingTheToolAndItsVersion) {
  const std::string title = Title();
  EXPECT_NE(title.find("Tolvek"), std::string::npos);
  EXPECT_NE(title.find("v1.2"), std::string::npos);
  // The first line break found must be the last two characters, which rules out a second line.
  EXPECT_EQ(title.find("\r\n"), title.size() - 2);
}

TEST_F(RunTest, FewerThanTwoArgumentsShowTheUsageText) {
  // The count is judged before the word: "whatever" alone gets the usage text and status 0.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-l"}, {"whatever"}}) {
    const auto result = RunInProcess(arguments, dir.path());
    EXPECT_EQ(result.output, Title() + kUsage);
    EXPECT_EQ(result.status, 0);
  }
  // Lines 5 and 6 are 64 characters each, so "(Prefix)" and "(Suffix)" stand in one column.
  EXPECT_EQ(kUsage.find("(Suffix)") - kUsage.find("(Prefix)"), 64u + 2u);
}

TEST_F(RunTest, CommandWordsFoldOnlyLettersAndCompareWhole) {
  for (const char* word : {"-l", "-L", "-ep", "-Ep", "-eS", "-ES"}) {
    EXPECT_TRUE(tolvek::RunModeForCommandWord(word)) << word;
  }
  EXPECT_EQ(tolvek::RunModeForCommandWord("-l"), tolvek::RunMode::List);
  EXPECT_EQ(tolvek::RunModeForCommandWord("-eP"), tolvek::RunMode::Prefix);
  EXPECT_EQ(tolvek::RunModeForCommandWord("-es"), tolvek::RunMode::Suffix);
  // "-\xCC" guards the folding: masking 0xCC with 0x5F would give 0x4C, the letter L.
  for (const char* word : {"-lx", "-e", "l", "ep", "-eps", "--l", "", "-\xCC", " -l"}) {
    EXPECT_FALSE(tolvek::RunModeForCommandWord(word)) << word;
  }
}

TEST_F(RunTest, UnrecognisedCommandWordEndsSilentlyWithoutOpeningTheArchive) {
  // The archive does not exist, so trying to open it would add an error line after the title.
  const auto result = RunInProcess({"-list", "missing.dat"}, dir.path());
  EXPECT_EQ(result.output, Title());
  EXPECT_EQ(result.status, 1);
}

TEST_F(RunTest, ExtraArgumentsChangeNothingInListMode) {
  EXPECT_EQ(RunInProcess({"-l", "a.dat"}, dir.path()).output, Title() + listing);
  // "ZZZ" does not occur in A.TXT, so using it as a filter would lose the entry.
  EXPECT_EQ(RunInProcess({"-L", "a.dat", "ZZZ", "more", "args"}, dir.path()).output,
            Title() + listing);
}

TEST_F(RunTest, OpenFailuresGiveTheirErrorLine) {
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string archive;
    std::string message;
  };
  const Case cases[] = {
      {"missing.dat", "File not found"},
      {"nodir/missing.dat", "Invalid filename"},
      {"folder", std::string(testing_support::kDirectoryOpenedAsFile)},
  };
  // Titles come before the error line, so output has already begun when opening fails.
  for (const Case& c : cases) {
    const auto result = RunInProcess({"-l", c.archive}, dir.path());
    EXPECT_EQ(result.output, Title() + "\r\nError: " + c.message + "\r\n") << c.archive;
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(RunTest, ReadOnlyArchiveIsListed) {
  // Replaces all permissions, so for an ordinary user an open that also asked for write access
  // would fail.
  std::filesystem::permissions(dir / "a.dat", std::filesystem::perms::owner_read);
  EXPECT_EQ(RunInProcess({"-l", "a.dat"}, dir.path()).output, Title() + listing);
}

}  // namespace

/*
 * Checks which archive entries a name part picks and what extraction then prints and writes. The
 * first test calls MatchesNamePart on its own; the others go through a fixture that writes
 * generated archive bytes to a.dat and runs the tool in a work directory beside it. Since the
 * archive lies outside that directory, a listing of it shows just what the runs created.
 */
#include "Selection.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::Title;
using testing_support::ToBytes;
using tolvek::RunMode;

struct MatchCase {
  std::string path;
  std::string namePart;
  RunMode mode;
  bool matches;
};

// A match is a plain comparison at one end of the path, blind to directory borders: "art\cuts" is
// a prefix of ART\CUTSCENE.BIN too. Folding stops at A to Z, so 0xC4 and 0xE4, which also differ
// by 0x20, stay different.
TEST(MatchesNamePart, ComparesCharactersFoldingOnlyAToZ) {
  const std::string long255(255, 'q');
  const MatchCase cases[] = {
      {"ANY\\PATH", "", RunMode::Prefix, true},
      {"", "", RunMode::Suffix, true},
      {"ART\\CUTS\\A.BIN", "art\\cuts", RunMode::Prefix, true},
      {"ART\\CUTS\\SUB\\B.BIN", "art\\cuts", RunMode::Prefix, true},
      {"ART\\CUTSCENE.BIN", "art\\cuts", RunMode::Prefix, true},
      {"DATA\\ART\\CUTS\\D.BIN", "art\\cuts", RunMode::Prefix, false},
      {"ART\\ITEMS\\BOX.FRM", "frm", RunMode::Suffix, true},
      {"ART\\ITEMS\\BOXFRM", "frm", RunMode::Suffix, true},
      {"ART\\ITEMS\\BOX.FRM.BAK", "frm", RunMode::Suffix, false},
      {"AB", "abc", RunMode::Prefix, false},
      {"BC", "abc", RunMode::Suffix, false},
      {"MiXeD\\Case.Txt", "mixed\\CASE.TXT", RunMode::Prefix, true},
      {"MiXeD\\Case.Txt", "mixed\\CASE.TXT", RunMode::Suffix, true},
      {"ART\\CUTS\\A.BIN", "art/cuts", RunMode::Prefix, false},
      {"\xC4.BIN", "\xE4.bin", RunMode::Prefix, false},
      {"\xE4.BIN", "\xE4.bin", RunMode::Prefix, true},
      {"[A]", "{a}", RunMode::Prefix, false},  // [ and { differ by the case bit but are no letters
      {"@", "`", RunMode::Prefix, false},
      {"A.BIN", " a.bin", RunMode::Suffix, false},
      {"A.BIN ", "a.bin ", RunMode::Suffix, true},
      {long255, std::string(254, 'Q') + "q", RunMode::Suffix, true},
      {long255, "Q" + long255.substr(1), RunMode::Prefix, true},
      {long255.substr(1), long255, RunMode::Prefix, false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(tolvek::MatchesNamePart(c.path, c.namePart, c.mode), c.matches)
        << c.path << " / " << c.namePart << " / " << static_cast<int>(c.mode);
  }
}

class Selection : public testing::Test {
 protected:
  // Overwrites a.dat on each call, while files in the work directory stay from one call to the
  // next.
  testing_support::RunResult Run(const Bytes& archive, const std::vector<std::string>& arguments) {
    testing_support::WriteFile(dir / "a.dat", archive);
    auto result = testing_support::RunInProcess(arguments, work);
    // A fatal assertion needs a function returning void, so this one is EXPECT. A missing title is
    // recorded as a failure, and erase copes with a text shorter than the title.
    EXPECT_EQ(result.output.substr(0, Title().size()), Title());
    result.output.erase(0, Title().size());
    return result;
  }
  TempDir dir;
  // Members are initialised in declaration order, so dir has to stay above this one.
  std::filesystem::path work = [this] {
    std::filesystem::create_directory(dir / "work");
    return dir / "work";
  }();
  // DATA\ART.FRM has ART in its file name only: the prefix "art\cuts" passes it by, the suffix
  // "FRM" takes it.
  const Bytes archive = ArchiveBuilder()
                            .Directory("ART\\CUTS")
                            .Plain("INTRO.MVE", ToBytes("intro"))
                            .Directory("ART")
                            .Plain("CUTSCENE.FRM", ToBytes("scene"))
                            .Directory("DATA")
                            .Plain("ART.FRM", ToBytes("data"))
                            .Build();
};

TEST_F(Selection, ExtractsTheMatchingEntriesInArchiveOrder) {
  auto result = Run(archive, {"-ep", "../a.dat", "art\\cuts"});
  EXPECT_EQ(result.output,
            "ART\\CUTS\\INTRO.MVE \tplain file  .\r\n"
            "ART\\CUTSCENE.FRM \tplain file  .\r\n");
  EXPECT_EQ(ReadFile(work / "ART/CUTS/INTRO.MVE"), ToBytes("intro"));
  EXPECT_EQ(ReadFile(work / "ART/CUTSCENE.FRM"), ToBytes("scene"));

  result = Run(archive, {"-es", "../a.dat", "FRM"});
  EXPECT_EQ(result.output,
            "ART\\CUTSCENE.FRM \tplain file  .\r\n"
            "DATA\\ART.FRM \tplain file  .\r\n");
}

TEST_F(Selection, WithoutANamePartEveryEntryIsExtracted) {
  for (const char* command : {"-ep", "-es"}) {
    // Without a fresh directory the -es pass could succeed on files left by -ep.
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    const auto result = Run(archive, {command, "../a.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(testing_support::ListTree(work),
              (std::vector<std::string>{"ART/", "ART/CUTS/", "ART/CUTS/INTRO.MVE",
                                        "ART/CUTSCENE.FRM", "DATA/", "DATA/ART.FRM"}));
  }
}

TEST_F(Selection, NamePartMatchingNothingPrintsAndCreatesNothing) {
  const auto result = Run(archive, {"-ep", "../a.dat", "nothing"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(testing_support::ListTree(work).empty());
}

// The longer text comes first so that a file opened without truncation would show: it would read
// "second longer".
TEST_F(Selection, LaterEntryWithTheSamePathReplacesTheEarlier) {
  const Bytes twice = ArchiveBuilder()
                          .Plain("SAME.TXT", ToBytes("first, longer"))
                          .Plain("SAME.TXT", ToBytes("second"))
                          .Build();
  const auto result = Run(twice, {"-ep", "../a.dat"});
  EXPECT_EQ(result.output, "SAME.TXT \tplain file  .\r\nSAME.TXT \tplain file  .\r\n");
  EXPECT_EQ(ReadFile(work / "SAME.TXT"), ToBytes("second"));
}

// B.BIN takes bytes 0 to 7 of the archive and C.BIN bytes 4 and 5, so no extraction ends at the
// next index record and the walk has to return there by itself.
TEST_F(Selection, WalkResumesRightAfterTheRecordWhateverTheExtractionRead) {
  // All entries share one data region; each extraction leaves the archive elsewhere.
  const Bytes shared = ArchiveBuilder()
                           .Entry({"A.BIN", 32, 4, ToBytes("abcdefgh"), std::nullopt})
                           .Entry({"B.BIN", 32, 8, {}, 0})  // reads the index itself
                           .Entry({"C.BIN", 32, 2, {}, 4})
                           .Build();
  const auto result = Run(shared, {"-ep", "../a.dat"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(testing_support::ListTree(work), (std::vector<std::string>{"A.BIN", "B.BIN", "C.BIN"}));
  EXPECT_EQ(ReadFile(work / "B.BIN"), Bytes(shared.begin(), shared.begin() + 8));
  EXPECT_EQ(ReadFile(work / "C.BIN"), Bytes(shared.begin() + 4, shared.begin() + 6));
}

TEST_F(Selection, NegativeOffsetFailsBeforeAnythingIsPrintedForTheEntry) {
  const Bytes bad =
      ArchiveBuilder().Plain("OK.BIN", ToBytes("ok")).Entry({"BAD.BIN", 32, 2, {}, -16}).Build();
  const auto result = Run(bad, {"-ep", "../a.dat"});
  EXPECT_EQ(result.output, "OK.BIN \tplain file  .\r\n\r\nError: " +
                               std::string(testing_support::kNegativeSeek) + "\r\n");
  EXPECT_EQ(testing_support::ListTree(work), std::vector<std::string>{"OK.BIN"});
}

// Moving past the end is no error, reading there is: the entry of length 0 ends normally, and the
// one of length 3 fails after its name and kind are printed.
TEST_F(Selection, OffsetPastTheEndFindsNoData) {
  const Bytes past = ArchiveBuilder()
                         .Entry({"EMPTY.BIN", 32, 0, {}, 1'000'000})
                         .Entry({"P.BIN", 32, 3, {}, 1'000'000})
                         .Build();
  const auto result = Run(past, {"-ep", "../a.dat"});
  EXPECT_EQ(
      result.output,
      "EMPTY.BIN \tplain file  \r\nP.BIN \tplain file  \r\nError: Read beyond end of file\r\n");
}

TEST_F(Selection, NamePartKeepsItsFirst255Characters) {
  // 250 + 1 + 4 = 255 characters. The entry's full path has 259, and the expected output shows it
  // cut to these 255.
  const std::string path = std::string(250, 'D') + "\\ABCD";
  const Bytes deep =
      ArchiveBuilder().Directory(std::string(250, 'D')).Plain("ABCDEFGH", {}).Build();
  // The 256th character of the argument is dropped, so it does not stop the match.
  auto result = Run(deep, {"-ep", "../a.dat", path + "X"});
  EXPECT_EQ(result.output, path + " \tplain file  \r\n");
  // Now the X is the 255th character, so it still counts, and it differs from the D in that place.
  result = Run(deep, {"-ep", "../a.dat", path.substr(0, 254) + "X"});
  EXPECT_EQ(result.output, "");
}

}  // namespace

/*
 * Checks how the archive index is read and printed by the "-l" listing. A test lays out archive
 * bytes with ArchiveBuilder or joins them by hand, then passes them to List, which runs the tool
 * in process and hands back the output after the title. Expected output is put together from Line
 * and kReadBeyond, so line ends are compared too. The last test calls ComposeEntryPath directly.
 */
#include "WalkIndex.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::BigEndian32;
using testing_support::Bytes;
using testing_support::Concat;
using testing_support::TestEntry;

// Lists the archive and returns what followed the title line.
testing_support::RunResult List(const Bytes& archive) {
  // The archive name is relative because RunInProcess makes dir the current directory. A wrong
  // title is reported without ending the test; substr and erase both accept output shorter than
  // the title.
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "a.dat", archive);
  auto result = testing_support::RunInProcess({"-l", "a.dat"}, dir.path());
  const std::string title = testing_support::Title();
  EXPECT_EQ(result.output.substr(0, title.size()), title);
  result.output.erase(0, title.size());
  return result;
}

std::string Line(std::string_view path) {
  // The size is right-aligned in ten columns, hence nine spaces before the 0.
  return "         0 . " + std::string(path) + "\r\n";
}

TestEntry Empty(std::string name) {
  return TestEntry{std::move(name), 32, 0, {}, std::nullopt};
}

const std::string kReadBeyond = "\r\nError: Read beyond end of file\r\n";

TEST(WalkIndex, CountsOfZeroOrLessMeanNone) {
  EXPECT_EQ(List(Concat({BigEndian32(0), Bytes(12, 0)})).output, "");
  // With a negative directory count the names and blocks after the header are never read.
  const Bytes negative =
      ArchiveBuilder().Directory("A").Entry(Empty("X")).DirectoryCount(-1).Build();
  EXPECT_EQ(List(negative).output, "");
  // INT32_MIN is stored as 80 00 00 00, which an unsigned reading would take for over two billion
  // directories.
  const Bytes topBit =
      ArchiveBuilder().Directory("A").Entry(Empty("X")).DirectoryCount(INT32_MIN).Build();
  EXPECT_EQ(List(topBit).output, "");

  // An entry count of zero or less: the block is its four words, the next follows at once.
  const Bytes blocks = ArchiveBuilder()
                           .Directory("A")
                           .EntryCount(0)
                           .Directory("B")
                           .EntryCount(-5)
                           .Directory("C")
                           .Entry(Empty("X"))
                           .Build();
  EXPECT_EQ(List(blocks).output, Line("C\\X"));
}

TEST(WalkIndex, ComposesPathsFromDirectoryAndEntryNames) {
  // 250 bytes and the backslash leave 4 of the 255 a path may have, so "0123456789" is cut to
  // "0123".
  const std::string dir250(250, 'D');
  const Bytes archive = ArchiveBuilder()
                            .Directory(".")
                            .Entry(Empty("ROOT.TXT"))
                            .Entry(Empty(""))
                            .Directory("..")
                            .Entry(Empty("A"))
                            .Directory(".\\")
                            .Entry(Empty("B"))
                            .Directory("")
                            .Entry(Empty("C"))
                            .Directory("END\\")
                            .Entry(Empty("D"))
                            .Directory(dir250)
                            .Entry(Empty("0123456789"))
                            .Directory("BYTES")
                            .Entry(Empty(std::string("\0\x80\xFF", 3)))
                            .Directory("E")
                            .Entry(Empty(""))
                            .Build();
  // Only a directory named exactly "." is left out of the path; "..", ".\" and the empty name are
  // joined with a backslash, even where that doubles it. The explicit length 9 keeps the NUL byte
  // from ending the expected string.
  EXPECT_EQ(List(archive).output, Line("ROOT.TXT") + Line("") + Line("..\\A") + Line(".\\\\B") +
                                      Line("\\C") + Line("END\\\\D") + Line(dir250 + "\\0123") +
                                      Line(std::string("BYTES\\\0\x80\xFF", 9)) + Line("E\\"));
  EXPECT_EQ((dir250 + "\\0123").size(), 255u);
}

TEST(WalkIndex, EveryBlockIsJoinedWithItsOwnNameBeyondAHundredDirectories) {
  ArchiveBuilder builder;
  std::string expected;
  // Names stand together ahead of the blocks and are matched by position; the number in each name
  // would show a mismatch.
  for (int k = 0; k < 150; ++k) {
    builder.Directory("D" + std::to_string(k)).Entry(Empty("F"));
    expected += Line("D" + std::to_string(k) + "\\F");
  }
  EXPECT_EQ(List(builder.Build()).output, expected);
}

TEST(WalkIndex, TruncationHandlesWholeRecordsThenFails) {
  const Bytes archive =
      ArchiveBuilder().Directory("DIR").Entry(Empty("ONE")).Entry(Empty("TWO")).Build();
  // Offsets: header 16, name "DIR" 4 bytes, block words 16, then records of 20 bytes each.
  const std::size_t firstRecordEnd = 16 + 4 + 16 + 20;
  struct Cut {
    std::size_t length;
    std::string output;
  };
  // The first record ends at 16 + 4 + 16 + 20 = 56 and the whole archive at 76. The cuts at 56 and
  // 66 expect ONE to be printed already: damage further on does not hold back a complete record.
  const Cut cuts[] = {
      {0, kReadBeyond},
      {15, kReadBeyond},                  // inside the header
      {17, kReadBeyond},                  // inside a directory name
      {16 + 4 + 3, kReadBeyond},          // inside the block words
      {16 + 4 + 16 + 2, kReadBeyond},     // inside an entry name
      {firstRecordEnd - 1, kReadBeyond},  // inside record word 5
      {firstRecordEnd, Line("DIR\\ONE") + kReadBeyond},
      {firstRecordEnd + 10, Line("DIR\\ONE") + kReadBeyond},
  };
  for (const Cut& cut : cuts) {
    const auto result = List(Bytes(archive.begin(), archive.begin() + cut.length));
    EXPECT_EQ(result.output, cut.output) << cut.length;
    EXPECT_EQ(result.status, 1) << cut.length;
  }
  EXPECT_EQ(List(archive).status, 0);
}

TEST(WalkIndex, HugeDirectoryCountInAShortFileFailsWithoutAllocatingForIt) {
  // One whole name, then a length byte promising two bytes that are not there: 19 bytes in all
  // against a positive count.
  const Bytes archive = Concat({BigEndian32(2'000'000'000), Bytes(12, 0), {1, 'A'}, {2}});
  const auto result = List(archive);
  EXPECT_EQ(result.output, kReadBeyond);
  EXPECT_EQ(result.status, 1);
}

TEST(ComposeEntryPath, CutsOnlyTheJoinedPath) {
  // A "." directory adds nothing, so a 255-byte name stays whole. With "A" the prefix takes 2
  // bytes and leaves 253 for the name.
  EXPECT_EQ(tolvek::ComposeEntryPath(".", std::string(255, 'x')), std::string(255, 'x'));
  EXPECT_EQ(tolvek::ComposeEntryPath("A", std::string(255, 'x')), "A\\" + std::string(253, 'x'));
}

}  // namespace

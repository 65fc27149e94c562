/*
 * Pins the listing's exact text at two levels: the helpers that format the size column and the
 * attribute mark are called directly, then a whole -l run over a built archive is compared byte
 * for byte. The run joins both pieces with the path, so a change in either helper also shows
 * there.
 */
#include "Listing.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::TestEntry;

TEST(FormatSizeColumn, RightAlignsInTenColumnsAndNeverCuts) {
  // The width is a minimum: 999'999'999 has nine digits and gets one space, -999'999'999 fills the
  // ten columns, and -1'000'000'000 takes eleven.
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, "         0"},
      {517, "       517"},
      {-1, "        -1"},
      {999'999'999, " 999999999"},
      {1'000'000'000, "1000000000"},
      {INT32_MAX, "2147483647"},
      {-999'999'999, "-999999999"},
      {-1'000'000'000, "-1000000000"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(tolvek::FormatSizeColumn(value), text) << value;
  }
}

TEST(ListEntry, ListsTheExampleArchiveByteForByte) {
  // Sizes are only declared, with no contents behind them, so INT32_MAX and negative values can be
  // listed cheaply.
  auto entry = [](std::string name, std::int32_t attributes, std::int32_t size) {
    return TestEntry{std::move(name), attributes, size, {}, 0};
  };
  const Bytes archive = ArchiveBuilder()
                            .Directory(".")
                            .Entry(entry("NOTES.TXT", 32, 517))
                            .Directory("DOCS\\MANUAL")
                            .Entry(entry("PAGE1.TXT", 64, 65536))
                            .Directory("SOUND")
                            .Entry(entry("EMPTY.RAW", 0, 0))
                            .Directory("DATA")
                            .Entry(entry("NEG.BIN", 32, -1))
                            .Entry(entry("HUGE.BIN", 32, INT32_MAX))
                            .Entry(entry("ODD.BIN", 64, INT32_MIN))
                            .Build();
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "a.dat", archive);
  const auto result = testing_support::RunInProcess({"-l", "a.dat"}, dir.path());
  EXPECT_EQ(result.status, 0);
  // The "." directory adds no prefix. INT32_MIN's eleven characters push its mark one column
  // right.
  EXPECT_EQ(result.output, testing_support::Title() +
                               "       517 . NOTES.TXT\r\n"
                               "     65536 # DOCS\\MANUAL\\PAGE1.TXT\r\n"
                               "         0 ? SOUND\\EMPTY.RAW\r\n"
                               "        -1 . DATA\\NEG.BIN\r\n"
                               "2147483647 . DATA\\HUGE.BIN\r\n"
                               "-2147483648 # DATA\\ODD.BIN\r\n");
  // Listing must create no files.
  EXPECT_EQ(testing_support::ListTree(dir.path()), std::vector<std::string>{"a.dat"});
}

TEST(ListEntry, MarksEveryOtherAttributeValueWithAQuestionMark) {
  // The whole value has to match: 0x21 contains 32, and 0x60 contains both 32 and 64, yet neither
  // gets their marks.
  for (const std::int32_t attributes : {0x60, 0x21, 0, -1, 0x40 | 0x20}) {
    EXPECT_EQ(tolvek::KindMark(attributes), "? ") << attributes;
  }
  EXPECT_EQ(tolvek::KindMark(32), ". ");
  EXPECT_EQ(tolvek::KindMark(64), "# ");
}

}  // namespace

#include "ArchiveFile.h"

#include <gtest/gtest.h>

#include "IndexReaders.h"
#include "IoError.h"
#include "TestFiles.h"

namespace {

using testing_support::Bytes;

// No period short enough to hide a read from the wrong place.
Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  }
  return bytes;
}

int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const tolvek::IoError& error) {
    return error.code;
  }
  return -1;
}

// Every read buffer size must give the same bytes and positions: none, smaller than the reads,
// and the default.
class ArchiveFileTest : public testing::TestWithParam<std::size_t> {
 protected:
  testing_support::TempDir dir;
  std::string path = (dir / "a.dat").string();
};

TEST_P(ArchiveFileTest, ReadsSeeksAndPositionsStayExact) {
  const Bytes content = Counting(200'000);
  testing_support::WriteFile(path, content);
  tolvek::ArchiveFile archive(path, GetParam());

  std::uint8_t small[5];
  archive.ReadExact(small, 5);
  EXPECT_EQ(Bytes(small, small + 5), Bytes(content.begin(), content.begin() + 5));
  EXPECT_EQ(archive.Position(), 5);

  Bytes big(100'000);
  EXPECT_EQ(archive.ReadUpTo(big.data(), 100'000), 100'000);
  EXPECT_EQ(big, Bytes(content.begin() + 5, content.begin() + 100'005));
  EXPECT_EQ(archive.Position(), 100'005);

  archive.SeekTo(3);
  archive.ReadExact(small, 2);
  EXPECT_EQ(small[0], content[3]);
  EXPECT_EQ(archive.Position(), 5);

  archive.SeekTo(199'998);
  EXPECT_EQ(archive.ReadUpTo(big.data(), 10), 2);
  EXPECT_EQ(big[0], content[199'998]);
  EXPECT_EQ(archive.ReadUpTo(big.data(), 10), 0);
  EXPECT_EQ(archive.Position(), 200'000);

  archive.SeekTo(300'000);  // past the end is no error; reads find nothing
  EXPECT_EQ(archive.ReadUpTo(big.data(), 10), 0);
  archive.Close();
}

// Extraction goes back and forth between the index and entry data; every trip must read the
// bytes of the position it lands on, whichever window serves them.
TEST_P(ArchiveFileTest, BackAndForthBetweenTwoPlacesReadsTheRightBytes) {
  const Bytes content = Counting(500'000);
  testing_support::WriteFile(path, content);
  tolvek::ArchiveFile archive(path, GetParam());
  std::int64_t index = 0;
  std::int64_t data = 150'000;
  Bytes piece(70'000);
  for (int trip = 0; trip < 6; ++trip) {
    archive.SeekTo(index);
    std::uint8_t field[20];
    archive.ReadExact(field, 20);
    EXPECT_EQ(Bytes(field, field + 20),
              Bytes(content.begin() + index, content.begin() + index + 20));
    index += 20 + trip * 20'000;  // walks past the first window after a few trips
    archive.SeekTo(data);
    const auto size = static_cast<std::int32_t>(trip % 2 == 0 ? 100 : 70'000);
    ASSERT_EQ(archive.ReadUpTo(piece.data(), size), size);
    EXPECT_EQ(Bytes(piece.begin(), piece.begin() + size),
              Bytes(content.begin() + data, content.begin() + data + size));
    EXPECT_EQ(archive.Position(), data + size);
    data += size;
  }
}

TEST_P(ArchiveFileTest, ReadExactPastTheEndIsReadBeyondEndOfFile) {
  testing_support::WriteFile(path, Counting(10));
  tolvek::ArchiveFile archive(path, GetParam());
  std::uint8_t buffer[16];
  archive.ReadExact(buffer, 0);
  archive.ReadExact(buffer, 8);
  EXPECT_EQ(CodeOf([&] { archive.ReadExact(buffer, 4); }), tolvek::kReadBeyondEndOfFile);
}

TEST_P(ArchiveFileTest, NegativeSeekIsRefused) {
  testing_support::WriteFile(path, Counting(10));
  tolvek::ArchiveFile archive(path, GetParam());
  EXPECT_NE(CodeOf([&] { archive.SeekTo(-1); }), -1);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, ArchiveFileTest,
                         testing::Values(0, 7, tolvek::ArchiveFile::kDefaultBufferSize));

TEST(ArchiveFile, OpenFailuresAreRecognisedByMeaning) {
  testing_support::TempDir dir;
  EXPECT_EQ(CodeOf([&] { tolvek::ArchiveFile((dir / "missing.dat").string()); }),
            tolvek::kFileNotFound);
  EXPECT_EQ(CodeOf([&] { tolvek::ArchiveFile((dir / "nodir/missing.dat").string()); }),
            tolvek::kInvalidFilename);
  testing_support::WriteFile(dir / "file", {});
  EXPECT_EQ(CodeOf([&] { tolvek::ArchiveFile((dir / "file/missing.dat").string()); }),
            tolvek::kInvalidFilename);
}

TEST(IndexReaders, ReadBigEndianNumbersAndShortNames) {
  testing_support::TempDir dir;
  const std::string path = (dir / "a.dat").string();
  testing_support::WriteFile(path, {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x80, 0, 0, 0,
                                    0x00, 0x03, 'a', 0x00, 0xE4, 0x02});
  tolvek::ArchiveFile archive(path);
  EXPECT_EQ(tolvek::ReadBigEndian32(archive), 256);
  EXPECT_EQ(tolvek::ReadBigEndian32(archive), -2);
  EXPECT_EQ(tolvek::ReadBigEndian32(archive), INT32_MIN);
  EXPECT_EQ(tolvek::ReadShortName(archive), "");
  EXPECT_EQ(tolvek::ReadShortName(archive), std::string("a\0\xE4", 3));
  EXPECT_EQ(CodeOf([&] { tolvek::ReadShortName(archive); }), tolvek::kReadBeyondEndOfFile);
}

}  // namespace

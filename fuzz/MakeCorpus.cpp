// Writes the seed corpora of the fuzz targets: small archives that reach every part of a run
// (plain and packed entries, stored and compressed blocks, counts of every sign, long and hostile
// paths, cut indexes) and command lines with quotes and separators. The checked-in corpus was
// made with it:
//
//   MakeFuzzCorpus fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::CompressedBlock;
using testing_support::Concat;
using testing_support::StoredBlock;
using testing_support::ToBytes;

// Taking the bytes by value leaves the caller's archive whole, so `mixed` can be cut twice below.
// The size must not exceed the length, because resize would then pad with zeros.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Pairs a file name with its contents. main() uses the name unchanged under each target's
// directory, so two equal names would land on one path.
std::vector<std::pair<std::string, Bytes>> Archives() {
  // 07 61 62 63 EE F4: three literals, then a reference back onto them: "abcabcabca".
  const Bytes abcRepeat = {0x07, 0x61, 0x62, 0x63, 0xEE, 0xF4};
  // Eight references of 18 bytes per group: 144 bytes for every 17, past 65,536 in 7,752 bytes.
  Bytes oversized;
  // A group is one flag byte and eight two-byte references, so the loop stops at exactly 7,752
  // bytes after 456 groups, and 456 * 144 = 65,664 decoded bytes is 128 past 65,536.
  while (oversized.size() < 7752) {
    oversized.push_back(0x00);
    for (int i = 0; i < 8; ++i) {
      // The low four bits of the second byte hold the length less 3: 0x0F copies 18 bytes, as the
      // 0xF4 in abcRepeat copies 7.
      oversized.insert(oversized.end(), {0x00, 0x0F});
    }
  }
  // The size 18 of BOX.FRM is what its blocks unpack to, 10 bytes from abcRepeat and 8 stored. The
  // attributes 0x60 of ODD.BIN equal neither 32 nor 64, so ListingModel.h expects the mark "? ".
  const Bytes mixed =
      ArchiveBuilder()
          .Directory(".")
          .Plain("README.TXT", ToBytes("Entries are plain or packed.\r\n"))
          .Directory("ART\\ITEMS")
          .Packed("BOX.FRM", 18,
                  Concat({CompressedBlock(abcRepeat), StoredBlock(ToBytes("12345678"))}))
          .Entry({"ODD.BIN", 0x60, 4, ToBytes("odd!"), std::nullopt})
          .Directory("DATA")
          .Packed("EMPTY.BIN", 0, {})
          .Build();

  // Several numbers here are exact. ABC.TXT is 80 03 with three stored bytes, then 00 06 with a
  // flag byte and five literals: 8 bytes. In long-paths.dat, 250 + 1 + 10 characters pass the
  // limit of 255, leaving "0123" of the first name; 252 + 1 leaves room for two, so "..cut" ends
  // as "..". The cut at 40 falls among the four numbers that open the first directory, as the
  // index's own four and the three directory names take 33 bytes.
  std::vector<std::pair<std::string, Bytes>> archives = {
      {"mixed-entries.dat", mixed},
      {"worked-packed-example.dat",
       ArchiveBuilder()
           .Packed("ABC.TXT", 8,
                   {0x80, 0x03, 0x61, 0x62, 0x63, 0x00, 0x06, 0xFF, 0x64, 0x65, 0x66, 0x67, 0x68})
           .Build()},
      {"empty-index.dat", ArchiveBuilder().Build()},
      {"negative-directory-count.dat",
       ArchiveBuilder().Plain("HIDDEN", ToBytes("x")).DirectoryCount(-1).Build()},
      {"zero-and-negative-entry-counts.dat", ArchiveBuilder()
                                                 .Directory("A")
                                                 .EntryCount(0)
                                                 .Directory("B")
                                                 .EntryCount(-1)
                                                 .Directory(".")
                                                 .Plain("LAST.TXT", ToBytes("last"))
                                                 .Build()},
      {"empty-block-headers.dat",
       ArchiveBuilder()
           .Packed("GAPS.BIN", 2,
                   Concat({Bytes{0x80, 0x00, 0x00, 0x00}, StoredBlock(ToBytes("ok"))}))
           .Build()},
      {"block-past-the-buffer.dat",
       ArchiveBuilder().Packed("HUGE.BIN", 70'000, CompressedBlock(oversized)).Build()},
      // Runs over these two fail at an entry after the first.
      {"plain-sizes.dat", ArchiveBuilder()
                              .Entry({"ZERO.BIN", 32, 0, {}, std::nullopt})
                              .Entry({"PAST.BIN", 32, 1000, ToBytes("short"), std::nullopt})
                              .Entry({"NEG.BIN", 32, -1, ToBytes("neg"), std::nullopt})
                              .Build()},
      {"offsets.dat", ArchiveBuilder()
                          .Entry({"HEADER.BIN", 32, 16, {}, 0})
                          .Entry({"BEYOND.BIN", 64, 4, {}, 0x7FFFFFF0})
                          .Entry({"NEGATIVE.BIN", 32, 4, {}, -5})
                          .Build()},
      {"long-paths.dat", ArchiveBuilder()
                             .Directory(std::string(250, 'D'))
                             .Plain("0123456789", ToBytes("cut"))
                             .Directory(std::string(252, 'E'))
                             .Plain("..cut", ToBytes("dots"))
                             .Build()},
      {"hostile-paths.dat", ArchiveBuilder()
                                .Plain("SAFE.TXT", ToBytes("safe"))
                                .Plain("..\\UP.TXT", ToBytes("up"))
                                .Directory("A/./..")
                                .Plain("X", ToBytes("x"))
                                .Directory("C:")
                                .Plain("X", ToBytes("x"))
                                .Build()},
      {"strange-names.dat", ArchiveBuilder()
                                .Directory("")
                                .Plain("ROOTED", ToBytes("r"))
                                .Directory("DIR\\")
                                .Plain("", ToBytes("e"))
                                .Directory("..")
                                .Plain(std::string("Z\0Z", 3), ToBytes("z"))
                                .Directory(".")
                                .Plain("", ToBytes("nameless"))
                                .Build()},
      {"same-path-twice.dat", ArchiveBuilder()
                                  .Plain("TWICE.TXT", ToBytes("first"))
                                  .Plain("twice.txt", ToBytes("second, longer"))
                                  .Plain("TWICE.TXT", ToBytes("third"))
                                  .Build()},
      {"cut-inside-index.dat", Cut(mixed, 40)},
      {"cut-inside-data.dat", Cut(mixed, mixed.size() - 5)},
  };

  // A reader must step through 101 directories without entries before it reaches the only file.
  ArchiveBuilder many;
  for (int k = 0; k < 101; ++k) {
    many.Directory("D" + std::to_string(k)).EntryCount(0);
  }
  many.Directory("LAST").Plain("F.TXT", ToBytes("hundred and second"));
  archives.emplace_back("more-than-a-hundred-directories.dat", many.Build());
  return archives;
}

// Codes 0x01 and 0x1f separate words, while 0x7f and 0xe4 belong to one. A hex escape takes in
// every hex digit after it, so mind the character that follows. As plain pointers these lines
// carry no length and cannot hold a byte 0.
const char* const kCommandLines[] = {
    "Tolvek -ep master.dat art\\cuts",
    "Tolvek.exe \"\" -l \"my archive.dat\"",
    "\"C:\\Program Files\\Tolvek.exe\" -es a\"b c\"d \"open",
    "\t Tolvek  \x01-l\x1f x\x7f\xe4 \"\"\"\" end",
    "a\"\"b \"\" \"\"x",
};

// The first seed of a target creates its directory; later calls find it there. A failure to create
// it throws, and main() does not catch that.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  testing_support::WriteFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeFuzzCorpus <corpus directory>\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  // Both targets take their whole input as an archive, so they share these seeds. Nothing is
  // deleted first: a renamed seed leaves its old file behind.
  for (const auto& [name, bytes] : Archives()) {
    for (const char* target : {"RunListFuzz", "RunExtractFuzz"}) {
      Write(root / target / name, bytes);
    }
  }
  int n = 0;
  // File names follow the position in the array, from line-1.txt on, so a line inserted in the
  // middle renumbers those after it.
  for (const char* line : kCommandLines) {
    Write(root / "SplitCommandLineFuzz" / ("line-" + std::to_string(++n) + ".txt"), ToBytes(line));
  }
  return 0;
}

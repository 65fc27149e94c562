/*
 * Computes how many bytes an index takes and then produces those bytes. The size is needed first,
 * because the packer puts the entries' data right behind the index before the index can be filled
 * in. Both functions walk the tree in the same order and must agree to the byte, or the index
 * would run into the data or leave a gap before it.
 */
#include "ArchiveIndex.h"

#include "ArchiveFormat.h"

namespace tolvek::pack {
namespace {

void PutBigEndian32(std::vector<std::uint8_t>& bytes, std::int64_t value) {
  // Keeps the low 32 bits, highest byte first: 258 becomes 0, 0, 1, 2.
  const auto word = static_cast<std::uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
}

void PutShortName(std::vector<std::uint8_t>& bytes, const std::string& name) {
  bytes.push_back(static_cast<std::uint8_t>(name.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
}

// A count and the three unused words, which the packer leaves 0.
void PutCountWords(std::vector<std::uint8_t>& bytes, std::size_t count) {
  PutBigEndian32(bytes, static_cast<std::int64_t>(count));
  for (int word = 0; word < 3; ++word) {
    PutBigEndian32(bytes, 0);
  }
}

}  // namespace

std::int64_t IndexSize(const SourceTree& tree) {
  std::int64_t size = kIndexHeaderSize;
  for (const SourceDirectory& directory : tree) {
    // The 1 is the length byte that PutShortName writes before the name.
    size += 1 + directory.name.size() + kDirectoryBlockHeaderSize;
    for (const SourceFile& file : directory.files) {
      size += kEntryRecordFixedSize + file.name.size();
    }
  }
  return size;
}

std::vector<std::uint8_t> EncodeIndex(const SourceTree& tree,
                                      std::span<const EntryPlacement> placements) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(IndexSize(tree)));
  PutCountWords(bytes, tree.size());
  for (const SourceDirectory& directory : tree) {
    PutShortName(bytes, directory.name);
  }
  // One iterator runs on across all directories and is not checked against the end, so placements
  // must hold an element for every file, in tree order.
  auto placement = placements.begin();
  for (const SourceDirectory& directory : tree) {
    PutCountWords(bytes, directory.files.size());
    for (const SourceFile& file : directory.files) {
      PutShortName(bytes, file.name);
      PutBigEndian32(bytes, placement->attributes);
      PutBigEndian32(bytes, placement->offset);
      PutBigEndian32(bytes, placement->size);
      PutBigEndian32(bytes, placement->storedSize);
      ++placement;
    }
  }
  return bytes;
}

}  // namespace tolvek::pack

// The archive's index as bytes: header, directory names, and per directory its block of entry
// records. Its size depends only on the names, so the entries' data can be laid out behind it
// before their stored sizes are known.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "SourceTree.h"

namespace tolvek::pack {

// Where an entry's data went and how, in the order of the tree's files.
struct EntryPlacement {
  std::int32_t attributes = 0;
  std::int32_t offset = 0;
  std::int32_t size = 0;        // bytes once extracted
  std::int32_t storedSize = 0;  // bytes the data take in the archive, record word 5
};

std::int64_t IndexSize(const SourceTree& tree);

// One placement per file, directory by directory. Names are those the scan checked, so none is
// longer than 255 bytes.
std::vector<std::uint8_t> EncodeIndex(const SourceTree& tree,
                                      std::span<const EntryPlacement> placements);

}  // namespace tolvek::pack

// The archive index and the single forward walk over it; the layout is drawn in ArchiveFormat.h.
// Nothing in the index is checked against anything else; a count of zero or less means none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveFormat.h"
#include "RunContext.h"

namespace tolvek {

struct EntryRecord {
  std::string name;
  std::int32_t attributes = 0;
  std::int32_t offset = 0;
  std::int32_t size = 0;
};

// Directory names in index order; the k-th name read belongs to the k-th directory block, and the
// blocks are handled in that same order. The table grows with the names actually read, so a huge
// count in a short file allocates nothing up front, and it keeps the names as the index does, a
// length byte before each, so it takes no more memory than the names took in the file.
class DirectoryTable {
 public:
  void Add(std::string_view name);
  std::size_t size() const { return count_; }
  // The next name in order, from a cursor that starts at 0.
  std::string_view Next(std::size_t& cursor) const;

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

// The entry's path: the entry name alone in the root directory, else the directory name, "\" and
// the entry name, cut to 255 bytes.
std::string ComposeEntryPath(std::string_view directoryName, std::string_view entryName);

// Reads the whole index and hands every entry, as its record is read, to the listing or to the
// selection, by the run's mode. A truncated index raises "Read beyond end of file" after the
// entries before the cut have been handled.
void WalkIndex(RunContext& run);

}  // namespace tolvek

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

// Directory names in index order; slot k names the directory block at position k. It grows with
// the names actually read, so a huge count in a short file allocates nothing up front.
using DirectoryTable = std::vector<std::string>;

// The entry's path: the entry name alone in the root directory, else the directory name, "\" and
// the entry name, cut to 255 bytes.
std::string ComposeEntryPath(std::string_view directoryName, std::string_view entryName);

// Reads the whole index and hands every entry, as its record is read, to the listing or to the
// selection, by the run's mode. A truncated index raises "Read beyond end of file" after the
// entries before the cut have been handled.
void WalkIndex(RunContext& run);

}  // namespace tolvek

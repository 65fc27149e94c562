// Writing a scanned tree as an archive: the data of every entry in index order behind room for
// the index, then the index itself, then the rename over the target.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveFormat.h"
#include "PackCommandLine.h"
#include "PackConsole.h"
#include "SourceTree.h"

namespace tolvek::pack {

// Knobs for tests; a user's run always takes the defaults.
struct PackSettings {
  std::int64_t archiveSizeLimit = kMaxArchiveSize;
};

struct PackTotals {
  std::int64_t entries = 0;
  std::int64_t bytesIn = 0;   // the files' sizes
  std::int64_t bytesOut = 0;  // the archive's size, index included
};

// Any failure leaves no archive behind and the target as it was.
PackTotals PackArchive(const SourceTree& tree, const std::string& archiveName,
                       const PackOptions& options, const PackSettings& settings,
                       PackConsole& console);

}  // namespace tolvek::pack

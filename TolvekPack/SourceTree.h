// The scan of a source tree: every regular file under the source directory, grouped by directory,
// with the names the archive will hold, in archive order. Only the tree is read here; the files'
// contents are read when they are packed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::pack {

struct SourceFile {
  std::string name;      // the entry name in the archive
  std::string hostPath;  // where the file is, for reading and for messages
  std::int64_t size = 0;
};

struct SourceDirectory {
  std::string name;  // "." for the top of the tree, else the levels joined with "\"
  std::vector<SourceFile> files;
};

// Directories in ascending byte order of their names, each with its files in ascending byte order
// of theirs; only directories that hold files.
using SourceTree = std::vector<SourceDirectory>;

struct ScanOptions {
  bool upper = false;       // fold a to z in every name
  std::string archiveName;  // a file that is this archive is not packed into itself
};

// Walks the tree under sourceDir without following links; links and files that are neither
// regular files nor directories are passed over with a note. Refused, with a failure naming the
// host path: a missing source directory, a directory that cannot be read, a name holding "\",
// ":" or a byte 0, an entry path (directory, "\" and name) longer than 255 bytes, a file too large
// for any archive, two names that fold to the same one, and any path that extraction would refuse.
SourceTree ScanSourceTree(const std::string& sourceDir, const ScanOptions& options,
                          const std::function<void(std::string_view)>& note);

}  // namespace tolvek::pack

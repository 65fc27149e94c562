/*
 * Compares the name part with one end of an entry's path and extracts a match in the middle of the
 * index walk.
 */
#include "Selection.h"

#include "ArchiveFormat.h"
#include "Extraction.h"

namespace tolvek {
namespace {

// Requires b to be at least as long as a.
bool EqualFolded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool MatchesNamePart(std::string_view path, std::string_view namePart, RunMode mode) {
  if (namePart.empty()) {
    return true;
  }
  if (path.size() < namePart.size()) {
    return false;
  }
  // For "NOTES.TXT" and "txt" the suffix starts at 9 - 3 = 6.
  const std::size_t start = mode == RunMode::Suffix ? path.size() - namePart.size() : 0;
  return EqualFolded(path.substr(start, namePart.size()), namePart);
}

void ExtractIfSelected(RunContext& run, const EntryRecord& record, const std::string& path) {
  if (!MatchesNamePart(path, run.namePart, run.mode)) {
    return;
  }
  // Index and entry data share one file position, so the walk's place must be put back.
  const std::int64_t saved = run.archive.Position();
  run.archive.SeekTo(record.offset);
  ExtractEntry(run, path, record.size, record.attributes);
  run.archive.SeekTo(saved);
}

}  // namespace tolvek

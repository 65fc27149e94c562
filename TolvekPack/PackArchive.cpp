/*
 * Lays out and writes a whole archive. The index can be sized from the names but not filled in
 * until every entry has been written, so the data go first, behind a gap of exactly the index's
 * size, and the index is written into that gap last. When anything raises before the commit,
 * unwinding destroys the output, which removes the temporary file.
 */
#include "PackArchive.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "ArchiveIndex.h"
#include "ArchiveOutput.h"
#include "EntryData.h"
#include "IoError.h"
#include "WalkIndex.h"

namespace tolvek::pack {

PackTotals PackArchive(const SourceTree& tree, const std::string& archiveName,
                       const PackOptions& options, const PackSettings& settings,
                       PackConsole& console) {
  const std::int64_t indexSize = IndexSize(tree);
  if (indexSize > settings.archiveSizeLimit) {
    RaiseFailure("Archive would pass " + std::to_string(settings.archiveSizeLimit) +
                 " bytes with its index alone");
  }
  // Renaming over a directory would fail only after all the work.
  std::error_code ignored;
  // The error code keeps the call from throwing; a name that does not exist yet simply gives
  // false.
  if (std::filesystem::is_directory(archiveName, ignored)) {
    RaiseFailure("Archive name is a directory: " + archiveName);
  }
  ArchiveOutput output(archiveName);
  EntryWriter writer(output, options.store, options.effort, settings.archiveSizeLimit);
  PackTotals totals;
  std::vector<EntryPlacement> placements;
  output.SeekTo(indexSize);
  for (const SourceDirectory& directory : tree) {
    for (const SourceFile& file : directory.files) {
      console.BeginEntry(ComposeEntryPath(directory.name, file.name));
      const WrittenEntry entry = writer.Write(file);
      console.EndEntry(entry.placement.attributes, entry.marks);
      // Collected in the same nested order in which EncodeIndex takes them back.
      placements.push_back(entry.placement);
      ++totals.entries;
      totals.bytesIn += file.size;
    }
  }
  // Must be read before seeking back to 0: here the position is the end of the last entry, or the
  // index's size when the tree is empty.
  totals.bytesOut = output.Position();
  const std::vector<std::uint8_t> index = EncodeIndex(tree, placements);
  output.SeekTo(0);
  output.Write(index.data(), index.size());
  output.Commit();
  return totals;
}

}  // namespace tolvek::pack

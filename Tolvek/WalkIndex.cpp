#include "WalkIndex.h"

#include "IndexReaders.h"
#include "Listing.h"
#include "Selection.h"

namespace tolvek {
namespace {

// Header and directory-block words 2 to 4 must be present but mean nothing.
void SkipUnusedWords(ArchiveFile& archive, int count) {
  for (int i = 0; i < count; ++i) {
    ReadBigEndian32(archive);
  }
}

EntryRecord ReadEntryRecord(ArchiveFile& archive) {
  EntryRecord record;
  record.name = ReadShortName(archive);
  record.attributes = ReadBigEndian32(archive);
  record.offset = ReadBigEndian32(archive);
  record.size = ReadBigEndian32(archive);
  SkipUnusedWords(archive, 1);  // record word 5
  return record;
}

void HandEntryOn(RunContext& run, const EntryRecord& record, std::string& path) {
  if (run.mode == RunMode::List) {
    ListEntry(run.console, record, path);
  } else {
    ExtractIfSelected(run, record, path);
  }
}

}  // namespace

std::string ComposeEntryPath(std::string_view directoryName, std::string_view entryName) {
  if (directoryName == kRootDirectoryName) {
    return std::string(entryName);
  }
  std::string path;
  path.reserve(directoryName.size() + 1 + entryName.size());
  path.append(directoryName).append(1, '\\').append(entryName);
  if (path.size() > kMaxPathLength) {
    path.resize(kMaxPathLength);
  }
  return path;
}

void WalkIndex(RunContext& run) {
  ArchiveFile& archive = run.archive;
  const std::int32_t directoryCount = ReadBigEndian32(archive);
  SkipUnusedWords(archive, 3);

  DirectoryTable directories;
  for (std::int32_t k = 0; k < directoryCount; ++k) {
    directories.push_back(ReadShortName(archive));
  }
  for (const std::string& directory : directories) {
    const std::int32_t entryCount = ReadBigEndian32(archive);
    SkipUnusedWords(archive, 3);
    for (std::int32_t i = 0; i < entryCount; ++i) {
      const EntryRecord record = ReadEntryRecord(archive);
      std::string path = ComposeEntryPath(directory, record.name);
      HandEntryOn(run, record, path);
    }
  }
}

}  // namespace tolvek

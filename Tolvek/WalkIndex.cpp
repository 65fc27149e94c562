/*
 * Reads an archive's index once, front to back, and hands each entry on as soon as its record is
 * read. The names of all directories come before the first directory block, so they are gathered
 * in a table first. A cursor then runs through that table in step with the blocks. Each record's
 * name is joined to its directory's name to make the path that the listing or the selection
 * receives.
 */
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

void DirectoryTable::Add(std::string_view name) {
  bytes_.push_back(static_cast<char>(name.size()));  // a short name holds at most 255 bytes
  bytes_.append(name);
  ++count_;
}

std::string_view DirectoryTable::Next(std::size_t& cursor) const {
  // Without the cast, a length of 200 would come back as -56 where char is signed, and widen to a
  // huge size. The returned view points into bytes_, so a later Add may leave it dangling.
  const std::size_t length = static_cast<unsigned char>(bytes_[cursor]);
  const std::string_view name = std::string_view(bytes_).substr(cursor + 1, length);
  cursor += 1 + length;
  return name;
}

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
    directories.Add(ReadShortName(archive));
  }
  std::size_t cursor = 0;
  // Counts the names actually added, so a negative directoryCount gives no blocks instead of a
  // huge unsigned bound.
  for (std::size_t k = 0; k < directories.size(); ++k) {
    const std::string_view directory = directories.Next(cursor);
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

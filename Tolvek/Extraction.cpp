/*
 * Turns one index record into a file on disk. ExtractEntry prints the path, puts it through
 * PathRefusal, makes the directories, creates the file and copies the data from the archive's
 * current position. The caller must already have moved the archive to the entry's offset, and the
 * position stays wherever the copy stopped. Plain and packed data share run.scratch, so its
 * contents last only until the next piece.
 */
#include "Extraction.h"

#include "IoError.h"
#include "OutputFile.h"
#include "PackedBlocks.h"
#include "Platform.h"
#include "WalkIndex.h"

namespace tolvek {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

void CopyPlainData(RunContext& run, OutputFile& output, std::int32_t size) {
  if (size < 0) {
    RaiseFailure("Invalid size of plain entry: " + std::to_string(size));
  }
  std::int32_t remaining = size;
  while (remaining != 0) {
    // With full reads, 150,000 bytes go out as 65,536, 65,536 and 18,928, which makes three dots.
    const std::int32_t piece = std::min<std::int32_t>(remaining, kScratchSize);
    const std::int32_t count = run.archive.ReadUpTo(run.scratch.data(), piece);
    // The entry claims more data than the archive holds; without this the copy would wait
    // forever at the end of the file.
    if (count == 0) {
      RaiseIoError(kReadBeyondEndOfFile);
    }
    output.Write(run.scratch.data(), count);
    run.console.Write(".");
    remaining -= count;
  }
}

}  // namespace

std::string_view PathRefusal(std::string_view path) {
  if (path.empty()) {
    return "Empty path: the entry names no file";
  }
  if (path.find('\0') != std::string_view::npos) {
    return "Unsafe path: it holds a zero byte";
  }
  if (IsSeparator(path.front()) || path.find(':') != std::string_view::npos) {
    return "Unsafe path: outside the current directory";
  }
  std::size_t levelStart = 0;
  // Runs one step past the last byte so that the final level is tested too: "A\.." is refused,
  // "A..B" is not.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (path.substr(levelStart, i - levelStart) == "..") {
        return "Unsafe path: outside the current directory";
      }
      levelStart = i + 1;
    }
  }
  return {};
}

void MakeEntryDirectories(RunContext& run, std::string_view directory) {
  if (directory.empty()) {
    return;
  }
  std::string levels(directory);
  if (levels.back() != '\\') {
    levels.push_back('\\');
  }
  // Each "\" closes a level; the level is named with its "\", from the start of the path.
  for (std::size_t end = levels.find('\\'); end != std::string::npos;
       end = levels.find('\\', end + 1)) {
    std::string level = levels.substr(0, end + 1);
    // A level is remembered only when MakeDirectory reports success; otherwise the next entry
    // under it tries again.
    if (!run.knownDirectories.contains(level) &&
        platform::MakeDirectory(platform::HostPath(level))) {
      run.knownDirectories.insert(std::move(level));
    }
  }
}

void ExtractEntry(RunContext& run, const std::string& path, std::int32_t size,
                  std::int32_t attributes) {
  run.console.Write(path + " ");
  // Comes before any directory or file is made, so a refused entry leaves nothing on disk.
  if (const std::string_view refusal = PathRefusal(path); !refusal.empty()) {
    RaiseFailure(std::string(refusal));
  }
  const std::size_t lastSeparator = path.rfind('\\');
  if (lastSeparator != std::string::npos) {
    MakeEntryDirectories(run, std::string_view(path).substr(0, lastSeparator));
  }
  OutputFile output(platform::HostPath(path));
  // Any other attribute value copies nothing and leaves an empty file.
  if (attributes == kAttrPlain) {
    run.console.Write(kPlainEntryText);
    CopyPlainData(run, output, size);
  } else if (attributes == kAttrPacked) {
    run.console.Write(kPackedEntryText);
    CopyPackedBlocks(run, output, size);
  }
  run.console.EndLine();
  // Closed explicitly because the destructor swallows a close failure.
  output.Close();
}

}  // namespace tolvek

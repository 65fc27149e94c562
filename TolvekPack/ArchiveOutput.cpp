/*
 * Writes an archive under a temporary name and gives it the target's name only at the end. The
 * constructor claims a free name, Write and SeekTo work on that file and keep position_ in step
 * with it, and Commit flushes, closes and renames. Until committed_ is set, the destructor treats
 * the file as abandoned and removes it.
 */
#include "ArchiveOutput.h"

#include <optional>

#include "IoError.h"

namespace tolvek::pack {
namespace {

constexpr int kTemporaryNameTries = 100;

// Adds the path to a failure from the file system, whose message alone names no file.
[[noreturn]] void RaiseNamingPath(const std::string& path, IoError error) {
  error.message = path + ": " + error.message;
  throw error;
}

}  // namespace

ArchiveOutput::ArchiveOutput(std::string targetName) : targetName_(std::move(targetName)) {
  for (int attempt = 1; attempt <= kTemporaryNameTries; ++attempt) {
    // The names tried are ".tmp", ".tmp2" and so on up to ".tmp100".
    std::string name = targetName_ + ".tmp" + (attempt == 1 ? "" : std::to_string(attempt));
    std::optional<platform::FileHandle> file;
    try {
      file = platform::CreateNewForWriting(name);
    } catch (const IoError& error) {
      RaiseNamingPath(name, error);
    }
    // No handle means the name is taken, so the next one is tried; any other failure has already
    // been raised.
    if (file) {
      file_ = *file;
      open_ = true;
      temporaryName_ = std::move(name);
      return;
    }
  }
  RaiseFailure("No free name for a temporary file beside " + targetName_);
}

ArchiveOutput::~ArchiveOutput() {
  if (committed_) {
    return;
  }
  try {
    if (open_) {
      platform::CloseFile(file_);
    }
    platform::RemoveFile(temporaryName_);
  } catch (const IoError&) {
    // The run has failed already; a temporary file left behind does not change the outcome.
  }
}

void ArchiveOutput::Write(const std::uint8_t* bytes, std::size_t n) {
  try {
    // The system may take only part of the bytes, so the rest is offered again until none is left.
    while (n != 0) {
      const std::size_t put = platform::WriteSome(file_, bytes, n);
      if (put == 0) {
        RaiseIoError(kDiskFull);
      }
      bytes += put;
      n -= put;
      position_ += static_cast<std::int64_t>(put);
    }
  } catch (const IoError& error) {
    RaiseNamingPath(temporaryName_, error);
  }
}

void ArchiveOutput::SeekTo(std::int64_t position) {
  try {
    platform::SeekTo(file_, position);
  } catch (const IoError& error) {
    RaiseNamingPath(temporaryName_, error);
  }
  position_ = position;
}

void ArchiveOutput::Commit() {
  try {
    platform::FlushToDisk(file_);
    // Cleared before the close, so that the destructor does not close the handle a second time if
    // this close raises.
    open_ = false;
    platform::CloseFile(file_);
  } catch (const IoError& error) {
    RaiseNamingPath(temporaryName_, error);
  }
  try {
    platform::RenameReplacing(temporaryName_, targetName_);
  } catch (const IoError& error) {
    RaiseNamingPath(targetName_, error);
  }
  committed_ = true;
}

}  // namespace tolvek::pack

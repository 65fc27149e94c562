// The archive being written: a new temporary file beside the target, which replaces the target
// only once it is complete. Until then the target, if there is one, stays untouched; a run that
// fails removes the temporary file again.
#pragma once

#include <cstdint>
#include <string>

#include "Platform.h"

namespace tolvek::pack {

class ArchiveOutput {
 public:
  // Creates "<target>.tmp", or "<target>.tmp2" and so on when that name is taken: a file that is
  // already there is never written to.
  explicit ArchiveOutput(std::string targetName);
  // Not committed: the temporary file is closed and removed.
  ~ArchiveOutput();
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;

  // Writes all n bytes at the current position or raises: "Disk full" when the system takes none.
  void Write(const std::uint8_t* bytes, std::size_t n);
  // Positions past the end are allowed; writing there extends the file.
  void SeekTo(std::int64_t position);
  std::int64_t Position() const { return position_; }

  // Makes the file durable, closes it and renames it over the target.
  void Commit();

  const std::string& TemporaryName() const { return temporaryName_; }

 private:
  std::string targetName_;
  std::string temporaryName_;
  platform::FileHandle file_;
  bool open_ = false;
  bool committed_ = false;
  std::int64_t position_ = 0;
};

}  // namespace tolvek::pack

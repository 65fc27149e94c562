// The one file being written for the entry under extraction. Bytes go to the file at once, one
// system write per piece, so a failure loses nothing that was already handed over.
#pragma once

#include <cstdint>
#include <string>

#include "Platform.h"

namespace tolvek {

class OutputFile {
 public:
  // Creates the file, or cuts an existing one to zero bytes. The name is a host path.
  explicit OutputFile(const std::string& hostName);
  // A file still open here belongs to a run that failed: it stays as it is on disk.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all n bytes or raises: "Disk full" when the system takes fewer.
  void Write(const std::uint8_t* bytes, std::int32_t n);
  void Close();

 private:
  platform::FileHandle file_;
  bool open_ = true;
};

}  // namespace tolvek

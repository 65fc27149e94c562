#include "OutputFile.h"

#include "IoError.h"

namespace tolvek {

OutputFile::OutputFile(const std::string& hostName) : file_(platform::CreateForWriting(hostName)) {}

OutputFile::~OutputFile() {
  if (open_) {
    try {
      platform::CloseFile(file_);
    } catch (const IoError&) {
      // The run has already failed; this close has nothing to add.
    }
  }
}

void OutputFile::Write(const std::uint8_t* bytes, std::int32_t n) {
  if (n <= 0) {
    return;
  }
  const auto wanted = static_cast<std::size_t>(n);
  if (platform::WriteSome(file_, bytes, wanted) != wanted) {
    RaiseIoError(kDiskFull);
  }
}

void OutputFile::Close() {
  open_ = false;
  platform::CloseFile(file_);
}

}  // namespace tolvek

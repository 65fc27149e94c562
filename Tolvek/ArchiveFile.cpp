#include "ArchiveFile.h"

#include <algorithm>
#include <cstring>

#include "IoError.h"

namespace tolvek {

ArchiveFile::ArchiveFile(const std::string& name, std::size_t bufferSize)
    : file_(platform::OpenForReading(name)),
      open_(true),
      buffer_(bufferSize),
      parked_(bufferSize) {}

ArchiveFile::~ArchiveFile() {
  if (open_) {
    try {
      platform::CloseFile(file_);
    } catch (const IoError&) {
      // Only reached after another failure has already ended the run.
    }
  }
}

// Fills buffer with up to n bytes of the file, stopping early only at its end.
std::size_t ArchiveFile::ReadFromFile(std::uint8_t* buffer, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    const std::size_t got = platform::ReadSome(file_, buffer + total, n - total);
    if (got == 0) {
      break;
    }
    total += got;
  }
  return total;
}

std::size_t ArchiveFile::ReadFromFileAt(std::int64_t position, std::uint8_t* buffer,
                                        std::size_t n) {
  if (position != filePosition_) {
    platform::SeekTo(file_, position);
    filePosition_ = position;
  }
  const std::size_t got = ReadFromFile(buffer, n);
  filePosition_ += static_cast<std::int64_t>(got);
  return got;
}

std::int32_t ArchiveFile::ReadUpTo(std::uint8_t* buffer, std::int32_t n) {
  if (n <= 0) {
    return 0;
  }
  auto wanted = static_cast<std::size_t>(n);
  const std::size_t fromBuffer = std::min(wanted, Buffered());
  if (fromBuffer > 0) {
    std::memcpy(buffer, buffer_.data() + bufferPos_, fromBuffer);
    bufferPos_ += fromBuffer;
  }
  std::size_t done = fromBuffer;
  if (done < wanted) {
    const std::size_t rest = wanted - done;
    // The buffer is used up here. Large requests go straight to the caller's memory; small ones
    // refill the buffer so that the fields after them are served from it.
    bufferStart_ = Position();
    bufferPos_ = bufferFill_ = 0;
    if (rest >= buffer_.size()) {
      const std::size_t got = ReadFromFileAt(bufferStart_, buffer + done, rest);
      bufferStart_ += static_cast<std::int64_t>(got);
      done += got;
    } else {
      bufferFill_ = ReadFromFileAt(bufferStart_, buffer_.data(), buffer_.size());
      const std::size_t take = std::min(rest, bufferFill_);
      std::memcpy(buffer + done, buffer_.data(), take);
      bufferPos_ = take;
      done += take;
    }
  }
  return static_cast<std::int32_t>(done);
}

void ArchiveFile::ReadExact(void* buffer, std::int32_t n) {
  if (n <= 0) {
    return;
  }
  // The index's fields are a few bytes each and nearly always in the buffer already.
  if (static_cast<std::size_t>(n) <= Buffered()) {
    std::memcpy(buffer, buffer_.data() + bufferPos_, static_cast<std::size_t>(n));
    bufferPos_ += static_cast<std::size_t>(n);
    return;
  }
  if (ReadUpTo(static_cast<std::uint8_t*>(buffer), n) != n) {
    RaiseIoError(kReadBeyondEndOfFile);
  }
}

void ArchiveFile::SeekTo(std::int64_t position) {
  if (position >= bufferStart_ &&
      position <= bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
    bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
    return;
  }
  // Extraction goes from the index to an entry's data and back for every entry: the window left
  // behind is kept, so both ends of the trip are served without a system call.
  if (position >= parkedStart_ &&
      position <= parkedStart_ + static_cast<std::int64_t>(parkedFill_)) {
    std::swap(buffer_, parked_);
    std::swap(bufferStart_, parkedStart_);
    std::swap(bufferFill_, parkedFill_);
    bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
    return;
  }
  platform::SeekTo(file_, position);
  filePosition_ = position;
  std::swap(buffer_, parked_);
  parkedStart_ = bufferStart_;
  parkedFill_ = bufferFill_;
  bufferStart_ = position;
  bufferPos_ = bufferFill_ = 0;
}

void ArchiveFile::Close() {
  open_ = false;
  platform::CloseFile(file_);
}

}  // namespace tolvek

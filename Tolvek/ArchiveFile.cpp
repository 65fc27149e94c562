#include "ArchiveFile.h"

#include <algorithm>
#include <cstring>

#include "IoError.h"

namespace tolvek {
namespace {

constexpr std::size_t kShortFill = 4096;

}  // namespace

ArchiveFile::ArchiveFile(const std::string& name, std::size_t bufferSize)
    : file_(platform::OpenForReading(name)), open_(true), buffer_(bufferSize) {}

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
    // An empty buffer here means a seek away from it (or a large read) came just before.
    const bool afterSeek = bufferFill_ == 0;
    // The buffer is used up here. Large requests go straight to the caller's memory; small ones
    // refill the buffer so that the fields after them are served from it.
    bufferStart_ = Position();
    bufferPos_ = bufferFill_ = 0;
    if (rest >= buffer_.size()) {
      const std::size_t got = ReadFromFile(buffer + done, rest);
      bufferStart_ += static_cast<std::int64_t>(got);
      done += got;
    } else {
      // Extraction seeks to every entry's data and back to the index: each visit is often short
      // (a small entry, or the one record between two entries), so the first fill after a seek
      // takes what is asked, at least kShortFill; a reader that stays fills the whole buffer next.
      const std::size_t fill =
          afterSeek ? std::min(buffer_.size(), std::max(rest, kShortFill)) : buffer_.size();
      bufferFill_ = ReadFromFile(buffer_.data(), fill);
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
  platform::SeekTo(file_, position);
  bufferStart_ = position;
  bufferPos_ = bufferFill_ = 0;
}

void ArchiveFile::Close() {
  open_ = false;
  platform::CloseFile(file_);
}

}  // namespace tolvek

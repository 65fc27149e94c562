// The open DAT archive: read only, with one current position that every reader shares.
//
// Readers ask for the index field by field; underneath, the file is read in large pieces into a
// buffer of our own, so that walking an index of many records costs a handful of system calls.
// Position and SeekTo work on the logical position and cost no system call while it stays inside
// the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"
#include "UNLZSS32.h"

namespace tolvek {

class ArchiveFile final : public UNLZSS32::CompressedSource {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  // Opens an existing file for reading. A buffer size of 0 reads straight from the file for
  // every request, one system call each.
  explicit ArchiveFile(const std::string& name, std::size_t bufferSize = kDefaultBufferSize);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Reads exactly n bytes, or raises "Read beyond end of file" when fewer remain.
  void ReadExact(void* buffer, std::int32_t n);
  // Reads at most n bytes and returns how many; fewer only at the end of the file.
  std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t n) override;
  std::int64_t Position() const { return bufferStart_ + static_cast<std::int64_t>(bufferPos_); }
  // A negative position is refused by the file system and raises IoError.
  void SeekTo(std::int64_t position);
  void Close();

 private:
  std::size_t ReadFromFile(std::uint8_t* buffer, std::size_t n);
  std::size_t ReadFromFileAt(std::int64_t position, std::uint8_t* buffer, std::size_t n);
  std::size_t Buffered() const { return bufferFill_ - bufferPos_; }

  platform::FileHandle file_;
  bool open_ = false;
  std::vector<std::uint8_t> buffer_;
  std::int64_t bufferStart_ = 0;  // file position of buffer_[0]
  std::size_t bufferFill_ = 0;
  std::size_t bufferPos_ = 0;
  // The window left by the last seek away: the index while an entry's data is read.
  std::vector<std::uint8_t> parked_;
  std::int64_t parkedStart_ = 0;
  std::size_t parkedFill_ = 0;
  std::int64_t filePosition_ = 0;  // where the next system read starts
};

}  // namespace tolvek

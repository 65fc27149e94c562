#include "EntryData.h"

#include <algorithm>
#include <cstring>

#include "ArchiveFormat.h"
#include "IoError.h"
#include "Platform.h"
#include "RunContext.h"

namespace tolvek::pack {

// The encoder's limits are the block format's.
static_assert(LZSS32::kMaxBlockData == kBlockLengthMask);
static_assert(LZSS32::kMaxBlockInput == kMaxBlockYield);
static_assert(kScratchSize <= LZSS32::kMaxBlockInput, "a plain piece fits the input buffer");

// The file being packed, read forward and checked against the size the scan found: the index
// already counts on that size, so a file that has changed since is refused.
class EntryWriter::Source {
 public:
  explicit Source(const SourceFile& file) : file_(file) {
    try {
      handle_ = platform::OpenForReading(file.hostPath);
    } catch (const IoError& error) {
      Raise(error.message);
    }
  }
  ~Source() {
    try {
      platform::CloseFile(handle_);
    } catch (const IoError&) {
      // Only read from: nothing is lost.
    }
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  std::int64_t Remaining() const { return file_.size - taken_; }

  // Reads exactly min(n, Remaining()) bytes.
  std::size_t Read(std::uint8_t* buffer, std::size_t n) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), Remaining()));
    std::size_t got = 0;
    while (got < wanted) {
      const std::size_t count = ReadSome(buffer + got, wanted - got);
      if (count == 0) {
        Raise("File changed while packing: it is shorter than when the tree was read");
      }
      got += count;
    }
    taken_ += static_cast<std::int64_t>(got);
    return got;
  }

  // Called once every byte has been taken.
  void ExpectEnd() {
    std::uint8_t probe;
    if (ReadSome(&probe, 1) != 0) {
      Raise("File changed while packing: it is longer than when the tree was read");
    }
  }

  void Rewind() {
    try {
      platform::SeekTo(handle_, 0);
    } catch (const IoError& error) {
      Raise(error.message);
    }
    taken_ = 0;
  }

 private:
  std::size_t ReadSome(std::uint8_t* buffer, std::size_t n) {
    try {
      return platform::ReadSome(handle_, buffer, n);
    } catch (const IoError& error) {
      Raise(error.message);
    }
  }

  [[noreturn]] void Raise(const std::string& message) const {
    RaiseFailure(file_.hostPath + ": " + message);
  }

  const SourceFile& file_;
  platform::FileHandle handle_;
  std::int64_t taken_ = 0;
};

EntryWriter::EntryWriter(ArchiveOutput& output, bool store, LZSS32::Effort effort,
                         std::int64_t sizeLimit)
    : output_(output),
      store_(store),
      effort_(effort),
      sizeLimit_(sizeLimit),
      input_(LZSS32::kMaxBlockInput),
      block_(kBlockHeaderSize + LZSS32::kMaxBlockData) {}

WrittenEntry EntryWriter::Write(const SourceFile& file) {
  const std::int64_t offset = output_.Position();
  WrittenEntry entry;
  entry.placement.offset = static_cast<std::int32_t>(offset);
  entry.placement.size = static_cast<std::int32_t>(file.size);
  Source source(file);
  // An empty file has no stream smaller than itself.
  if (!store_ && file.size > 0) {
    if (TryPacked(source, file, entry)) {
      return entry;
    }
    output_.SeekTo(offset);
    source.Rewind();
    entry.marks.clear();
  }
  CopyPlain(source, file, entry);
  return entry;
}

bool EntryWriter::TryPacked(Source& source, const SourceFile& file, WrittenEntry& entry) {
  const std::int64_t offset = output_.Position();
  std::int64_t written = 0;
  std::size_t fill = 0;
  for (;;) {
    // A compressed block may stand for up to kMaxBlockInput bytes: keep that much in view.
    fill += source.Read(input_.data() + fill, input_.size() - fill);
    if (fill == 0) {
      break;
    }
    const LZSS32::PackedBlock block = LZSS32::PackBlock({input_.data(), fill}, effort_);
    // A block the header cannot describe or the reader cannot hold would corrupt the archive
    // silently, and one that stands for nothing would never end the loop.
    if (block.bytes.size() > kBlockLengthMask || block.consumed == 0 || block.consumed > fill) {
      RaiseFailure("Encoder produced an unusable block for " + file.hostPath);
    }
    const std::size_t blockSize = kBlockHeaderSize + block.bytes.size();
    if (written + static_cast<std::int64_t>(blockSize) >= file.size) {
      return false;
    }
    // The plain copy would be longer still, so neither form fits.
    if (offset + written + static_cast<std::int64_t>(blockSize) > sizeLimit_) {
      RaiseTooLarge(file);
    }
    const bool stored = block.kind == LZSS32::BlockKind::Stored;
    const auto header =
        static_cast<std::uint16_t>(block.bytes.size() | (stored ? kStoredBlockFlag : 0));
    block_[0] = static_cast<std::uint8_t>(header >> 8);
    block_[1] = static_cast<std::uint8_t>(header & 0xFF);
    std::copy(block.bytes.begin(), block.bytes.end(), block_.begin() + kBlockHeaderSize);
    output_.Write(block_.data(), blockSize);
    written += static_cast<std::int64_t>(blockSize);
    entry.marks.push_back(stored ? '.' : '#');

    fill -= block.consumed;
    std::memmove(input_.data(), input_.data() + block.consumed, fill);
  }
  source.ExpectEnd();
  entry.placement.attributes = kAttrPacked;
  entry.placement.storedSize = static_cast<std::int32_t>(written);
  return true;
}

void EntryWriter::CopyPlain(Source& source, const SourceFile& file, WrittenEntry& entry) {
  if (output_.Position() + file.size > sizeLimit_) {
    RaiseTooLarge(file);
  }
  // The pieces are those of extraction's plain copy, so the marks match its line.
  while (source.Remaining() > 0) {
    const std::size_t count = source.Read(input_.data(), kScratchSize);
    output_.Write(input_.data(), count);
    entry.marks.push_back('.');
  }
  source.ExpectEnd();
  entry.placement.attributes = kAttrPlain;
  entry.placement.storedSize = static_cast<std::int32_t>(file.size);
}

void EntryWriter::RaiseTooLarge(const SourceFile& file) const {
  RaiseFailure("Archive would pass " + std::to_string(sizeLimit_) + " bytes with " + file.hostPath);
}

}  // namespace tolvek::pack

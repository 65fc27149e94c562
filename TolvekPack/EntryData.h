// One entry's data in the archive: a stream of blocks when that is smaller than the file, the
// file's bytes as they are otherwise.
//
// The file is streamed: the encoder sees at most one block's worth of input at a time. The
// stream is written straight to the archive while it stays smaller than the file; as soon as it
// would reach the file's size the entry becomes plain, and the plain copy, being longer, covers
// every byte of the stream that was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveIndex.h"
#include "ArchiveOutput.h"
#include "LZSS32.h"
#include "SourceTree.h"

namespace tolvek::pack {

struct WrittenEntry {
  EntryPlacement placement;
  // One mark per block, "." stored and "#" compressed; for a plain entry one "." per piece of up
  // to 64 KiB, as extraction shows them.
  std::string marks;
};

class EntryWriter {
 public:
  // sizeLimit: the most bytes the whole archive may take.
  EntryWriter(ArchiveOutput& output, bool store, LZSS32::Effort effort, std::int64_t sizeLimit);

  // Writes the file's data at the output's position. Raises, naming the file, when it cannot be
  // read, when it is not the size the scan found, and when the archive would pass sizeLimit.
  WrittenEntry Write(const SourceFile& file);

 private:
  class Source;

  bool TryPacked(Source& source, const SourceFile& file, WrittenEntry& entry);
  void CopyPlain(Source& source, const SourceFile& file, WrittenEntry& entry);
  [[noreturn]] void RaiseTooLarge(const SourceFile& file) const;

  ArchiveOutput& output_;
  bool store_;
  LZSS32::Effort effort_;
  std::int64_t sizeLimit_;
  std::vector<std::uint8_t> input_;  // the encoder's input, or one plain piece
  std::vector<std::uint8_t> block_;  // block header and data, written with one call
};

}  // namespace tolvek::pack

// Reading the block stream of a packed entry, whose layout is drawn in ArchiveFormat.h. The
// stream ends with the block that brings the bytes yielded to the entry's size or past it, and a
// surplus is written too.
#pragma once

#include <cstdint>

#include "ArchiveFormat.h"
#include "OutputFile.h"
#include "RunContext.h"

namespace tolvek {

// Reads blocks from the archive's current position and writes their bytes to output, with one
// mark per block: "." stored, "#" compressed. A size of zero or less reads nothing.
void CopyPackedBlocks(RunContext& run, OutputFile& output, std::int32_t size);

}  // namespace tolvek

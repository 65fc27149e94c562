// Fuzz target: a whole listing run, `Tolvek -l archive.dat`, over arbitrary archive bytes.
//
// Invariant: the run prints the title line and then exactly what an independent reading of the
// index gives: one listing line per record read whole, and, when the index ends early, an empty
// line and "Error: Read beyond end of file" with exit status 1 (0 otherwise). This holds for the
// default read buffer and for a tiny one that makes every field cross a refill. The run creates
// nothing in its current directory or beside it. Sanitizer builds add: no read or write outside
// any buffer, no leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ListingModel.h"
#include "RunHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tolvek_fuzz::ScratchTree scratch;
  scratch.WriteArchive(data, size);
  const tolvek_fuzz::ExpectedRun expected = tolvek_fuzz::ExpectedListing(data, size);
  const std::string title = std::string(tolvek::kTitleLine) + "\r\n";

  for (const std::size_t readBuffer : {tolvek::ArchiveFile::kDefaultBufferSize, std::size_t{7}}) {
    const tolvek_fuzz::RunOutcome run = scratch.Run("-l", readBuffer);
    FUZZ_CHECK(run.output == title + expected.output);
    FUZZ_CHECK(run.status == expected.status);
    FUZZ_CHECK(std::filesystem::is_empty(scratch.work()));
  }
  FUZZ_CHECK(std::filesystem::is_empty(scratch.canary()));
  FUZZ_CHECK(scratch.RootNames() == (std::vector<std::string>{"archive.dat", "canary", "work"}));
  scratch.RemoveWork();
  return 0;
}

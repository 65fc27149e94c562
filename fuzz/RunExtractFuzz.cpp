// Fuzz target: a whole extraction run, `Tolvek -ep archive.dat`, over arbitrary archive bytes, in
// a fresh directory beside an empty canary directory.
//
// Invariant:
// - The output is the title line and then either the extraction lines of a run that completed
//   (status 0; the last line ends with the space, "." or "#" that every extraction line ends
//   with), or ends with a line break and one line "Error: <message>" (status 1).
// - Nothing exists outside the run's directory afterwards: the canary stays empty and the
//   scratch root holds what it held. Inside, only directories and regular files, each named by
//   a level of some path that the run printed.
// - The run is the same, console bytes and every file's bytes, for the default read buffer and
//   for a tiny one, so the buffer never changes what is read.
// Sanitizer builds add: no read or write outside any buffer, no leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "RunHarness.h"

namespace {

void CheckOutputShape(const std::string& output, int status, const std::string& title) {
  FUZZ_CHECK(output.compare(0, title.size(), title) == 0);
  if (status == 0) {
    if (output.size() > title.size()) {
      FUZZ_CHECK(output.size() >= title.size() + 3);
      FUZZ_CHECK(output.compare(output.size() - 2, 2, "\r\n") == 0);
      const char last = output[output.size() - 3];
      FUZZ_CHECK(last == ' ' || last == '.' || last == '#');
    }
    return;
  }
  FUZZ_CHECK(status == 1);
  FUZZ_CHECK(output.compare(output.size() - 2, 2, "\r\n") == 0);
  const std::string body = output.substr(0, output.size() - 2);
  // The handler's line break precedes the error line, so the last break in the body is at or
  // after the end of the title line.
  const std::size_t lastBreak = body.rfind("\r\n");
  FUZZ_CHECK(lastBreak != std::string::npos && lastBreak >= title.size());
  const std::string errorLine = body.substr(lastBreak + 2);
  FUZZ_CHECK(errorLine.rfind("Error: ", 0) == 0 && errorLine.size() > 7);
  FUZZ_CHECK(errorLine.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tolvek_fuzz::ScratchTree scratch;
  scratch.WriteArchive(data, size);
  const std::string title = std::string(tolvek::kTitleLine) + "\r\n";

  const tolvek_fuzz::RunOutcome first = scratch.Run("-ep", tolvek::ArchiveFile::kDefaultBufferSize);
  CheckOutputShape(first.output, first.status, title);
  FUZZ_CHECK(std::filesystem::is_empty(scratch.canary()));
  FUZZ_CHECK(scratch.RootNames() == (std::vector<std::string>{"archive.dat", "canary", "work"}));
  const tolvek_fuzz::Tree tree = tolvek_fuzz::SnapshotTree(scratch.work());
  // On this host "\" and "/" both separate levels, so compare leaf names with the printed text.
  for (const auto& [name, contents] : tree) {
    FUZZ_CHECK(contents != "<other>");
    const std::string leaf = std::filesystem::path(name).filename().string();
    FUZZ_CHECK(first.output.find(leaf) != std::string::npos);
  }

  const tolvek_fuzz::RunOutcome second = scratch.Run("-ep", 7);
  FUZZ_CHECK(second.output == first.output);
  FUZZ_CHECK(second.status == first.status);
  FUZZ_CHECK(tolvek_fuzz::SnapshotTree(scratch.work()) == tree);
  scratch.RemoveWork();
  return 0;
}

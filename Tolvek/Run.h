// The frame of a run: title line, arguments, usage text, opening the archive, the scratch buffer,
// the walk, and the one handler that turns every failure into the error line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveFile.h"
#include "Console.h"
#include "RunContext.h"

namespace tolvek {

inline constexpr std::string_view kTitleLine = "Tolvek v1.2 - DAT archive lister and extractor";

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Folds a to z to upper case and compares the whole word with "-L", "-EP" and "-ES".
std::optional<RunMode> RunModeForCommandWord(std::string_view word);

// Knobs for benchmarks and tests; a user's run always takes the defaults.
struct RunSettings {
  std::size_t archiveReadBuffer = ArchiveFile::kDefaultBufferSize;
};

// Runs the tool once over the arguments (the program's name not among them) and returns the exit
// status: 0 after the job or the usage text, 1 after an error line, for an unrecognised command
// word, and when the console cannot be written.
int Run(const std::vector<std::string>& arguments, Console& console,
        const RunSettings& settings = {});

}  // namespace tolvek

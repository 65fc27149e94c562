/*
 * Carries a run from the title line to the exit status. Run picks the mode from the first argument
 * and hands over to ListAndExtract, which opens the archive and builds the RunContext that
 * WalkIndex works through. An IoError or bad_alloc from below ends the job and becomes one error
 * line with kExitFailure. The console may hold text back, so a path that has printed something
 * must flush before it returns.
 */
#include "Run.h"

#include <array>
#include <memory>
#include <new>

#include "ArchiveFormat.h"
#include "IoError.h"
#include "WalkIndex.h"

namespace tolvek {
namespace {

constexpr std::array<std::string_view, 17> kUsageText = {
    "",
    "Usage:  TOLVEK <cmd> <dat_file_name> [name_part]",
    "Commands:",
    "    -l   list files in DAT",
    "    -ep  extract files which names begin with name_part (Prefix)",
    "    -es  extract files which names end with name_part   (Suffix)",
    "If no name_part specified in -E commands all the files will be extracted.",
    "",
    "Examples:",
    "Tolvek -ep master.dat art\\cuts",
    "    extract all the files beginning with ART\\CUTS",
    "Tolvek -es master.dat frm",
    "    extract all the files ending with FRM",
    "",
    "Note:",
    "    \".\" in output means that the file or block of file is stored as is,",
    "    \"#\" - block of the file is compressed with LZSS.",
};

const std::string& Argument(const std::vector<std::string>& arguments, std::size_t index) {
  static const std::string kMissing;
  return index < arguments.size() ? arguments[index] : kMissing;
}

void ListAndExtract(const std::vector<std::string>& arguments, Console& console,
                    const RunSettings& settings, RunMode mode) {
  std::string namePart = Argument(arguments, 2).substr(0, kMaxPathLength);
  ArchiveFile archive(Argument(arguments, 1), settings.archiveReadBuffer);
  {
    // Left uninitialised to spare a 64 KiB fill; only the bytes counted by the latest read or
    // decode mean anything.
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kScratchSize);
    RunContext run{archive, console, mode, std::move(namePart), {scratch.get(), kScratchSize}};
    WalkIndex(run);
  }
  archive.Close();
}

}  // namespace

std::optional<RunMode> RunModeForCommandWord(std::string_view word) {
  const std::string folded = FoldCase(word);
  if (folded == "-L") {
    return RunMode::List;
  }
  if (folded == "-EP") {
    return RunMode::Prefix;
  }
  if (folded == "-ES") {
    return RunMode::Suffix;
  }
  return std::nullopt;
}

int Run(const std::vector<std::string>& arguments, Console& console, const RunSettings& settings) {
  // The title goes out at once, so a console that cannot be written ends the run before anything
  // else happens.
  try {
    console.WriteLine(kTitleLine);
    console.Flush();
  } catch (const IoError&) {
    return kExitFailure;
  }

  std::string failure;
  try {
    // A command word without an archive name also lands here and returns success.
    if (arguments.size() < 2) {
      for (std::string_view line : kUsageText) {
        console.WriteLine(line);
      }
      console.Flush();
      return kExitSuccess;
    }
    const std::optional<RunMode> mode = RunModeForCommandWord(arguments[0]);
    // Nothing follows the title here, and the archive is not opened.
    if (!mode) {
      return kExitFailure;
    }
    ListAndExtract(arguments, console, settings, *mode);
    console.Flush();
    return kExitSuccess;
  } catch (const IoError& error) {
    failure = error.message;
  } catch (const std::bad_alloc&) {
    failure = "Out of memory";
  }

  try {
    // Ends an entry line that the failure may have cut off after its marks, so the error text
    // starts on a line of its own.
    console.EndLine();
    console.WriteLine("Error: " + failure);
    console.Flush();
  } catch (const IoError&) {
    // The console itself is what failed; there is nowhere left to say so.
  }
  return kExitFailure;
}

}  // namespace tolvek

/*
 * Runs the packer from arguments to exit status. Parsing comes first, because it decides whether
 * the title may be printed; then either the help or version text appears, or the tree is scanned,
 * packed and summed up. Failures at any of these steps arrive as exceptions in one place, where
 * they become a message, an error line and the failing status.
 */
#include "PackRun.h"

#include <array>
#include <new>
#include <string_view>

#include "IoError.h"
#include "PackCommandLine.h"
#include "PackConsole.h"
#include "Run.h"
#include "SourceTree.h"

namespace tolvek::pack {
namespace {

constexpr std::array<std::string_view, 20> kUsageText = {
    "",
    "Usage:  TolvekPack [options] <dat_file_name> <source_dir>",
    "Packs every regular file under source_dir into the DAT archive dat_file_name.",
    "Options:",
    "    --best     compress as tightly as the encoder can (the default)",
    "    --fast     compress faster, a little less tightly",
    "    --store    store every file as is",
    "    --upper    fold the letters a to z of every name to upper case",
    "    --quiet    print nothing but notes and errors",
    "    --help     print this text",
    "    --version  print the version",
    "",
    "Example:",
    "TolvekPack --upper master.dat master",
    "    packs the tree under master into master.dat",
    "",
    "Note:",
    "    \".\" in output means that the file or block of file is stored as is,",
    "    \"#\" - block of the file is compressed with LZSS.",
    "    Links and other files that are not regular files are skipped with a note.",
};

void Pack(const PackCommand& command, const PackSettings& settings, PackConsole& console) {
  // The archive's name goes to the scan so that an archive already lying inside the source tree is
  // not packed into itself.
  const ScanOptions scanOptions{command.options.upper, command.archiveName};
  const SourceTree tree = ScanSourceTree(command.sourceDir, scanOptions,
                                         [&](std::string_view text) { console.Note(text); });
  const PackTotals totals =
      PackArchive(tree, command.archiveName, command.options, settings, console);
  console.Line(FormatSummary(totals));
}

}  // namespace

std::string FormatSummary(const PackTotals& totals) {
  std::string text = "Packed " + std::to_string(totals.entries) +
                     (totals.entries == 1 ? " entry: " : " entries: ") +
                     std::to_string(totals.bytesIn) + " bytes in, " +
                     std::to_string(totals.bytesOut) + " bytes out (";
  // Nothing went in when the tree is empty or holds only empty files; returning here also avoids
  // dividing by zero.
  if (totals.bytesIn == 0) {
    return text + "n/a)";
  }
  // Works in tenths of a percent, and adding half the divisor rounds to the nearest: for 800 out
  // of 1200, (800000 + 600) / 1200 is 667, printed as 66.7.
  const std::int64_t tenths = (totals.bytesOut * 1000 + totals.bytesIn / 2) / totals.bytesIn;
  return text + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%)";
}

int RunPack(const std::vector<std::string>& arguments, Console& console,
            const PackSettings& settings) {
  PackConsole packConsole(console);
  std::string failure;
  try {
    PackCommand command;
    try {
      command = ParsePackArguments(arguments);
    } catch (const IoError&) {
      // The options were never handed over, so quiet is still off and the title appears above the
      // error even if the line held --quiet.
      packConsole.Line(kPackTitleLine);
      throw;
    }
    if (command.action != PackAction::Pack) {
      packConsole.Line(kPackTitleLine);
      if (command.action == PackAction::Help) {
        for (std::string_view line : kUsageText) {
          packConsole.Line(line);
        }
      }
    } else {
      // Must come before the title line, which quiet suppresses. The help and version branch never
      // sets it, so their text prints even with --quiet.
      packConsole.SetQuiet(command.options.quiet);
      packConsole.Line(kPackTitleLine);
      Pack(command, settings, packConsole);
    }
    // Flushed inside the try, so that output the console cannot deliver ends in the failing status
    // and not in success.
    packConsole.Flush();
    return kExitSuccess;
  } catch (const IoError& error) {
    failure = error.message;
  } catch (const std::bad_alloc&) {
    failure = "Out of memory";
  }
  // Reporting may raise as well, so it has its own handler and the function still returns a
  // status.
  try {
    packConsole.Error(failure);
    packConsole.Flush();
  } catch (const IoError&) {
    // The console itself is what failed; there is nowhere left to say so.
  }
  return kExitFailure;
}

}  // namespace tolvek::pack

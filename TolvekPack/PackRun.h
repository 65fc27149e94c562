// The frame of a TolvekPack run: title line, arguments, usage and version, the scan, the packing,
// the summary line, and the one handler that turns every failure into the error line.
#pragma once

#include <string>
#include <vector>

#include "Console.h"
#include "PackArchive.h"

namespace tolvek::pack {

// Runs the packer once over the arguments (the program's name not among them) and returns the
// exit status: 0 after the archive has been written and after --help or --version, 1 after an
// error line and when the console cannot be written.
int RunPack(const std::vector<std::string>& arguments, Console& console,
            const PackSettings& settings = {});

// "Packed 3 entries: 1200 bytes in, 800 bytes out (66.7%)"; the ratio is out to in, rounded to
// a tenth of a percent, and "n/a" when nothing went in.
std::string FormatSummary(const PackTotals& totals);

}  // namespace tolvek::pack

// Turning the process's command line into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// Splits a command line given as one string into words; word 0 is the program's own name.
// Codes 1 to 32 separate words; a double quote opens a stretch, up to the next double quote or the
// end of the line, in which separators belong to the word; the quotes themselves are dropped.
// An empty pair of quotes where a word would begin is skipped. A backslash is an ordinary
// character. The words end at the first empty one.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Arguments already split by the platform, minus the program's name and minus empty arguments,
// so that later ones move up.
std::vector<std::string> ArgumentsFromArgv(int argc, const char* const* argv);

// The program's arguments, without its name: the platform's one-string command line split as
// above where there is one (Windows), otherwise argv as delivered, empty arguments dropped.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace tolvek

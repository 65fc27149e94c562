// TolvekPack's command line: GNU-style long options and the two names.
#pragma once

#include <string>
#include <vector>

#include "LZSS32.h"

namespace tolvek::pack {

struct PackOptions {
  bool store = false;  // every entry plain
  LZSS32::Effort effort = LZSS32::Effort::Best;
  bool upper = false;  // fold a to z in every stored name
  bool quiet = false;  // no title, entry lines or summary; notes and errors still appear
};

enum class PackAction { Pack, Help, Version };

struct PackCommand {
  PackAction action = PackAction::Pack;
  PackOptions options;
  std::string archiveName;
  std::string sourceDir;
};

// Options may stand anywhere among the names, and "--" makes every later argument a name. Of
// --fast and --best the last one counts. --help and --version win over everything else once the
// whole line has been read. A word that starts with "-" and is no option, or a count of names
// other than two, raises a failure whose message says what is wrong.
PackCommand ParsePackArguments(const std::vector<std::string>& arguments);

}  // namespace tolvek::pack

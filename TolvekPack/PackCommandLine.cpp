/*
 * Turns the argument list into a command in one pass, setting options as they are met and
 * collecting everything else as names. The names are counted only after the loop, once help and
 * version have been dealt with.
 */
#include "PackCommandLine.h"

#include "IoError.h"

namespace tolvek::pack {

PackCommand ParsePackArguments(const std::vector<std::string>& arguments) {
  PackCommand command;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    // An empty argument and a lone "-" count as names; the size test also comes before the look at
    // the first character.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      names.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--store") {
      command.options.store = true;
    } else if (argument == "--fast") {
      command.options.effort = LZSS32::Effort::Fast;
    } else if (argument == "--best") {
      command.options.effort = LZSS32::Effort::Best;
    } else if (argument == "--upper") {
      command.options.upper = true;
    } else if (argument == "--quiet") {
      command.options.quiet = true;
    } else if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else {
      RaiseFailure("Unrecognised option " + argument + " (TolvekPack --help lists the options)");
    }
  }
  // Returns before the names are counted, so "--help" works alone. An unknown option has still
  // raised in the loop, and help wins when both were given.
  if (help || version) {
    command.action = help ? PackAction::Help : PackAction::Version;
    return command;
  }
  if (names.size() != 2) {
    RaiseFailure(std::string(names.size() < 2 ? "Too few" : "Too many") +
                 " names: expected <dat_file_name> <source_dir> (TolvekPack --help shows usage)");
  }
  command.archiveName = names[0];
  command.sourceDir = names[1];
  return command;
}

}  // namespace tolvek::pack

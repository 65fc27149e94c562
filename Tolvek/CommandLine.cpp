#include "CommandLine.h"

#include "Platform.h"

namespace tolvek {
namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  // A byte 0 ends the line, as it would end the string that the system hands over.
  commandLine = commandLine.substr(0, commandLine.find('\0'));
  std::vector<std::string> words;
  std::size_t at = 0;
  const std::size_t end = commandLine.size();
  for (;;) {
    // Skip separators, and empty quote pairs together with the separators after them.
    for (;;) {
      while (at < end && IsSeparator(commandLine[at])) {
        ++at;
      }
      if (at + 1 < end && commandLine[at] == '"' && commandLine[at + 1] == '"') {
        at += 2;
        continue;
      }
      break;
    }
    std::string word;
    bool quoted = false;
    while (at < end && (quoted || !IsSeparator(commandLine[at]))) {
      if (commandLine[at] == '"') {
        quoted = !quoted;
      } else {
        word.push_back(commandLine[at]);
      }
      ++at;
    }
    if (word.empty()) {
      return words;
    }
    words.push_back(std::move(word));
  }
}

std::vector<std::string> ArgumentsFromArgv(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') {
      arguments.emplace_back(argv[i]);
    }
  }
  return arguments;
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  const std::optional<std::string> commandLine = platform::RawCommandLine();
  if (!commandLine) {
    return ArgumentsFromArgv(argc, argv);
  }
  std::vector<std::string> words = SplitCommandLine(*commandLine);
  if (!words.empty()) {
    words.erase(words.begin());  // word 0 is the program's own name
  }
  return words;
}

}  // namespace tolvek

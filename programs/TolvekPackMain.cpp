// TolvekPack: builds a DAT archive from a directory tree. A thin entry over the library.
#include "CommandLine.h"
#include "Console.h"
#include "PackRun.h"
#include "Platform.h"

int main(int argc, char** argv) {
  const std::optional<std::string> commandLine = platform::RawCommandLine();
  std::vector<std::string> arguments;
  if (commandLine) {
    arguments = tolvek::SplitCommandLine(*commandLine);
    if (!arguments.empty()) {
      arguments.erase(arguments.begin());  // word 0 is the program's own name
    }
  } else {
    arguments = tolvek::ArgumentsFromArgv(argc, argv);
  }
  tolvek::StandardOutputSink sink;
  tolvek::Console console(sink);
  return tolvek::pack::RunPack(arguments, console);
}

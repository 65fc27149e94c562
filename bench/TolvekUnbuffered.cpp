// TolvekUnbuffered: the Tolvek program with the archive read buffer turned off, so that every
// index field is one system call. The baseline of the listing benchmark; not for users.
#include "CommandLine.h"
#include "Console.h"
#include "Platform.h"
#include "Run.h"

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
  return tolvek::Run(arguments, console, tolvek::RunSettings{.archiveReadBuffer = 0});
}

// TolvekUnbuffered: the Tolvek program with the archive read buffer turned off, so that every
// index field is one system call. The baseline of the listing benchmark; not for users.
#include "CommandLine.h"
#include "Console.h"
#include "Run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = tolvek::ProgramArguments(argc, argv);
  tolvek::StandardOutputSink sink;
  tolvek::Console console(sink);
  return tolvek::Run(arguments, console, tolvek::RunSettings{.archiveReadBuffer = 0});
}

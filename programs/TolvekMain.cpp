// Tolvek: lists and extracts the entries of a DAT archive. A thin entry over the library.
#include "CommandLine.h"
#include "Console.h"
#include "Run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = tolvek::ProgramArguments(argc, argv);
  tolvek::StandardOutputSink sink;
  tolvek::Console console(sink);
  return tolvek::Run(arguments, console);
}

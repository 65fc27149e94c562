// TolvekPack: builds a DAT archive from a directory tree. A thin entry over the library.
#include "CommandLine.h"
#include "Console.h"
#include "PackRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = tolvek::ProgramArguments(argc, argv);
  tolvek::StandardOutputSink sink;
  tolvek::Console console(sink);
  return tolvek::pack::RunPack(arguments, console);
}

// Temporary directories, files, a console that captures bytes, and runs of the tool in-process
// and as a child process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveBuilder.h"
#include "Console.h"

namespace testing_support {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// Every file and directory under root, relative, with "/" and a trailing "/" for directories,
// sorted: the tree a run left behind.
std::vector<std::string> ListTree(const std::filesystem::path& root);

class CaptureSink final : public tolvek::ConsoleSink {
 public:
  explicit CaptureSink(bool interactive = false) : interactive_(interactive) {}
  void Send(std::string_view bytes) override { text.append(bytes); }
  bool IsInteractive() const override { return interactive_; }
  std::string text;

 private:
  bool interactive_;
};

struct RunResult {
  std::string output;
  int status;
};

// Runs the tool in-process with the given current directory.
RunResult RunInProcess(const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory);

// The title line with its line end, as every run begins.
std::string Title();

// Messages whose number is the host's own: a directory opened as a file (EISDIR; Windows says
// ERROR_ACCESS_DENIED, one of the named causes) and a seek to a negative position (EINVAL;
// ERROR_NEGATIVE_SEEK).
#ifdef _WIN32
inline constexpr std::string_view kDirectoryOpenedAsFile = "File access denied";
inline constexpr std::string_view kNegativeSeek = "I/O error 131";
#else
inline constexpr std::string_view kDirectoryOpenedAsFile = "I/O error 21";
inline constexpr std::string_view kNegativeSeek = "I/O error 22";
#endif

struct ProcessOptions {
  std::vector<std::string> arguments;
  std::filesystem::path directory;
#ifndef _WIN32
  // Set up in the child before it starts the tool: rlimits, closing standard output and so on.
  std::function<void()> inChild;
#endif
  // A standard output that refuses every write: /dev/full on POSIX, a pipe without a reader on
  // Windows.
  bool stdoutToDevFull = false;
  bool stdoutClosed = false;
  // POSIX only: Windows has no pseudo-terminal to offer.
  bool stdoutPseudoTerminal = false;
};

struct ProcessResult {
  std::string output;
  int exitStatus;  // -1 when the process did not exit normally
  int signal;      // the signal that ended it, or 0
};

// Runs the built Tolvek executable. On Windows the arguments are written into one command line,
// each in double quotes, which the tool's splitter takes apart again.
ProcessResult RunTolvekProcess(const ProcessOptions& options);

#ifdef _WIN32
// Starts the built Tolvek.exe with its own quoted path, a space and then commandLine exactly as
// given, in options.directory; options.arguments are not used.
ProcessResult RunTolvekCommandLine(const std::string& commandLine, const ProcessOptions& options);
#endif

}  // namespace testing_support

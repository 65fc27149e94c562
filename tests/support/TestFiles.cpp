/*
 * Supplies tests with temporary directories, file helpers and two ways to run the tool.
 * RunInProcess calls tolvek::Run inside the test and captures what it prints; RunTolvekProcess
 * starts the real program and collects its standard output and how it ended. Windows goes through
 * RunTolvekCommandLine, which passes on a raw command line, while the other branch forks and
 * executes. Both read the output to its end before waiting for the child, because a child blocked
 * on a full pipe would never exit.
 */
#include "TestFiles.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Run.h"

namespace testing_support {

#ifdef _WIN32
TempDir::TempDir() {
  // No mkdtemp: the process id and a counter make the name, and create_directory refuses a name
  // that is taken, so a stale directory is never reused.
  static unsigned counter = 0;
  const std::string stem = "tolvek-test-" + std::to_string(::GetCurrentProcessId()) + "-";
  // counter is static, so a second TempDir in the same process moves on to the next number.
  // create_directory returns false for an existing directory, which leads to another attempt.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / (stem + std::to_string(counter++));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary directory");
}
#else
TempDir::TempDir() {
  // mkdtemp creates the directory and writes its final name over the X's, so the pattern has to be
  // a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvek-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}
#endif

#ifdef _WIN32
namespace {

// Removes a tree given as a "\\?\" path, which may be longer than MAX_PATH: extraction tests
// make such trees, and std::filesystem cannot walk them. Read-only files are deleted too.
void RemoveTree(const std::wstring& path) {
  // Children go first, since RemoveDirectoryW takes only empty directories, and the search is
  // closed before that call because an open one can hold the directory. Failures are passed over.
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following "." or ".." would recurse without end or leave the tree.
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring child = path + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(child.c_str());
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(path.c_str());
}

}  // namespace

TempDir::~TempDir() {
  std::error_code ignored;
  // "\\?\" paths reach the file system without being normalized, so the path has to be absolute
  // and use backslashes.
  const std::filesystem::path absolute = std::filesystem::absolute(path_, ignored);
  RemoveTree(L"\\\\?\\" + std::filesystem::path(absolute).make_preferred().wstring());
}
#else
TempDir::~TempDir() {
  // The error_code overloads let a failed cleanup pass silently instead of throwing from a
  // destructor.
  std::error_code ignored;
  // Tests may leave directories without write permission behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}
#endif

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  // Binary mode keeps "\n" bytes from becoming "\r\n" on Windows. A failed open also ends in the
  // throw below, as the stream stays in its failed state.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListTree(const std::filesystem::path& root) {
  std::vector<std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Forward slashes on each system, and the sort in place of the iterator's unspecified order,
    // let one expected list serve everywhere.
    std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      name += '/';
    }
    tree.push_back(std::move(name));
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

RunResult RunInProcess(const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory) {
  // The current directory belongs to the whole process, so no other thread may rely on it during
  // the run. It is put back before returning also because Windows will not remove a directory that
  // is still current, and a caller's TempDir may be deleted next.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  CaptureSink sink;
  tolvek::Console console(sink);
  const int status = tolvek::Run(arguments, console);
  std::filesystem::current_path(previous);
  return {sink.text, status};
}

std::string Title() {
  return std::string(tolvek::kTitleLine) + "\r\n";
}

#ifdef _WIN32
namespace {

struct OwnedHandle {
  // nullptr and INVALID_HANDLE_VALUE both count as no handle, as Win32 calls report failure with
  // one or the other. Close resets value, so the destructor does nothing after an early Close. Do
  // not copy: each copy would close the same handle.
  HANDLE value = nullptr;
  ~OwnedHandle() { Close(); }
  void Close() {
    if (value != nullptr && value != INVALID_HANDLE_VALUE) {
      ::CloseHandle(value);
    }
    value = nullptr;
  }
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " failed with " + std::to_string(::GetLastError()));
}

}  // namespace

ProcessResult RunTolvekCommandLine(const std::string& commandLine, const ProcessOptions& options) {
  if (options.stdoutPseudoTerminal) {
    throw std::invalid_argument("no pseudo-terminal on Windows");
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
  // Both ends are created inheritable; the read end is then excluded, so the child receives only
  // the end it writes to.
  if (!::CreatePipe(&readEnd.value, &writeEnd.value, &inheritable, 0)) {
    Fail("CreatePipe");
  }
  ::SetHandleInformation(readEnd.value, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle nul;
  nul.value = ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritable, OPEN_EXISTING, 0, nullptr);
  if (nul.value == INVALID_HANDLE_VALUE) {
    Fail("CreateFile NUL");
  }
  if (options.stdoutToDevFull) {
    readEnd.Close();  // with nobody to read the pipe, every write to it fails
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.value;
  startup.hStdOutput = options.stdoutClosed ? nullptr : writeEnd.value;
  startup.hStdError = nul.value;
  // Made absolute while the current directory is still the one the test started in: the path may
  // be rooted without a drive.
  const std::string program = std::filesystem::absolute(TOLVEK_EXE).string();
  // The program is quoted in case its path has spaces; commandLine follows untouched, which lets a
  // test check the tool's own splitting.
  std::string line = "\"" + program + "\" " + commandLine;
  const std::string directory = options.directory.string();
  PROCESS_INFORMATION process{};
  // TRUE lets the child inherit the pipe and NUL handles; a null directory starts it in the test's
  // current one.
  if (!::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    Fail("CreateProcess " + program);
  }
  OwnedHandle processHandle{process.hProcess};
  ::CloseHandle(process.hThread);
  writeEnd.Close();  // the child holds the only write end now, so its exit ends the reads

  std::string output;
  // readEnd is null when stdoutToDevFull closed it above; output then stays empty.
  if (readEnd.value != nullptr) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd.value, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      output.append(buffer, got);
    }
  }
  ::WaitForSingleObject(processHandle.value, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(processHandle.value, &code);
  // An exception that ended the process shows as its NTSTATUS, an error severity code.
  const bool crashed = (code & 0xC0000000u) == 0xC0000000u;
  // 0xC0000005, an access violation, has both top bits set and is returned as -1; an ordinary
  // status such as 1 passes through.
  return ProcessResult{output, crashed ? -1 : static_cast<int>(code), 0};
}

ProcessResult RunTolvekProcess(const ProcessOptions& options) {
  std::string commandLine;
  for (const std::string& argument : options.arguments) {
    // The tool's splitter has no escape for a quote inside a quoted stretch.
    if (argument.find('"') != std::string::npos) {
      throw std::invalid_argument("an argument with a double quote cannot be passed");
    }
    if (!commandLine.empty()) {
      commandLine += ' ';
    }
    // The quotes keep an argument with spaces, such as my a.dat, in one piece.
    commandLine += '"' + argument + '"';
  }
  return RunTolvekCommandLine(commandLine, options);
}
#else
ProcessResult RunTolvekProcess(const ProcessOptions& options) {
  int readEnd = -1;
  int writeEnd = -1;
  int ptyMaster = -1;
  // The master of the pseudo-terminal stands in for the pipe's read end and the slave for its
  // write end, so the code below serves both.
  if (options.stdoutPseudoTerminal) {
    int ptySlave = -1;
    if (::openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    readEnd = ptyMaster;
    writeEnd = ptySlave;
  } else {
    int fds[2];
    if (::pipe(fds) != 0) {
      throw std::runtime_error("pipe failed");
    }
    readEnd = fds[0];
    writeEnd = fds[1];
  }

  const pid_t child = ::fork();
  // The child never leaves this branch by returning: it becomes the tool or calls _exit, which
  // skips the exit handlers and buffered output copied from the test process. Status 125 means the
  // directory could not be entered, 126 that the program could not be started.
  if (child == 0) {
    ::close(readEnd);
    if (options.stdoutToDevFull) {
      // Writes to /dev/full fail with ENOSPC, as on a full disk.
      const int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, STDOUT_FILENO);
    } else if (options.stdoutClosed) {
      ::close(STDOUT_FILENO);
    } else {
      if (options.stdoutPseudoTerminal) {
        // Keep the terminal from turning "\n" into "\r\n", so the bytes read are those written.
        struct termios raw {};
        ::tcgetattr(writeEnd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(writeEnd, TCSANOW, &raw);
      }
      ::dup2(writeEnd, STDOUT_FILENO);
    }
    ::close(writeEnd);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
      ::_exit(125);
    }
    // Called last before execv, with streams and directory already set up.
    if (options.inChild) {
      options.inChild();
    }
    std::vector<char*> argv;
    std::string program = TOLVEK_EXE;
    argv.push_back(program.data());
    // execv wants writable char pointers, so the arguments are copied; argv points into these
    // strings, which must stay unchanged until the call.
    std::vector<std::string> arguments = options.arguments;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  ::close(writeEnd);
  std::string output;
  char buffer[4096];
  // The parent has closed its own write end by now; otherwise read would go on waiting after the
  // child had gone.
  for (;;) {
    const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
    if (got <= 0) {
      break;  // a pseudo-terminal reports EIO once the child has closed it
    }
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(readEnd);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A normal exit fills exitStatus and leaves signal 0; a child killed by SIGKILL yields
  // exitStatus -1 and signal 9.
  ProcessResult result{output, -1, 0};
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}
#endif

}  // namespace testing_support

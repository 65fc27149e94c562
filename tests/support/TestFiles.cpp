#include "TestFiles.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Run.h"

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvek-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave directories without write permission behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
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

ProcessResult RunTolvekProcess(const ProcessOptions& options) {
  int readEnd = -1;
  int writeEnd = -1;
  int ptyMaster = -1;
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
  if (child == 0) {
    ::close(readEnd);
    if (options.stdoutToDevFull) {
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
    if (options.inChild) {
      options.inChild();
    }
    std::vector<char*> argv;
    std::string program = TOLVEK_EXE;
    argv.push_back(program.data());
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
  ProcessResult result{output, -1, 0};
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace testing_support

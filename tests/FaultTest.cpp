// Faults of the system around a run of the built tool: no file descriptors left, permissions
// that refuse, a disk that fills, an archive cut short while it is read, and a standard output
// that cannot take the text. Each ends with its error line, or for standard output with status 1
// or death by SIGPIPE, never with a hang, and keeps every byte written before the fault.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Console.h"
#include "Run.h"
#include "TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOLVEK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEK_SANITIZED 1
#endif
#endif

namespace {

using testing_support::ArchiveBuilder;
using testing_support::Bytes;
using testing_support::CompressedBlock;
using testing_support::Concat;
using testing_support::LiteralsOnly;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunTolvekProcess;
using testing_support::StoredBlock;
using testing_support::TempDir;
using testing_support::TestEntry;
using testing_support::Title;
using testing_support::ToBytes;

Bytes Pattern(std::size_t n, unsigned salt = 0) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + salt);
  }
  return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t n) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Lets `extra` more descriptors be opened in this process, and then no more.
void LimitOpenFiles(int extra) {
  const int lowestFree = ::fcntl(STDIN_FILENO, F_DUPFD, 0);
  ::close(lowestFree);
  const rlimit limit{static_cast<rlim_t>(lowestFree + extra),
                     static_cast<rlim_t>(lowestFree + extra)};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The undefined-behaviour sanitizer opens a pipe to look at an object's type the first time it
// meets it, and reports a bad type when it cannot: no test of the descriptor limit there.
#ifdef TOLVEK_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr int kCannotDropPrivileges = 77;

// In the child: root passes every permission check, so as root become an unprivileged user, whom
// permissions stop. The test's directory must be open to that user.
void BecomeUnprivileged() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    ::_exit(kCannotDropPrivileges);
  }
}

// A child hook that becomes the unprivileged user and runs the tool in-process there. The run is
// the library's rather than the executable's, since the build tree may lie where that user
// cannot reach.
std::function<void()> RunUnprivileged(std::vector<std::string> arguments) {
  return [arguments = std::move(arguments)] {
    BecomeUnprivileged();
    tolvek::StandardOutputSink sink;
    tolvek::Console console(sink);
    ::_exit(tolvek::Run(arguments, console));
  };
}

class Fault : public testing::Test {
 protected:
  ProcessOptions Options(std::vector<std::string> arguments) const {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.directory = dir.path();
    return options;
  }

  TempDir dir;
};

TEST_F(Fault, NoDescriptorLeftForTheArchive) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  }
  testing_support::WriteFile(dir / "a.dat", ArchiveBuilder().Plain("A.BIN", ToBytes("a")).Build());
  auto options = Options({});
  // The executable itself needs a descriptor to load its libraries, and the archive is the first
  // file it opens: so this run is the library's, in the child, after the limit is set.
  options.inChild = [] {
    LimitOpenFiles(0);
    tolvek::StandardOutputSink sink;
    tolvek::Console console(sink);
    ::_exit(tolvek::Run({"-l", "a.dat"}, console));
  };
  const ProcessResult result = RunTolvekProcess(options);
  EXPECT_EQ(result.output, Title() + "\r\nError: Too many open files\r\n");
  EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(Fault, NoDescriptorLeftForTheEntryFile) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
  }
  testing_support::WriteFile(dir / "a.dat", ArchiveBuilder().Plain("A.BIN", ToBytes("a")).Build());
  auto options = Options({"-ep", "a.dat"});
  options.inChild = [] { LimitOpenFiles(1); };  // the archive's
  const ProcessResult result = RunTolvekProcess(options);
  EXPECT_EQ(result.output, Title() + "A.BIN \r\nError: Too many open files\r\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "A.BIN"));
}

TEST_F(Fault, ArchiveThatIsADirectory) {
  std::filesystem::create_directory(dir / "folder");
  for (const char* command : {"-l", "-ep"}) {
    const ProcessResult result = RunTolvekProcess(Options({command, "folder"}));
    EXPECT_EQ(result.output, Title() + "\r\nError: I/O error 21\r\n") << command;  // EISDIR
    EXPECT_EQ(result.exitStatus, 1);
  }
}

TEST_F(Fault, ArchiveTheUserMayNotRead) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  testing_support::WriteFile(dir / "a.dat", ArchiveBuilder().Plain("A.BIN", ToBytes("a")).Build());
  std::filesystem::permissions(dir / "a.dat", std::filesystem::perms::none);
  auto options = Options({});
  options.inChild = RunUnprivileged({"-ep", "a.dat"});
  const ProcessResult result = RunTolvekProcess(options);
  if (result.exitStatus == kCannotDropPrivileges) {
    GTEST_SKIP() << "running as root without a way to become another user";
  }
  EXPECT_EQ(result.output, Title() + "\r\nError: File access denied\r\n");
  EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(Fault, ExtractionDirectoryTheUserMayNotWrite) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::filesystem::path locked = dir / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  struct Case {
    std::string path;
    std::string message;
  };
  // Without its directory, made in vain, the file's name names a missing level.
  for (const Case& c :
       {Case{"A.BIN", "File access denied"}, Case{"SUB\\A.BIN", "Invalid filename"}}) {
    testing_support::WriteFile(dir / "a.dat", ArchiveBuilder().Plain(c.path, ToBytes("a")).Build());
    auto options = Options({});
    options.directory = locked;
    options.inChild = RunUnprivileged({"-ep", "../a.dat"});
    const ProcessResult result = RunTolvekProcess(options);
    if (result.exitStatus == kCannotDropPrivileges) {
      GTEST_SKIP() << "running as root without a way to become another user";
    }
    EXPECT_EQ(result.output, Title() + c.path + " \r\nError: " + c.message + "\r\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(std::filesystem::is_empty(locked)) << c.path;
  }
}

// The file size limit stands in for a full disk: a write that crosses it takes the bytes up to
// it, and one that starts at it is refused outright with EFBIG.
TEST_F(Fault, DiskFullKeepsTheBytesWrittenAndEndsTheLine) {
  const Bytes data = Pattern(100'000);
  const Bytes packed = Concat({StoredBlock(Slice(data, 0, 32'767)),
                               CompressedBlock(LiteralsOnly(Slice(data, 32'767, 20'000))),
                               StoredBlock(Slice(data, 52'767, 32'767))});
  struct Case {
    std::string name;
    Bytes archive;
    rlim_t limit;
    std::string line;
  };
  const Case cases[] = {
      {"compressed block cut", ArchiveBuilder().Packed("P.BIN", 85'534, packed).Build(), 40'000,
       "P.BIN \tpacked file  .#\r\nError: Disk full\r\n"},
      {"stored block cut", ArchiveBuilder().Packed("P.BIN", 85'534, packed).Build(), 60'000,
       "P.BIN \tpacked file  .#.\r\nError: Disk full\r\n"},
      {"packed, limit between blocks", ArchiveBuilder().Packed("P.BIN", 85'534, packed).Build(),
       32'767, "P.BIN \tpacked file  .#\r\nError: I/O error 27\r\n"},
      {"plain, limit between pieces", ArchiveBuilder().Plain("P.BIN", data).Build(), 65'536,
       "P.BIN \tplain file  .\r\nError: I/O error 27\r\n"},
  };
  for (const Case& c : cases) {
    testing_support::WriteFile(dir / "a.dat", c.archive);
    std::filesystem::remove(dir / "P.BIN");
    auto options = Options({"-ep", "a.dat"});
    options.inChild = [limit = c.limit] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit fileSize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
    };
    const ProcessResult result = RunTolvekProcess(options);
    EXPECT_EQ(result.output, Title() + c.line) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(ReadFile(dir / "P.BIN"), Slice(data, 0, c.limit)) << c.name;
  }
}

// An entry file that is a FIFO read by a thread of the test. The pipe holds 4,096 bytes, so the
// tool, writing a piece of 65,536, waits inside that write until the thread reads on: held after
// reading the piece and before reading the next. The thread calls atFirstBytes then, while the
// tool waits, and afterwards reads everything that comes.
class HeldEntryFile {
 public:
  HeldEntryFile(const std::filesystem::path& path, std::function<void()> atFirstBytes)
      : atFirstBytes_(std::move(atFirstBytes)) {
    received_.reserve(1 << 20);  // the thread must not allocate while the test forks
    if (::mkfifo(path.c_str(), 0666) != 0) {
      throw std::runtime_error("mkfifo failed");
    }
    // Read and write: the tool's open finds a reader at once, and the FIFO never reports an end.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || ::fcntl(fd_, F_SETPIPE_SZ, 4096) < 0) {
      throw std::runtime_error("cannot set up the FIFO");
    }
    reader_ = std::thread([this] { Read(); });
  }
  ~HeldEntryFile() {
    if (reader_.joinable()) {
      Finish();
    }
  }
  HeldEntryFile(const HeldEntryFile&) = delete;
  HeldEntryFile& operator=(const HeldEntryFile&) = delete;

  // Once the tool has ended: every byte it wrote into the FIFO.
  Bytes Finish() {
    toolEnded_ = true;
    reader_.join();
    ::close(fd_);
    return received_;
  }

 private:
  void Read() {
    std::uint8_t buffer[4096];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      const bool ended = toolEnded_;
      if (::poll(&ready, 1, 20) > 0) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
          received_.insert(received_.end(), buffer, buffer + got);
          if (atFirstBytes_) {
            std::exchange(atFirstBytes_, nullptr)();
          }
          continue;
        }
      }
      if (ended) {
        return;  // nothing came after the tool had ended
      }
    }
  }

  int fd_ = -1;
  std::function<void()> atFirstBytes_;
  std::atomic<bool> toolEnded_ = false;
  Bytes received_;
  std::thread reader_;
};

// An archive whose second entry, HELD.BIN, lies far beyond what the index reads bring in, so that
// every piece of it is read from the file when it is copied.
struct HeldArchive {
  static constexpr std::int32_t kHeldOffset = 1 << 20;
  Bytes first = ToBytes("the entry before");
  Bytes held = Pattern(3 * 65'536, 1);
  Bytes last = ToBytes("the entry after");

  Bytes Build() const {
    const std::int32_t size = static_cast<std::int32_t>(held.size());
    Bytes archive = ArchiveBuilder()
                        .Plain("FIRST.TXT", first)
                        .Entry(TestEntry{"HELD.BIN", 32, size, {}, kHeldOffset})
                        .Plain("LAST.TXT", last)
                        .Build();
    archive.resize(kHeldOffset);
    archive.insert(archive.end(), held.begin(), held.end());
    return archive;
  }
};

TEST_F(Fault, ArchiveCutShortWhileAnEntryIsCopied) {
  const HeldArchive archive;
  testing_support::WriteFile(dir / "a.dat", archive.Build());
  // While the tool holds the first piece, the file loses all but 100 bytes of the entry: the
  // piece in hand is written whole, and the next read finds the end.
  constexpr std::size_t kLeft = 100;
  HeldEntryFile heldFile(dir / "HELD.BIN", [this] {
    std::filesystem::resize_file(dir / "a.dat", HeldArchive::kHeldOffset + kLeft);
  });
  const ProcessResult result = RunTolvekProcess(Options({"-ep", "a.dat"}));
  const Bytes received = heldFile.Finish();

  EXPECT_EQ(result.output, Title() +
                               "FIRST.TXT \tplain file  .\r\n"
                               "HELD.BIN \tplain file  .\r\n"
                               "Error: Read beyond end of file\r\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(ReadFile(dir / "FIRST.TXT"), archive.first);
  EXPECT_EQ(received, Slice(archive.held, 0, 65'536));
  EXPECT_FALSE(std::filesystem::exists(dir / "LAST.TXT"));
}

TEST_F(Fault, UnusableStandardOutputEndsTheRunBeforeAnythingIsMade) {
  testing_support::WriteFile(dir / "a.dat", HeldArchive().Build());
  for (const bool devFull : {false, true}) {
    auto options = Options({"-ep", "a.dat"});
    options.stdoutClosed = !devFull;
    options.stdoutToDevFull = devFull;
    const ProcessResult result = RunTolvekProcess(options);
    EXPECT_EQ(result.exitStatus, 1) << (devFull ? "/dev/full" : "closed");
    EXPECT_EQ(testing_support::ListTree(dir.path()), std::vector<std::string>{"a.dat"});
  }
}

TEST_F(Fault, StandardOutputPipeWhoseReaderLeaves) {
  const HeldArchive archive;
  testing_support::WriteFile(dir / "a.dat", archive.Build());
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  std::atomic<int> readEnd = pipeEnds[0];
  const int writeEnd = pipeEnds[1];
  // The reader leaves while the tool holds the first piece of HELD.BIN, with the title sent and
  // the lines since then still gathered in the console.
  HeldEntryFile heldFile(dir / "HELD.BIN", [&readEnd] { ::close(readEnd.exchange(-1)); });
  auto options = Options({"-ep", "a.dat"});
  options.inChild = [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); };
  const ProcessResult result = RunTolvekProcess(options);
  const Bytes received = heldFile.Finish();
  ::close(writeEnd);
  if (const int stillOpen = readEnd.exchange(-1); stillOpen >= 0) {
    ::close(stillOpen);
  }

  EXPECT_TRUE(result.signal == SIGPIPE || result.exitStatus == 1)
      << "status " << result.exitStatus << ", signal " << result.signal;
  // The console fails only when it sends the gathered lines, at the end of the run: every file
  // is whole.
  EXPECT_EQ(ReadFile(dir / "FIRST.TXT"), archive.first);
  EXPECT_EQ(received, archive.held);
  EXPECT_EQ(ReadFile(dir / "LAST.TXT"), archive.last);
}

}  // namespace

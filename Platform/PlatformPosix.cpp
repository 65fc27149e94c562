// POSIX side of the platform layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "IoError.h"
#include "Platform.h"

namespace platform {
namespace {

int Descriptor(FileHandle file) {
  return static_cast<int>(file.value);
}

// ENOENT means either that the file is missing or that a directory on its path is; the two have
// different messages, so look at the directory part.
bool ParentDirectoryExists(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos) {
    return true;
  }
  const std::string parent = slash == 0 ? std::string("/") : name.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int CodeForOpenFailure(int error, const std::string& name) {
  switch (error) {
    case ENOENT:
      return ParentDirectoryExists(name) ? tolvek::kFileNotFound : tolvek::kInvalidFilename;
    case ENOTDIR:
      return tolvek::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return tolvek::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
      return tolvek::kFileAccessDenied;
    default:
      return error;
  }
}

FileHandle OpenChecked(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    tolvek::RaiseIoError(CodeForOpenFailure(errno, name));
  }
  return FileHandle{fd};
}

}  // namespace

FileHandle OpenForReading(const std::string& name) {
  const FileHandle file = OpenChecked(name, O_RDONLY);
  // open() happily opens a directory for reading; its reads then fail with EISDIR. Refuse it at
  // once so the error names the cause before anything is read.
  struct stat info {};
  if (::fstat(Descriptor(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(Descriptor(file));
    tolvek::RaiseIoError(EISDIR);
  }
  return file;
}

FileHandle CreateForWriting(const std::string& name) {
  return OpenChecked(name, O_WRONLY | O_CREAT | O_TRUNC);
}

std::optional<FileHandle> CreateNewForWriting(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) {
      return std::nullopt;
    }
    tolvek::RaiseIoError(CodeForOpenFailure(errno, name));
  }
  return FileHandle{fd};
}

void FlushToDisk(FileHandle file) {
  while (::fsync(Descriptor(file)) != 0) {
    if (errno != EINTR) {
      tolvek::RaiseIoError(errno);
    }
  }
}

void RenameReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    tolvek::RaiseIoError(CodeForOpenFailure(errno, to));
  }
}

void RemoveFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0) {
    tolvek::RaiseIoError(CodeForOpenFailure(errno, name));
  }
}

std::size_t ReadSome(FileHandle file, void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(Descriptor(file), buffer, n);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      tolvek::RaiseIoError(errno);
    }
  }
}

std::size_t WriteSome(FileHandle file, const void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t put = ::write(Descriptor(file), buffer, n);
    if (put >= 0) {
      return static_cast<std::size_t>(put);
    }
    if (errno != EINTR) {
      tolvek::RaiseIoError(errno);
    }
  }
}

void SeekTo(FileHandle file, std::int64_t position) {
  if (::lseek(Descriptor(file), static_cast<off_t>(position), SEEK_SET) < 0) {
    tolvek::RaiseIoError(errno);
  }
}

void CloseFile(FileHandle file) {
  // A close interrupted by a signal has still released the descriptor on Linux: do not retry.
  if (::close(Descriptor(file)) != 0 && errno != EINTR) {
    tolvek::RaiseIoError(errno);
  }
}

bool MakeDirectory(const std::string& name) {
  return ::mkdir(name.c_str(), 0777) == 0 || errno == EEXIST;
}

FileHandle StandardOutput() {
  return FileHandle{STDOUT_FILENO};
}

bool IsInteractive(FileHandle file) {
  return ::isatty(Descriptor(file)) == 1;
}

std::string HostPath(std::string_view entryPath) {
  std::string host(entryPath);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

std::optional<std::string> RawCommandLine() {
  return std::nullopt;
}

}  // namespace platform

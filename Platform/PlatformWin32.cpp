// Win32 side of the platform layer, on the ANSI entry points so that names stay the bytes they
// were. The codes raised are GetLastError()'s own: Windows already numbers the four causes with
// fixed messages 2 to 5 (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES,
// ERROR_ACCESS_DENIED), so nothing is translated.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "IoError.h"
#include "Platform.h"

namespace platform {
namespace {

static_assert(ERROR_FILE_NOT_FOUND == tolvek::kFileNotFound);
static_assert(ERROR_PATH_NOT_FOUND == tolvek::kInvalidFilename);
static_assert(ERROR_TOO_MANY_OPEN_FILES == tolvek::kTooManyOpenFiles);
static_assert(ERROR_ACCESS_DENIED == tolvek::kFileAccessDenied);

HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file.value);
}

FileHandle FromHandle(HANDLE handle) {
  return FileHandle{reinterpret_cast<std::intptr_t>(handle)};
}

[[noreturn]] void RaiseLastError() {
  tolvek::RaiseIoError(static_cast<int>(::GetLastError()));
}

// ReadFile and WriteFile count in DWORDs; a larger request is served in part, as callers allow.
DWORD Clamp(std::size_t n) {
  return static_cast<DWORD>(std::min<std::size_t>(n, 0x7FFFFFFF));
}

FileHandle OpenChecked(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
  const HANDLE handle = ::CreateFileA(name.c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    RaiseLastError();
  }
  return FromHandle(handle);
}

}  // namespace

// A directory is refused by CreateFile itself (ERROR_ACCESS_DENIED): without
// FILE_FLAG_BACKUP_SEMANTICS it opens files only.
FileHandle OpenForReading(const std::string& name) {
  return OpenChecked(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

FileHandle CreateForWriting(const std::string& name) {
  return OpenChecked(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

std::optional<FileHandle> CreateNewForWriting(const std::string& name) {
  const HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_EXISTS) {
      return std::nullopt;
    }
    RaiseLastError();
  }
  return FromHandle(handle);
}

void FlushToDisk(FileHandle file) {
  if (!::FlushFileBuffers(Handle(file))) {
    RaiseLastError();
  }
}

// Within one volume this is a rename of the directory entry, which readers see happen at once.
// Write-through: the call returns only once the rename itself is on the disk.
void RenameReplacing(const std::string& from, const std::string& to) {
  if (!::MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RaiseLastError();
  }
}

void RemoveFile(const std::string& name) {
  if (!::DeleteFileA(name.c_str())) {
    RaiseLastError();
  }
}

std::size_t ReadSome(FileHandle file, void* buffer, std::size_t n) {
  DWORD got = 0;
  if (!::ReadFile(Handle(file), buffer, Clamp(n), &got, nullptr)) {
    // A pipe whose writer has gone reports its end this way.
    if (::GetLastError() == ERROR_BROKEN_PIPE) {
      return 0;
    }
    RaiseLastError();
  }
  return got;
}

std::size_t WriteSome(FileHandle file, const void* buffer, std::size_t n) {
  DWORD put = 0;
  if (!::WriteFile(Handle(file), buffer, Clamp(n), &put, nullptr)) {
    RaiseLastError();
  }
  return put;
}

void SeekTo(FileHandle file, std::int64_t position) {
  // Refused before the call, with the number that SetFilePointerEx itself gives for it.
  if (position < 0) {
    tolvek::RaiseIoError(ERROR_NEGATIVE_SEEK);
  }
  LARGE_INTEGER distance;
  distance.QuadPart = position;
  if (!::SetFilePointerEx(Handle(file), distance, nullptr, FILE_BEGIN)) {
    RaiseLastError();
  }
}

void CloseFile(FileHandle file) {
  if (!::CloseHandle(Handle(file))) {
    RaiseLastError();
  }
}

bool MakeDirectory(const std::string& name) {
  return ::CreateDirectoryA(name.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// A process started without a standard output has none (a null handle); writes to it fail like
// any other refused write.
FileHandle StandardOutput() {
  return FromHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool IsInteractive(FileHandle file) {
  return ::GetFileType(Handle(file)) == FILE_TYPE_CHAR;
}

// "\" is the native separator: entry paths name files as they stand.
std::string HostPath(std::string_view entryPath) {
  return std::string(entryPath);
}

// The line exactly as the starting program wrote it, for our own splitter; the C runtime's argv
// follows other quoting rules.
std::optional<std::string> RawCommandLine() {
  return std::string(::GetCommandLineA());
}

}  // namespace platform

// The platform layer: the only code that talks to the operating system. Files, standard output,
// directories and the process's command line, as plain procedures. Every refusal raises
// tolvek::IoError with a code: the four causes that have fixed messages (file not found, invalid
// filename, too many open files, access denied) are recognised by meaning and get codes 2 to 5;
// every other refusal keeps the system's own error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileHandle {
  std::intptr_t value = -1;
};

// Opens an existing file for reading only, without excluding other programs.
FileHandle OpenForReading(const std::string& name);

// Creates a file, or cuts an existing one to zero bytes, and opens it for writing.
FileHandle CreateForWriting(const std::string& name);

// Creates a file that does not exist yet and opens it for writing. Returns nothing when a file of
// that name is already there, so that the caller may choose another name; other refusals raise.
std::optional<FileHandle> CreateNewForWriting(const std::string& name);

// Hands every byte written so far to the storage device, so that the file survives a crash.
void FlushToDisk(FileHandle file);

// Renames a file, replacing whatever file the new name held, in one step: a reader of the new
// name sees the old file or the new one, never a mix.
void RenameReplacing(const std::string& from, const std::string& to);

void RemoveFile(const std::string& name);

// One read of at most n bytes; returns the number read, 0 at the end of the file.
std::size_t ReadSome(FileHandle file, void* buffer, std::size_t n);

// One write of n bytes; returns the number the system took, which may be fewer.
std::size_t WriteSome(FileHandle file, const void* buffer, std::size_t n);

// Moves to a position counted from the start of the file. A negative position is refused.
void SeekTo(FileHandle file, std::int64_t position);

void CloseFile(FileHandle file);

// Creates one directory; returns whether a directory or another file of that name now exists,
// whether made now or found. A refusal is no failure: the creation of a file inside shows it.
bool MakeDirectory(const std::string& name);

FileHandle StandardOutput();

// Whether the handle is an interactive console rather than a file or a pipe.
bool IsInteractive(FileHandle file);

// An entry path, whose levels are separated by "\", as a name for this host's file system.
std::string HostPath(std::string_view entryPath);

// The command line as one string, where the platform hands it over that way (Windows); empty
// where the platform delivers the arguments already split (POSIX).
std::optional<std::string> RawCommandLine();

}  // namespace platform

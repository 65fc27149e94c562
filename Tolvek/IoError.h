// The one failure type of a run. Every file and console operation that does not succeed raises an
// IoError; it unwinds to the front end's handler, which prints its message and ends the run.
#pragma once

#include <string>

namespace tolvek {

// Codes 2 to 5 name causes that are recognised by meaning on every platform; 100 and 101 belong to
// the I/O layer itself. Every other code is the operating system's own error number.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kReadBeyondEndOfFile = 100;
inline constexpr int kDiskFull = 101;
// Failures that are no operating-system refusal (a refused path, an oversized block) carry no code.
inline constexpr int kNoCode = 0;

struct IoError {
  int code;
  std::string message;
};

// The message table: the text that a code selects.
inline std::string MessageForCode(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kInvalidFilename:
      return "Invalid filename";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kFileAccessDenied:
      return "File access denied";
    case kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case kDiskFull:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

[[noreturn]] inline void RaiseIoError(int code) {
  throw IoError{code, MessageForCode(code)};
}

// For failures of our own wording, which have no error number behind them.
[[noreturn]] inline void RaiseFailure(std::string message) {
  throw IoError{kNoCode, std::move(message)};
}

}  // namespace tolvek

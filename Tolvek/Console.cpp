#include "Console.h"

#include "IoError.h"
#include "Platform.h"

namespace tolvek {

void StandardOutputSink::Send(std::string_view bytes) {
  const platform::FileHandle out = platform::StandardOutput();
  while (!bytes.empty()) {
    const std::size_t put = platform::WriteSome(out, bytes.data(), bytes.size());
    if (put == 0) {
      RaiseIoError(kDiskFull);
    }
    bytes.remove_prefix(put);
  }
}

bool StandardOutputSink::IsInteractive() const {
  return platform::IsInteractive(platform::StandardOutput());
}

Console::Console(ConsoleSink& sink) : sink_(sink), interactive_(sink.IsInteractive()) {}

void Console::Write(std::string_view text) {
  if (interactive_) {
    sink_.Send(text);
    return;
  }
  pending_.append(text);
  if (pending_.size() >= kGatherLimit) {
    Flush();
  }
}

void Console::WriteLine(std::string_view text) {
  // One write for the text and its line end, so a terminal gets the line whole.
  std::string line;
  line.reserve(text.size() + kLineEnd.size());
  line.append(text).append(kLineEnd);
  Write(line);
}

void Console::Flush() {
  if (pending_.empty()) {
    return;
  }
  // Clear first: bytes a failing sink could not take are not offered again with the error line,
  // which would only fail the same way.
  std::string bytes;
  bytes.swap(pending_);
  sink_.Send(bytes);
}

}  // namespace tolvek

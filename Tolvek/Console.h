// The console: everything the tool says goes through one Console, which hands text to a sink
// (standard output in the program, a capture in tests). On an interactive sink every write goes
// out at once, so progress marks appear as they are made; otherwise text gathers in a small buffer
// and goes out when it fills or at Flush.
#pragma once

#include <string>
#include <string_view>

namespace tolvek {

class ConsoleSink {
 public:
  // Takes all the bytes, or raises IoError.
  virtual void Send(std::string_view bytes) = 0;
  virtual bool IsInteractive() const = 0;

 protected:
  ~ConsoleSink() = default;
};

// Standard output of the process.
class StandardOutputSink final : public ConsoleSink {
 public:
  void Send(std::string_view bytes) override;
  bool IsInteractive() const override;
};

inline constexpr std::string_view kLineEnd = "\r\n";

class Console {
 public:
  explicit Console(ConsoleSink& sink);

  void Write(std::string_view text);
  void EndLine() { Write(kLineEnd); }
  void WriteLine(std::string_view text);
  // Hands every gathered byte to the sink.
  void Flush();

 private:
  static constexpr std::size_t kGatherLimit = 64 * 1024;

  ConsoleSink& sink_;
  bool interactive_;
  std::string pending_;
};

}  // namespace tolvek

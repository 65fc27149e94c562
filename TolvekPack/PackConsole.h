// What TolvekPack says, in Tolvek's manner: CR LF line ends, standard output only. One line per
// entry as extraction would print it, notes on what was passed over, a summary, an error line.
#pragma once

#include <cstdint>
#include <string_view>

#include "Console.h"

namespace tolvek::pack {

inline constexpr std::string_view kPackTitleLine = "TolvekPack v1.2 - DAT archive packer";

class PackConsole {
 public:
  explicit PackConsole(Console& console) : console_(console) {}

  // Quiet: only notes and the error line are written.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  void Line(std::string_view text);
  // Notes are written whatever quiet says: they tell of files the archive will not hold.
  void Note(std::string_view text);
  // "PATH " first, so a long entry shows what is being packed; then "\tplain file  " or
  // "\tpacked file  " and the marks once the entry's form is settled.
  void BeginEntry(std::string_view path);
  void EndEntry(std::int32_t attributes, std::string_view marks);
  // Ends an entry line left open by the failure, then "Error: " and the message.
  void Error(std::string_view message);
  void Flush() { console_.Flush(); }

 private:
  Console& console_;
  bool quiet_ = false;
  bool lineOpen_ = false;
};

}  // namespace tolvek::pack

/*
 * Filters and shapes the packer's output before it reaches the console. An entry's line is written
 * in two halves, and lineOpen_ records that the second is still due, so an error message starts on
 * a line of its own.
 */
#include "PackConsole.h"

#include <string>

#include "ArchiveFormat.h"
#include "Extraction.h"

namespace tolvek::pack {

void PackConsole::Line(std::string_view text) {
  if (!quiet_) {
    console_.WriteLine(text);
  }
}

void PackConsole::Note(std::string_view text) {
  console_.WriteLine("Note: " + std::string(text));
}

void PackConsole::BeginEntry(std::string_view path) {
  if (!quiet_) {
    console_.Write(std::string(path) + " ");
    // Stays false in quiet mode, so Error then adds no stray line end.
    lineOpen_ = true;
  }
}

void PackConsole::EndEntry(std::int32_t attributes, std::string_view marks) {
  if (!quiet_) {
    console_.Write(attributes == kAttrPacked ? kPackedEntryText : kPlainEntryText);
    console_.Write(marks);
    console_.EndLine();
    lineOpen_ = false;
  }
}

void PackConsole::Error(std::string_view message) {
  if (lineOpen_) {
    console_.EndLine();
    lineOpen_ = false;
  }
  console_.WriteLine("Error: " + std::string(message));
}

}  // namespace tolvek::pack

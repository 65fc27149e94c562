/*
 * Formats one index record as a console line from the record and its joined path alone, without
 * touching the entry's data.
 */
#include "Listing.h"

namespace tolvek {

std::string FormatSizeColumn(std::int32_t value) {
  constexpr std::size_t kColumnWidth = 10;
  std::string text = std::to_string(value);
  // 517 gets seven spaces in front; -2147483648 has 11 characters and stays whole.
  if (text.size() < kColumnWidth) {
    text.insert(0, kColumnWidth - text.size(), ' ');
  }
  return text;
}

std::string_view KindMark(std::int32_t attributes) {
  switch (attributes) {
    case kAttrPlain:
      return ". ";
    case kAttrPacked:
      return "# ";
    default:
      return "? ";
  }
}

void ListEntry(Console& console, const EntryRecord& record, std::string_view path) {
  console.Write(FormatSizeColumn(record.size) + " ");
  console.Write(KindMark(record.attributes));
  console.WriteLine(path);
}

}  // namespace tolvek

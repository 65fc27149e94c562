// The listing: one line per entry, as the walk reads its record.
//
//   "       517 . NOTES.TXT"   size right-aligned in 10 columns (wider, never cut, for the most
//                              negative sizes), a space, the kind mark, the path, CR LF
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Console.h"
#include "WalkIndex.h"

namespace tolvek {

std::string FormatSizeColumn(std::int32_t value);

// ". " for a plain entry, "# " for a packed one, "? " for any other attribute value.
std::string_view KindMark(std::int32_t attributes);

void ListEntry(Console& console, const EntryRecord& record, std::string_view path);

}  // namespace tolvek

// Writing one selected entry to its file under the current directory, with its console line:
//
//   ART\ITEMS\BOX.FRM <TAB>packed file  ##.
//
// the path, a space, then for a plain entry a tab and "plain file  " and one "." per piece of up
// to 64 KiB, for a packed entry a tab and "packed file  " and one mark per block; CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "RunContext.h"

namespace tolvek {

// What follows the path and its space on the line of a plain or a packed entry.
inline constexpr std::string_view kPlainEntryText = "\tplain file  ";
inline constexpr std::string_view kPackedEntryText = "\tpacked file  ";

// Why a path is refused, or empty when it names a place inside the current directory. Refused:
// an empty path, a leading "\" or "/", a ":" anywhere, a level that is exactly ".." ("\" and "/"
// both separate levels), and a byte 0, which no host file name can hold.
std::string_view PathRefusal(std::string_view path);

// Creates every level of the directory part of a path, outermost first; each creation's outcome
// is ignored, since a missing level shows when the file is created.
void MakeEntryDirectories(RunContext& run, std::string_view directory);

// Writes the entry whose data the archive stands at.
void ExtractEntry(RunContext& run, const std::string& path, std::int32_t size,
                  std::int32_t attributes);

}  // namespace tolvek

// Choosing the entries to extract by the start or the end of their path.
#pragma once

#include <string>
#include <string_view>

#include "RunContext.h"
#include "WalkIndex.h"

namespace tolvek {

// Whether the path begins (Prefix) or ends (Suffix) with namePart, comparing bytes with only the
// letters a to z folded to A to Z. An empty namePart matches every path. "\" is an ordinary
// character here: the test knows nothing of directory levels.
bool MatchesNamePart(std::string_view path, std::string_view namePart, RunMode mode);

// Extracts the entry when its path matches, and leaves the archive where the walk had it.
void ExtractIfSelected(RunContext& run, const EntryRecord& record, const std::string& path);

}  // namespace tolvek

// What one run lends to every part that handles an entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>

#include "ArchiveFile.h"
#include "Console.h"

namespace tolvek {

enum class RunMode { List = 1, Prefix = 2, Suffix = 3 };

inline constexpr std::size_t kScratchSize = 0x10000;

struct RunContext {
  ArchiveFile& archive;
  Console& console;
  RunMode mode;
  // Up to 255 bytes of the third argument, unchanged; empty selects every entry.
  std::string namePart;
  // The run's one buffer of kScratchSize bytes for every piece of entry data.
  std::span<std::uint8_t> scratch;
  // Directory levels this run has already made or found, so they are not asked for again.
  std::unordered_set<std::string> knownDirectories = {};
};

}  // namespace tolvek

// Fuzz target: the command-line splitter over an arbitrary line of bytes.
//
// Invariant:
// - No word is empty; no word holds a double quote (quotes are never part of a word) or a byte 0
//   (the line ends there); no word is longer than the line, and the words with one separator
//   between each pair fit in it.
// - The words are taken from the line in order: their bytes, one word after the other, are a
//   subsequence of the line.
// - A line without double quotes splits into exactly its runs of bytes other than codes 0 to 32,
//   up to the first byte 0.
// - Writing every word in double quotes, one space between them, and splitting that line again
//   gives the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "FuzzCheck.h"

namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// The plain split that quotes leave alone: maximal runs of bytes that separate nothing.
std::vector<std::string> SplitWithoutQuotes(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (IsSeparator(c)) {
      if (!word.empty()) {
        words.push_back(word);
      }
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = tolvek::SplitCommandLine(line);

  std::size_t used = 0;
  std::size_t at = 0;  // where the subsequence match stands in the line
  for (const std::string& word : words) {
    FUZZ_CHECK(!word.empty());
    FUZZ_CHECK(word.size() <= line.size());
    FUZZ_CHECK(word.find('"') == std::string::npos);
    FUZZ_CHECK(word.find('\0') == std::string::npos);
    used += word.size();
    for (const char c : word) {
      while (at < line.size() && line[at] != c) {
        ++at;
      }
      FUZZ_CHECK(at < line.size());
      ++at;
    }
  }
  if (!words.empty()) {
    FUZZ_CHECK(used + words.size() - 1 <= line.size());
  }

  if (line.find('"') == std::string_view::npos) {
    FUZZ_CHECK(words == SplitWithoutQuotes(line));
  }

  std::string quoted;
  for (const std::string& word : words) {
    quoted += (quoted.empty() ? "\"" : " \"") + word + "\"";
  }
  FUZZ_CHECK(tolvek::SplitCommandLine(quoted) == words);
  return 0;
}

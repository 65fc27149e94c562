#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  const char* what;
  std::string line;
  Words words;
};

TEST(SplitCommandLine, FollowsEveryRuleOfWordSplitting) {
  const SplitCase cases[] = {
      SplitCase{"plain words", "tolvek -l master.dat", {"tolvek", "-l", "master.dat"}},
      SplitCase{"runs of separators and leading ones",
                " \t tolvek  \t-l\x01\x1F"
                "a ",
                {"tolvek", "-l", "a"}},
      SplitCase{"code 32 separates, code 33 does not", "a!b c", {"a!b", "c"}},
      SplitCase{"quoted stretch keeps separators",
                "t \"my archive.dat\" x",
                {"t", "my archive.dat", "x"}},
      SplitCase{"quoted and unquoted stretches join", "t ab\"c d\"ef", {"t", "abc def"}},
      SplitCase{"unterminated quote runs to the end", "t \"a b", {"t", "a b"}},
      SplitCase{
          "empty quotes vanish and later words move up", "t -l \"\" a.dat", {"t", "-l", "a.dat"}},
      SplitCase{"empty quotes with the separators after them", "t \"\"   a", {"t", "a"}},
      SplitCase{"empty quotes at the end end the words", "t -l \"\"", {"t", "-l"}},
      SplitCase{"a lone quote at the end gives an empty word", "t -l \"", {"t", "-l"}},
      SplitCase{"backslash is ordinary, also before a quote",
                "t art\\cuts a\\\"b c\"",
                {"t", "art\\cuts", "a\\b c"}},
      SplitCase{"bytes above 127 are ordinary", "t \xE4\xFF", {"t", "\xE4\xFF"}},
      SplitCase{"empty line", "", {}},
      SplitCase{"separators only", " \t ", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(tolvek::SplitCommandLine(c.line), c.words) << c.what;
  }
}

TEST(SplitCommandLine, HandlesWordsLongerThan256Characters) {
  const std::string longWord(1000, 'x');
  EXPECT_EQ(tolvek::SplitCommandLine("t " + longWord), (Words{"t", longWord}));
}

TEST(ArgumentsFromArgv, DropsProgramNameAndEmptyArguments) {
  const char* argv[] = {"tolvek", "-l", "", "a.dat", "", "x"};
  EXPECT_EQ(tolvek::ArgumentsFromArgv(6, argv), (Words{"-l", "a.dat", "x"}));
}

}  // namespace

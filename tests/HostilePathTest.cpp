// Entry paths meant to escape the current directory or to confuse the way there: each is refused
// with its error line before anything is created, or lands inside, where the table says. The
// extraction directory lies two levels down in the test's directory, beside a canary directory,
// so that a path that climbed out would show in the tree of the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "WalkIndex.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::Title;
using testing_support::ToBytes;

const std::string kOutside = "Unsafe path: outside the current directory";
const std::string kZeroByte = "Unsafe path: it holds a zero byte";
const std::string kEmpty = "Empty path: the entry names no file";

struct Case {
  std::string directory;  // "." is the root: the path is the entry name alone
  std::string name;
  std::string error;              // the error line's message, or empty when extracted
  std::vector<std::string> tree;  // what the extraction directory holds afterwards
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << testing::PrintToString(c.directory) << " + " << testing::PrintToString(c.name);
}

std::string Zero(const char* before, const char* after) {
  return std::string(before) + '\0' + after;
}

const std::string kLong252(252, 'd');
const std::string kLong253(253, 'd');
const std::string kLong255(255, 'd');

const Case kCases[] = {
    // Climbing out with "..", with either separator and at any depth.
    {".", "..\\x", kOutside, {}},
    {".", "../x", kOutside, {}},
    {".", "..", kOutside, {}},
    {".", "..\\", kOutside, {}},
    {".", "a\\..\\..\\x", kOutside, {}},
    {".", "a/../../x", kOutside, {}},
    {".", "a\\b\\..\\..\\..\\x", kOutside, {}},
    {".", "a\\b\\c\\d\\..\\..\\..\\..\\..\\x", kOutside, {}},
    {".", "a/..\\x", kOutside, {}},
    {".", "a\\../x", kOutside, {}},
    {".", "./../x", kOutside, {}},
    {".", ".\\..\\x", kOutside, {}},
    {".", "a/./../../x", kOutside, {}},
    {".", "a\\..", kOutside, {}},
    {".", "a/b/..", kOutside, {}},
    // A ".." level is refused even where the path would come back inside.
    {".", "a\\..\\b", kOutside, {}},
    {"..", "x", kOutside, {}},
    {"a\\..", "x", kOutside, {}},
    // The 255-byte cut of the joined path leaves a ".." level at its end.
    {kLong252, "..more", kOutside, {}},
    // Rooted and absolute forms, and every ":" (drives, streams).
    {".", "\\x", kOutside, {}},
    {".", "/x", kOutside, {}},
    {".", "/tmp/x", kOutside, {}},
    {".", "\\\\server\\share\\x", kOutside, {}},
    {".", "//server/share/x", kOutside, {}},
    {".", "\\\\?\\C:\\x", kOutside, {}},
    {".", "C:\\x", kOutside, {}},
    {".", "C:x", kOutside, {}},
    {".", "c:/x", kOutside, {}},
    {".", "x:stream", kOutside, {}},
    {".", "x:", kOutside, {}},
    {"", "x", kOutside, {}},  // an empty directory name roots the path
    {"/", "x", kOutside, {}},
    {"C:", "x", kOutside, {}},
    // A byte 0 would cut the name short on the way to the file system.
    {".", Zero("a", "b"), kZeroByte, {}},
    {".", Zero("", ""), kZeroByte, {}},
    {".", Zero("x", "/../../y"), kZeroByte, {}},
    {".", "", kEmpty, {}},
    // Dots, doubled separators and odd bytes that stay inside.
    {".", "...", "", {"..."}},
    {".", "a..b", "", {"a..b"}},
    {".", "..x", "", {"..x"}},
    {".", "x..", "", {"x.."}},
    {".", ".. ", "", {".. "}},
    {".", ".\\x", "", {"x"}},
    {".", "a\\.\\b", "", {"a/", "a/b"}},
    {".", "a\\\\b", "", {"a/", "a/b"}},
    {"a\\", "x", "", {"a/", "a/x"}},
    // Levels are made only at "\"; a "/" still separates them on this host, so the file's
    // directory is missing.
    {".", "a/b\\c", "Invalid filename", {}},
    {".", "~/x", "Invalid filename", {}},
    {".", "$HOME\\x", "", {"$HOME/", "$HOME/x"}},
    {".", "\xE4\\\x01\t\r\n", "", {"\xE4/", "\xE4/\x01\t\r\n"}},
    // The cut drops the entry name's "\" and all after it: a file named like the directory.
    {kLong255, "x", "", {kLong255}},
    // The cut leaves "\." at the end: the directory is made inside, and no file can take its name.
    {kLong253, "..more", "I/O error 21", {kLong253 + "/"}},
};

class HostilePath : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(inner / "canary");
    testing_support::WriteFile(inner / "canary" / "keep", ToBytes("canary"));
    std::filesystem::create_directory(inner / "work");
  }

  TempDir dir;
  const std::filesystem::path inner = dir / "outer" / "inner";
};

TEST_P(HostilePath, IsRefusedOrLandsInside) {
  const Case& c = GetParam();
  const std::string path = tolvek::ComposeEntryPath(c.directory, c.name);
  testing_support::WriteFile(
      inner / "a.dat",
      ArchiveBuilder().Directory(c.directory).Plain(c.name, ToBytes("hostile")).Build());

  const auto result = testing_support::RunInProcess({"-ep", "../a.dat"}, inner / "work");

  const std::string ending =
      c.error.empty() ? "\tplain file  .\r\n" : "\r\nError: " + c.error + "\r\n";
  EXPECT_EQ(result.output, Title() + path + " " + ending);
  EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
  const std::vector<std::string> tree = ListTree(inner / "work");
  EXPECT_EQ(tree, c.tree);
  for (const std::string& name : tree) {
    if (!name.ends_with('/')) {
      EXPECT_EQ(ReadFile(inner / "work" / name), ToBytes("hostile")) << name;
    }
  }
  // Nothing beside or above the extraction directory.
  std::vector<std::string> whole = {"outer/",
                                    "outer/inner/",
                                    "outer/inner/a.dat",
                                    "outer/inner/canary/",
                                    "outer/inner/canary/keep",
                                    "outer/inner/work/"};
  for (const std::string& name : tree) {
    whole.push_back("outer/inner/work/" + name);
  }
  std::sort(whole.begin(), whole.end());
  EXPECT_EQ(ListTree(dir.path()), whole);
  EXPECT_EQ(ReadFile(inner / "canary" / "keep"), ToBytes("canary"));
}

INSTANTIATE_TEST_SUITE_P(Paths, HostilePath, testing::ValuesIn(kCases));

}  // namespace

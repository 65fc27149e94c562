// Windows only: the command line as the system hands it to Tolvek.exe, the system's own error
// numbers for refused opens, and extraction through "\" paths.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "IoError.h"
#include "Platform.h"
#include "TestFiles.h"

namespace {

using testing_support::ArchiveBuilder;
using testing_support::ListTree;
using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunTolvekCommandLine;
using testing_support::TempDir;
using testing_support::Title;
using testing_support::ToBytes;

ProcessOptions In(const std::filesystem::path& directory) {
  ProcessOptions options;
  options.directory = directory;
  return options;
}

TEST(WindowsCommandLine, TheToolSplitsTheLineItIsStartedWith) {
  TempDir dir;
  const auto archive = ArchiveBuilder().Directory("ART").Plain("A.TXT", ToBytes("abc")).Build();
  testing_support::WriteFile(dir / "my archive.dat", archive);
  std::filesystem::create_directory(dir / "sub dir");
  testing_support::WriteFile(dir / "sub dir" / "a.dat", archive);
  // Each line names one of the two archives; the C runtime's rules would read some otherwise.
  const std::string lines[] = {
      R"(-l "my archive.dat")",
      R"(-l "" "my archive.dat")",  // the empty pair is no argument
      R"(-l my" "archive.dat)",     // quoted and plain stretches join into one word
      "  -l\t \"my archive.dat",    // separators of any kind; a quote left open runs to the end
      R"(-l "sub dir\"a.dat)",      // the backslash stays and the quote closes the stretch
  };
  for (const std::string& line : lines) {
    const auto result = RunTolvekCommandLine(line, In(dir.path()));
    EXPECT_EQ(result.output, Title() + "         3 . ART\\A.TXT\r\n") << line;
    EXPECT_EQ(result.exitStatus, 0) << line;
  }
}

int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const tolvek::IoError& error) {
    EXPECT_EQ(error.message, tolvek::MessageForCode(error.code));
    return error.code;
  }
  return -1;
}

TEST(WindowsErrors, RefusedOpensCarryTheSystemsOwnNumbers) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::string base = dir.path().string() + "\\";
  const std::pair<std::function<void()>, int> cases[] = {
      {[&] { platform::OpenForReading(base + "missing.dat"); }, ERROR_FILE_NOT_FOUND},
      {[&] { platform::OpenForReading(base + "nodir\\missing.dat"); }, ERROR_PATH_NOT_FOUND},
      {[&] { platform::CreateForWriting(base + "nodir\\new.bin"); }, ERROR_PATH_NOT_FOUND},
      {[&] { platform::OpenForReading(base + "folder"); }, ERROR_ACCESS_DENIED},
      {[&] { platform::CreateForWriting(base + "folder"); }, ERROR_ACCESS_DENIED},
  };
  for (const auto& [action, code] : cases) {
    EXPECT_EQ(CodeOf(action), code);
  }
  EXPECT_EQ(tolvek::MessageForCode(ERROR_FILE_NOT_FOUND), "File not found");
  EXPECT_EQ(tolvek::MessageForCode(ERROR_PATH_NOT_FOUND), "Invalid filename");
  EXPECT_EQ(tolvek::MessageForCode(ERROR_TOO_MANY_OPEN_FILES), "Too many open files");
  EXPECT_EQ(tolvek::MessageForCode(ERROR_ACCESS_DENIED), "File access denied");
}

TEST(WindowsExtraction, MakesNestedDirectoriesFromBackslashPaths) {
  EXPECT_EQ(platform::HostPath("ART\\CUTS\\INTRO.MVE"), "ART\\CUTS\\INTRO.MVE");
  TempDir dir;
  testing_support::WriteFile(dir / "a.dat", ArchiveBuilder()
                                                .Directory("ART\\CUTS\\DEEP")
                                                .Plain("INTRO.MVE", ToBytes("movie"))
                                                .Directory("ART")
                                                .Plain("A.TXT", ToBytes("a"))
                                                .Directory("DATA")
                                                .Plain("SKIP.TXT", ToBytes("s"))
                                                .Build());
  std::filesystem::create_directory(dir / "work");
  // A name_part ending in a backslash before its closing quote: the C runtime's rules would have
  // made it ART" and matched nothing.
  const auto result = RunTolvekCommandLine(R"(-ep ..\a.dat "art\")", In(dir / "work"));
  EXPECT_EQ(result.output, Title() +
                               "ART\\CUTS\\DEEP\\INTRO.MVE \tplain file  .\r\n"
                               "ART\\A.TXT \tplain file  .\r\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ListTree(dir / "work"),
            (std::vector<std::string>{"ART/", "ART/A.TXT", "ART/CUTS/", "ART/CUTS/DEEP/",
                                      "ART/CUTS/DEEP/INTRO.MVE"}));
  EXPECT_EQ(ReadFile(dir / "work" / "ART" / "CUTS" / "DEEP" / "INTRO.MVE"), ToBytes("movie"));
}

TEST(WindowsPlatform, MakeDirectoryTellsWhetherTheDirectoryNowExists) {
  TempDir dir;
  const std::string base = dir.path().string() + "\\";
  EXPECT_FALSE(platform::MakeDirectory(base + "X\\Y"));
  EXPECT_TRUE(platform::MakeDirectory(base + "X"));
  EXPECT_TRUE(platform::MakeDirectory(base + "X"));
  EXPECT_TRUE(platform::MakeDirectory(base + "X\\Y"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "X" / "Y"));
}

}  // namespace

#include "SourceTree.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "ArchiveFormat.h"
#include "Extraction.h"
#include "IoError.h"
#include "WalkIndex.h"

namespace tolvek::pack {
namespace {

namespace fs = std::filesystem;

struct Child {
  std::string name;
  fs::path path;
  fs::file_type type;
};

std::string_view KindOfSkipped(fs::file_type type) {
  switch (type) {
    case fs::file_type::symlink:
      return "symbolic link";
    case fs::file_type::fifo:
      return "named pipe";
    case fs::file_type::socket:
      return "socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "device";
    default:
      return "not a regular file";
  }
}

// The bytes a name may not hold: "\" would split it into levels, ":" and a byte 0 make extraction
// refuse the path. "/" cannot occur in a name the file system hands over.
void CheckName(std::string_view name, const std::string& hostPath) {
  if (name.find(kLevelSeparator) != std::string_view::npos) {
    RaiseFailure("Name holds a \"\\\", which the archive puts between directory levels: " +
                 hostPath);
  }
  if (name.find(':') != std::string_view::npos) {
    RaiseFailure("Name holds a \":\", which extraction refuses: " + hostPath);
  }
  if (name.find('\0') != std::string_view::npos) {
    RaiseFailure("Name holds a zero byte, which extraction refuses: " + hostPath);
  }
}

class Scanner {
 public:
  Scanner(const ScanOptions& options, const std::function<void(std::string_view)>& note)
      : options_(options), note_(note) {
    std::error_code error;
    if (fs::exists(options.archiveName, error)) {
      archive_ = fs::path(options.archiveName);
    }
  }

  // Returns whether anything under the directory goes into the archive. archiveDirectory is the
  // directory's name in the archive, empty at the top.
  bool ScanDirectory(const fs::path& hostDirectory, const std::string& archiveDirectory) {
    std::vector<SourceFile> files;
    // Siblings whose names fold to one name would overwrite one another on extraction.
    std::map<std::string, std::string> claimed;
    auto claim = [&](const std::string& name, const std::string& hostPath) {
      const auto [it, isNew] = claimed.emplace(name, hostPath);
      if (!isNew) {
        RaiseFailure("Names collide after folding to upper case: " + it->second + " and " +
                     hostPath);
      }
    };

    bool holdsFiles = false;
    for (const Child& child : ReadChildren(hostDirectory)) {
      const std::string hostPath = child.path.string();
      const std::string name = options_.upper ? FoldCase(child.name) : child.name;
      if (child.type == fs::file_type::directory) {
        const std::string directory =
            archiveDirectory.empty() ? name : archiveDirectory + kLevelSeparator + name;
        if (ScanDirectory(child.path, directory)) {
          CheckName(child.name, hostPath);
          claim(name, hostPath);
          holdsFiles = true;
        }
      } else if (child.type != fs::file_type::regular) {
        note_("Skipped " + std::string(KindOfSkipped(child.type)) + ": " + hostPath);
      } else if (IsTheArchive(child)) {
        note_("Skipped the archive being written: " + hostPath);
      } else {
        CheckName(child.name, hostPath);
        const std::size_t pathLength =
            archiveDirectory.empty() ? name.size() : archiveDirectory.size() + 1 + name.size();
        if (pathLength > kMaxPathLength) {
          RaiseFailure("Path longer than 255 bytes in the archive (" + std::to_string(pathLength) +
                       "): " + hostPath);
        }
        claim(name, hostPath);
        files.push_back({name, hostPath, FileSize(child.path)});
      }
    }
    if (!files.empty()) {
      std::sort(files.begin(), files.end(),
                [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
      tree_.push_back(
          {archiveDirectory.empty() ? std::string(kRootDirectoryName) : archiveDirectory,
           std::move(files)});
      holdsFiles = true;
    }
    return holdsFiles;
  }

  SourceTree TakeTree() {
    std::sort(tree_.begin(), tree_.end(),
              [](const SourceDirectory& a, const SourceDirectory& b) { return a.name < b.name; });
    return std::move(tree_);
  }

 private:
  // The directory's children sorted by name, so that notes and refusals come in the same order
  // on every run, whatever order the file system lists them in.
  static std::vector<Child> ReadChildren(const fs::path& directory) {
    std::vector<Child> children;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      const fs::file_type type = it->symlink_status(error).type();
      if (error) {
        break;
      }
      children.push_back({it->path().filename().string(), it->path(), type});
    }
    if (error) {
      RaiseFailure("Cannot read directory " + directory.string() + ": " + error.message());
    }
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return children;
  }

  static std::int64_t FileSize(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
      RaiseFailure("Cannot read " + path.string() + ": " + error.message());
    }
    if (size > static_cast<std::uintmax_t>(kMaxArchiveSize)) {
      RaiseFailure("Archive would pass 2147483647 bytes with " + path.string());
    }
    return static_cast<std::int64_t>(size);
  }

  bool IsTheArchive(const Child& child) const {
    if (archive_.empty() || child.path.filename() != archive_.filename()) {
      return false;
    }
    std::error_code error;
    return fs::equivalent(child.path, archive_, error);
  }

  const ScanOptions& options_;
  const std::function<void(std::string_view)>& note_;
  fs::path archive_;  // empty when there is no archive of that name yet
  SourceTree tree_;
};

}  // namespace

SourceTree ScanSourceTree(const std::string& sourceDir, const ScanOptions& options,
                          const std::function<void(std::string_view)>& note) {
  std::error_code error;
  const fs::file_status status = fs::status(sourceDir, error);
  if (status.type() == fs::file_type::not_found) {
    RaiseFailure("Source directory not found: " + sourceDir);
  }
  if (error) {
    RaiseFailure("Cannot read " + sourceDir + ": " + error.message());
  }
  if (!fs::is_directory(status)) {
    RaiseFailure("Source is not a directory: " + sourceDir);
  }
  Scanner scanner(options, note);
  scanner.ScanDirectory(fs::path(sourceDir), "");
  SourceTree tree = scanner.TakeTree();
  // The names have passed their own checks; this holds every path to the rule by which
  // extraction refuses one, so that whatever the packer writes can be extracted.
  for (const SourceDirectory& directory : tree) {
    for (const SourceFile& file : directory.files) {
      const std::string path = ComposeEntryPath(directory.name, file.name);
      if (const std::string_view refusal = PathRefusal(path); !refusal.empty()) {
        RaiseFailure(std::string(refusal) + ": " + file.hostPath);
      }
    }
  }
  return tree;
}

}  // namespace tolvek::pack

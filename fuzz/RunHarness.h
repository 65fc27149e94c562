// Whole runs of the tool, in-process, over archive bytes that a fuzz target was handed. Each
// process keeps one scratch tree of its own:
//
//   archive.dat   the bytes under test
//   canary/       an empty directory beside the run's, which no run may touch
//   work/         made afresh for every run and its current directory
//
// The console of a run is captured whole. Nothing here judges a run; the targets do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Console.h"
#include "Run.h"

namespace tolvek_fuzz {

class CaptureSink final : public tolvek::ConsoleSink {
 public:
  void Send(std::string_view bytes) override { text.append(bytes); }
  bool IsInteractive() const override { return false; }
  std::string text;
};

struct RunOutcome {
  std::string output;
  int status = 0;
};

// What a run left in a directory: relative path ("/" between levels) to the file's bytes, or to
// "<dir>" for a directory and "<other>" for anything that is neither.
using Tree = std::map<std::string, std::string>;

inline Tree SnapshotTree(const std::filesystem::path& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    const auto status = entry.symlink_status();
    if (std::filesystem::is_directory(status)) {
      tree[name] = "<dir>";
    } else if (std::filesystem::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      tree[name] = "<other>";
    }
  }
  return tree;
}

class ScratchTree {
 public:
  ScratchTree() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             ("tolvek-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) {
        root_ = candidate;
      }
    }
    if (root_.empty()) {
      throw std::runtime_error("no fresh scratch directory");
    }
    std::filesystem::create_directory(canary());
  }
  ~ScratchTree() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  std::filesystem::path archive() const { return root_ / "archive.dat"; }
  std::filesystem::path canary() const { return root_ / "canary"; }
  std::filesystem::path work() const { return root_ / "work"; }

  void WriteArchive(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(archive(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      throw std::runtime_error("cannot write the archive under test");
    }
  }

  // Runs the tool as `Tolvek <commandWord> <archive>` with a fresh, empty work directory as the
  // current directory; the work directory stays for the caller to inspect.
  RunOutcome Run(const std::string& commandWord, std::size_t archiveReadBuffer) {
    RemoveWork();
    std::filesystem::create_directory(work());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(work());
    CaptureSink sink;
    tolvek::Console console(sink);
    tolvek::RunSettings settings;
    settings.archiveReadBuffer = archiveReadBuffer;
    const int status = tolvek::Run({commandWord, archive().string()}, console, settings);
    std::filesystem::current_path(previous);
    return {sink.text, status};
  }

  void RemoveWork() {
    std::error_code ignored;
    std::filesystem::remove_all(work(), ignored);
  }

  // The names that the scratch root holds, sorted.
  std::vector<std::string> RootNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tolvek_fuzz

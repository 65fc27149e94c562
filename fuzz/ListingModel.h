// A second, deliberately plain reading of an archive index: the exact console text that a listing
// run must print after its title line for given archive bytes, and its exit status. It walks the
// bytes in memory with bounds checks at every field and shares no code with the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tolvek_fuzz {

struct ExpectedRun {
  std::string output;  // after the title line
  int status = 0;
};

class IndexCursor {
 public:
  IndexCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::optional<std::int32_t> Number() {
    if (size_ - at_ < 4) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = (value << 8) | data_[at_++];
    }
    return static_cast<std::int32_t>(value);
  }

  std::optional<std::string> Name() {
    if (at_ == size_) {
      return std::nullopt;
    }
    const std::size_t length = data_[at_++];
    if (size_ - at_ < length) {
      return std::nullopt;
    }
    std::string name(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return name;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline std::string ListingLine(std::int32_t attributes, std::int32_t size,
                               const std::string& path) {
  char column[16];
  std::snprintf(column, sizeof column, "%10d", static_cast<int>(size));
  const char* mark = attributes == 32 ? ". " : attributes == 64 ? "# " : "? ";
  return std::string(column) + " " + mark + path + "\r\n";
}

inline ExpectedRun ExpectedListing(const std::uint8_t* data, std::size_t size) {
  IndexCursor cursor(data, size);
  ExpectedRun run;
  const auto fail = [&run] {
    run.output += "\r\nError: Read beyond end of file\r\n";
    run.status = 1;
    return run;
  };
  const auto directoryCount = cursor.Number();
  if (!directoryCount || !cursor.Number() || !cursor.Number() || !cursor.Number()) {
    return fail();
  }
  std::vector<std::string> directories;
  for (std::int32_t k = 0; k < *directoryCount; ++k) {
    auto name = cursor.Name();
    if (!name) {
      return fail();
    }
    directories.push_back(std::move(*name));
  }
  for (const std::string& directory : directories) {
    const auto entryCount = cursor.Number();
    if (!entryCount || !cursor.Number() || !cursor.Number() || !cursor.Number()) {
      return fail();
    }
    for (std::int32_t i = 0; i < *entryCount; ++i) {
      const auto name = cursor.Name();
      const auto attributes = name ? cursor.Number() : std::nullopt;
      const auto offset = attributes ? cursor.Number() : std::nullopt;
      const auto entrySize = offset ? cursor.Number() : std::nullopt;
      if (!entrySize || !cursor.Number()) {
        return fail();
      }
      std::string path = directory == "." ? *name : directory + "\\" + *name;
      if (path.size() > 255) {
        path.resize(255);
      }
      run.output += ListingLine(*attributes, *entrySize, path);
    }
  }
  return run;
}

}  // namespace tolvek_fuzz

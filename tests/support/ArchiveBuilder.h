// Builds archive bytes for tests: directories, entry records, data regions, counts of any value,
// and truncation at any byte, each fixture in a few lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);
Bytes BigEndian32(std::int32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// One block of a packed entry's stream.
Bytes StoredBlock(const Bytes& data);
Bytes CompressedBlock(const Bytes& compressed);
// Compressed block data that decode to data: every item a literal, a flag byte FF before each
// group of eight.
Bytes LiteralsOnly(const Bytes& data);

struct TestEntry {
  std::string name;
  std::int32_t attributes;
  std::int32_t size;
  Bytes data;                          // laid out after the index
  std::optional<std::int32_t> offset;  // overrides the offset of the laid-out data
};

struct TestDirectory {
  std::string name;
  std::vector<TestEntry> entries;
  std::optional<std::int32_t> entryCount;  // overrides the number of records
};

class ArchiveBuilder {
 public:
  ArchiveBuilder& Directory(std::string name);
  ArchiveBuilder& Plain(std::string name, const Bytes& data);
  // A packed entry whose stream yields size bytes.
  ArchiveBuilder& Packed(std::string name, std::int32_t size, const Bytes& stream);
  ArchiveBuilder& Entry(TestEntry entry);
  ArchiveBuilder& DirectoryCount(std::int32_t count);
  ArchiveBuilder& EntryCount(std::int32_t count);  // of the latest directory

  Bytes Build() const;

 private:
  std::vector<TestDirectory> directories_;
  std::optional<std::int32_t> directoryCount_;
};

}  // namespace testing_support

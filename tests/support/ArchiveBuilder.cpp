/*
 * Turns a chain of builder calls into the bytes of a test archive. Directory opens a directory,
 * Plain, Packed and Entry add records to the latest one, and Build writes header, names, record
 * blocks and data in that order. Counts and offsets are computed unless a test overrides them,
 * which changes the stored number but not the layout. StoredBlock and CompressedBlock make the
 * blocks of a Packed stream.
 */
#include "ArchiveBuilder.h"

#include <stdexcept>

namespace testing_support {
namespace {

void Append(Bytes& out, const Bytes& part) {
  out.insert(out.end(), part.begin(), part.end());
}

void AppendName(Bytes& out, std::string_view name) {
  // The length is a single byte: 256 would be written as 0 and throw off the reading of all that
  // follows.
  if (name.size() > 255) {
    throw std::invalid_argument("short names hold at most 255 bytes");
  }
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes BigEndian32(std::int32_t value) {
  // Shifting the unsigned value gives the two's complement bytes of negative numbers: -5 becomes
  // FF FF FF FB.
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    Append(out, part);
  }
  return out;
}

Bytes StoredBlock(const Bytes& data) {
  // The top bit marks a stored block and the low 15 bits hold its length, so 3 bytes give 80 03;
  // data must stay below 32,768 bytes.
  const auto n = static_cast<std::uint16_t>(0x8000 | data.size());
  Bytes out{static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  Append(out, data);
  return out;
}

Bytes CompressedBlock(const Bytes& compressed) {
  const auto n = static_cast<std::uint16_t>(compressed.size());
  Bytes out{static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  Append(out, compressed);
  return out;
}

Bytes LiteralsOnly(const Bytes& data) {
  Bytes out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // 9 bytes become 11: FF, eight literals, FF and the last literal. A short final group gets no
    // padding.
    if (i % 8 == 0) {
      out.push_back(0xFF);
    }
    out.push_back(data[i]);
  }
  return out;
}

ArchiveBuilder& ArchiveBuilder::Directory(std::string name) {
  directories_.push_back(TestDirectory{std::move(name), {}, std::nullopt});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Plain(std::string name, const Bytes& data) {
  return Entry({std::move(name), 32, static_cast<std::int32_t>(data.size()), data, std::nullopt});
}

ArchiveBuilder& ArchiveBuilder::Packed(std::string name, std::int32_t size, const Bytes& stream) {
  return Entry({std::move(name), 64, size, stream, std::nullopt});
}

ArchiveBuilder& ArchiveBuilder::Entry(TestEntry entry) {
  if (directories_.empty()) {
    Directory(".");
  }
  directories_.back().entries.push_back(std::move(entry));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::DirectoryCount(std::int32_t count) {
  directoryCount_ = count;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::EntryCount(std::int32_t count) {
  // Needs an earlier Directory or entry call, as back() on an empty vector is undefined.
  directories_.back().entryCount = count;
  return *this;
}

Bytes ArchiveBuilder::Build() const {
  // Offsets count from the start of the archive, so the index is measured first. Directory "ART"
  // with the one entry "A.TXT" gives 16 + (1 + 3 + 16) + (17 + 5) = 58, where the entry's data
  // begin.
  std::size_t indexSize = 16;
  for (const TestDirectory& directory : directories_) {
    indexSize += 1 + directory.name.size() + 16;
    for (const TestEntry& entry : directory.entries) {
      indexSize += 17 + entry.name.size();
    }
  }

  Bytes out;
  Append(out,
         BigEndian32(directoryCount_.value_or(static_cast<std::int32_t>(directories_.size()))));
  Append(out, Bytes(12, 0));
  for (const TestDirectory& directory : directories_) {
    AppendName(out, directory.name);
  }
  Bytes data;
  for (const TestDirectory& directory : directories_) {
    Append(out, BigEndian32(directory.entryCount.value_or(
                    static_cast<std::int32_t>(directory.entries.size()))));
    Append(out, Bytes(12, 0));
    for (const TestEntry& entry : directory.entries) {
      AppendName(out, entry.name);
      Append(out, BigEndian32(entry.attributes));
      // data holds only the earlier entries' bytes at this point, so this entry's data may be
      // appended only afterwards.
      Append(out, BigEndian32(
                      entry.offset.value_or(static_cast<std::int32_t>(indexSize + data.size()))));
      Append(out, BigEndian32(entry.size));
      Append(out, BigEndian32(static_cast<std::int32_t>(entry.data.size())));
      Append(data, entry.data);
    }
  }
  Append(out, data);
  return out;
}

}  // namespace testing_support

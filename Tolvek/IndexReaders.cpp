/*
 * Decodes index fields at the archive's current position, leaving it just after the field read.
 */
#include "IndexReaders.h"

namespace tolvek {

std::int32_t ReadBigEndian32(ArchiveFile& archive) {
  std::uint8_t bytes[4];
  archive.ReadExact(bytes, 4);
  // Widening to unsigned keeps the top byte's shift clear of a sign bit; FF FF FF FE gives -2.
  const std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                              (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  return static_cast<std::int32_t>(value);
}

std::string ReadShortName(ArchiveFile& archive) {
  std::uint8_t length = 0;
  archive.ReadExact(&length, 1);
  std::string name(length, '\0');
  archive.ReadExact(name.data(), length);
  return name;
}

}  // namespace tolvek

// LZSS32: encodes one block of a packed entry in the LZSS format that UNLZSS32 decodes. It only
// produces block data; the two-byte block header and the archive around it belong to the packer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace LZSS32 {

// A block decodes to at most this many bytes (the reader's buffer holds one block).
inline constexpr std::size_t kMaxBlockInput = 65536;
// The block header holds the data length in 15 bits: the most a compressed or stored block holds.
inline constexpr std::size_t kMaxBlockData = 32767;

enum class Effort {
  // Hash chains with lazy matching, searching ever more sparsely through incompressible stretches:
  // slightly larger output, about three times faster.
  Fast,
  // The cheapest parse of the block, exactly: every position's longest match in the window, then
  // dynamic programming over the item costs (a literal 9 bits, a reference 17, flag bits included).
  Best,
};

struct EncodedBlock {
  std::vector<std::uint8_t> bytes;  // the compressed block data, at most the limit asked for
  std::size_t consumed;             // input bytes that the data decode to: input[0, consumed)
};

// Encodes the longest prefix of input (at most kMaxBlockInput bytes) whose compressed form takes
// at most maxCompressed bytes; a limit above kMaxBlockData counts as kMaxBlockData. Any input is
// accepted. When the limit stops the encoder, one more item would not have fitted: the data fill
// the limit, or all but one byte of it. Best consumes the longest prefix whose cheapest parse fits;
// Fast consumes what its own parse fits, never more than Best. Keeps no state between calls.
EncodedBlock EncodeBlock(std::span<const std::uint8_t> input, Effort effort,
                         std::size_t maxCompressed = kMaxBlockData);

enum class BlockKind { Stored, Compressed };

struct PackedBlock {
  BlockKind kind;
  std::vector<std::uint8_t> bytes;  // the block data that follow the block header
  std::size_t consumed;             // input bytes the block stands for: input[0, consumed)
};

// The packer's choice for the next block of a file: the compressed block of EncodeBlock when its
// data are smaller than the input they stand for; otherwise a stored block of as much input as a
// stored block holds (up to kMaxBlockData bytes, a copy of input's first bytes). Empty input gives
// an empty stored block. Cutting a file with PackBlock until nothing remains gives its block
// stream.
PackedBlock PackBlock(std::span<const std::uint8_t> input, Effort effort);

}  // namespace LZSS32

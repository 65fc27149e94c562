#!/usr/bin/env python3
"""Writes demo.dat, the small sample archive of the README: plain and packed entries, stored and
compressed blocks, in several directories. Run from this folder: python3 make_demo.py"""
import struct

WINDOW, START, MAX_LEN = 4096, 4078, 18


def compress(data):
    """Greedy LZSS in the archive's block format: flag bits from bit 0 up, 1 for a literal,
    references as absolute window positions, window of spaces, first write position 4078."""
    window = bytearray(b" " * WINDOW)
    out, group, flags, count, r, i = bytearray(), bytearray(), 0, 0, START, 0
    while i < len(data):
        best_len, best_pos = 0, 0
        for dist in range(1, WINDOW):
            p = (r - dist) % WINDOW
            length = 0
            while length < MAX_LEN and i + length < len(data):
                src = window[(p + length) % WINDOW] if length < dist else data[i + length - dist]
                if src != data[i + length]:
                    break
                length += 1
            if length > best_len:
                best_len, best_pos = length, p
                if length == MAX_LEN:
                    break
        if best_len >= 3:
            group += bytes([best_pos & 0xFF, ((best_pos >> 4) & 0xF0) | (best_len - 3)])
            taken = data[i:i + best_len]
        else:
            flags |= 1 << count
            group.append(data[i])
            taken = data[i:i + 1]
        for b in taken:
            window[r] = b
            r = (r + 1) % WINDOW
        i += len(taken)
        count += 1
        if count == 8:
            out += bytes([flags]) + group
            group, flags, count = bytearray(), 0, 0
    if count:
        out += bytes([flags]) + group
    return bytes(out)


def name(text):
    raw = text.encode("latin-1")
    return bytes([len(raw)]) + raw


def stored_block(chunk):
    return struct.pack(">H", 0x8000 | len(chunk)) + chunk


def compressed_block(chunk):
    packed = compress(chunk)
    return struct.pack(">H", len(packed)) + packed


README = (b"Demo archive for Tolvek.\r\n" * 3) + b"Entries are plain or packed.\r\n"
SCRIPT = b"".join(b"set level %d\r\nspawn critter %d at %d\r\n" % (n % 4, n, n * 7) for n in range(60))
NOISE = bytes((n * 73 + 41) % 251 for n in range(700))
MAP = bytes(range(64)) * 40

# (directory, entry name, attributes, size, stored data)
ENTRIES = [
    (".", "README.TXT", 32, len(README), README),
    ("ART\\ITEMS", "BOX.FRM", 64, len(SCRIPT) + len(NOISE),
     compressed_block(SCRIPT[:1200]) + compressed_block(SCRIPT[1200:]) + stored_block(NOISE)),
    ("DATA", "NOISE.BIN", 32, len(NOISE), NOISE),
    ("DATA", "SCRIPT.INT", 64, len(SCRIPT), compressed_block(SCRIPT)),
    ("MAPS", "TEMPLE.MAP", 64, len(MAP), compressed_block(MAP)),
]

directories = []
for directory, *_ in ENTRIES:
    if directory not in directories:
        directories.append(directory)

index_size = 16 + sum(1 + len(d) + 16 for d in directories) + sum(17 + len(e[1]) for e in ENTRIES)
index = struct.pack(">iiii", len(directories), 0, 0, 0) + b"".join(name(d) for d in directories)
data, offset = b"", index_size
for directory in directories:
    entries = [e for e in ENTRIES if e[0] == directory]
    index += struct.pack(">iiii", len(entries), 0, 0, 0)
    for _, entry, attributes, size, stored in entries:
        index += name(entry) + struct.pack(">iiii", attributes, offset, size, len(stored))
        data += stored
        offset += len(stored)
assert len(index) == index_size
with open("demo.dat", "wb") as archive:
    archive.write(index + data)

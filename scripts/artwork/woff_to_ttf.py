#!/usr/bin/env python3
"""Turns a WOFF 1.0 font into the TrueType file it was packed from.

WOFF only zlib-compresses each table of the original sfnt, so unpacking it gives the
original tables byte for byte: no outline or hinting is touched, and the result is the same
on every machine. Usage: woff_to_ttf.py input.woff output.ttf
"""
import struct
import sys
import zlib

WOFF_SIGNATURE = b"wOFF"
HEADER = struct.Struct(">4sIIHHIHHIIIII")
DIRECTORY_ENTRY = struct.Struct(">4sIIII")
MAX_TABLES = 256
MAX_TABLE_BYTES = 16 * 1024 * 1024


def read_tables(data):
    if len(data) < HEADER.size:
        raise ValueError("file too short for a WOFF header")
    (signature, flavor, length, num_tables, _reserved, _total_sfnt, _major, _minor,
     _meta_offset, _meta_length, _meta_orig, _priv_offset, _priv_length) = HEADER.unpack_from(data)
    if signature != WOFF_SIGNATURE:
        raise ValueError("not a WOFF 1.0 file")
    if length != len(data) or num_tables == 0 or num_tables > MAX_TABLES:
        raise ValueError("inconsistent WOFF header")
    tables = []
    for index in range(num_tables):
        offset = HEADER.size + index * DIRECTORY_ENTRY.size
        if offset + DIRECTORY_ENTRY.size > len(data):
            raise ValueError("table directory runs past the end")
        tag, table_offset, comp_length, orig_length, checksum = DIRECTORY_ENTRY.unpack_from(data, offset)
        if orig_length > MAX_TABLE_BYTES or table_offset + comp_length > len(data):
            raise ValueError("table %r out of bounds" % tag)
        raw = data[table_offset:table_offset + comp_length]
        body = raw if comp_length == orig_length else zlib.decompress(raw)
        if len(body) != orig_length:
            raise ValueError("table %r has the wrong length" % tag)
        tables.append((tag, checksum, body))
    return flavor, sorted(tables)


def write_sfnt(flavor, tables):
    count = len(tables)
    power = 1
    while power * 2 <= count:
        power *= 2
    search_range = power * 16
    entry_selector = power.bit_length() - 1
    range_shift = count * 16 - search_range
    out = bytearray(struct.pack(">IHHHH", flavor, count, search_range, entry_selector, range_shift))
    offset = 12 + 16 * count
    bodies = bytearray()
    for tag, checksum, body in tables:
        out += struct.pack(">4sIII", tag, checksum, offset + len(bodies), len(body))
        bodies += body
        bodies += b"\0" * (-len(body) % 4)
    return bytes(out + bodies)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: woff_to_ttf.py input.woff output.ttf\n")
        return 2
    with open(argv[1], "rb") as source:
        flavor, tables = read_tables(source.read())
    with open(argv[2], "wb") as target:
        target.write(write_sfnt(flavor, tables))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

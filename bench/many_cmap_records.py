#!/usr/bin/env python3
"""A font whose character map has 65,535 encoding records, every one the
Windows Unicode map: what FreeType reads record by record when it opens a
font. Usage: many_cmap_records.py FONT OUT"""
import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def main():
    font = TTFont(sys.argv[1])
    cmap = font.getTableData("cmap")
    count = struct.unpack(">H", cmap[2:4])[0]
    for record in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * record:12 + 8 * record])
        if (platform, encoding) == (3, 1):
            length = struct.unpack(">H", cmap[offset + 2:offset + 4])[0]
            subtable = cmap[offset:offset + length]
            break
    else:
        sys.exit(f"{sys.argv[1]}: no Windows Unicode map")
    records = 65535
    start = 4 + 8 * records
    table = DefaultTable("cmap")
    table.data = (struct.pack(">HH", 0, records) + struct.pack(">HHI", 3, 1, start) * records
                  + subtable)
    font["cmap"] = table
    font.save(sys.argv[2])


if __name__ == "__main__":
    main()

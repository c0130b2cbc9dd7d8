#!/usr/bin/env python3
"""Writes the bundled example: a small wcGATE UUCP log and a version 4
MAKEWILD.DAT for a board called "Example Board"."""

import os
import struct
import sys


def counted(text: bytes) -> bytes:
    return bytes([len(text)]) + text


def makewild_v4(board: bytes, file_areas: int, conferences: int) -> bytes:
    block = bytearray(1280)
    block[0:5] = counted(b"4.10")
    block[99:99 + 1 + len(board)] = counted(board)
    block[1105:1109] = struct.pack("<HH", file_areas, conferences)
    return bytes(block)


LOG_LINES = [
    b"12/01 09:12:03 uucico: conversation with news.example.net started",
    b"12/01 09:12:41 rnews: 143 articles imported",
    b"* alt.test, comp.misc do(es) not exist in NEWSGROUPS.DAT",
    b"12/01 09:13:02 rnews: batch 2 of 3",
    b"* rec.arts.sf.written,alt.binaries.x, Comp.Misc do(es) not exist in NEWSGROUPS.DAT",
    b"* alt.test , , alt.2600 do(es) not exist in NEWSGROUPS.DAT",
    b"12/01 09:14:55 uucico: conversation complete",
]


def main() -> int:
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out, "MAKEWILD.DAT"), "wb") as f:
        f.write(makewild_v4(b"Example Board", 250, 120))
    with open(os.path.join(out, "uucp.log"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in LOG_LINES))
    return 0


if __name__ == "__main__":
    sys.exit(main())

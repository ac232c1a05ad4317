#!/usr/bin/env python3
"""Writes the seed corpora of the OCR fuzzers: tiny images of each kind the
loader reads, and cache entries of each shape the OCR cache decodes."""
import json
import pathlib
import struct
import zlib

here = pathlib.Path(__file__).resolve().parent


def png(width, height, colour_type, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def tiff(width, height, pages):
    # Uncompressed 8-bit grey pages, little-endian, one strip each.
    out = bytearray(b"II*\x00\x00\x00\x00\x00")
    previous_link = 4
    for value in pages:
        data_offset = len(out)
        out += bytes([value]) * (width * height)
        if len(out) % 2:
            out += b"\x00"
        ifd_offset = len(out)
        struct.pack_into("<I", out, previous_link, ifd_offset)
        entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
                   (273, 4, 1, data_offset), (277, 3, 1, 1), (278, 3, 1, height), (279, 4, 1, width * height)]
        out += struct.pack("<H", len(entries))
        for tag, kind, count, value32 in entries:
            out += struct.pack("<HHII", tag, kind, count, value32)
        previous_link = len(out)
        out += b"\x00\x00\x00\x00"
    return bytes(out)


images = here / "corpus" / "image_loader"
images.mkdir(parents=True, exist_ok=True)
(images / "grey.png").write_bytes(png(4, 3, 0, [bytes([0, 80, 160, 255])] * 3))
(images / "rgba.png").write_bytes(png(2, 2, 6, [bytes([255, 0, 0, 128, 0, 0, 255, 0])] * 2))
(images / "two-pages.tiff").write_bytes(tiff(3, 2, [0, 200]))
# Sides of 2^32 - 1 whose product overflows 64 bits.
(images / "huge-sides.png").write_bytes(png(0xFFFFFFFF, 0xFFFFFFFF, 0, [b"\x00"]))
(images / "jpeg-header.jpg").write_bytes(bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffd9"))
(images / "heif-box.heic").write_bytes(b"\x00\x00\x00\x18ftypheic\x00\x00\x00\x00mif1heic")

entries = here / "corpus" / "ocr_cache_entry"
entries.mkdir(parents=True, exist_ok=True)
box = {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.04}
fragment = {"text": "12.50", "provenance": {"page": 0, "bbox": box, "source": "ocr", "confidence": 0.9}}
(entries / "page-result.json").write_text(json.dumps(
    {"fragments": [fragment], "tables": [], "aspectRatio": 0.7, "cellBoxes": [], "paragraphBoxes": [box],
     "skewRadians": 0.01}))
(entries / "ppocr-lines.json").write_text(json.dumps(
    [{"text": "AB 12", "confidence": 0.9, "box": box, "charX": [0.1, 0.15, 0.2, 0.25, 0.3], "slope": 0.0,
      "textHeight": 0.02}]))
(entries / "regions.json").write_text(json.dumps([[fragment], []]))

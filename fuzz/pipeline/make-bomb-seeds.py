#!/usr/bin/env python3
"""Writes the decompression-bomb seeds of the PDF reading fuzzer: small files
whose pages decode to far more than the reader's limits (content through two
filters, a form, an inline image and an image declaring or holding more
pixels than are decoded), and pages whose content nests saved graphics states
or marked content 100,000 levels deep."""
import pathlib
import zlib

here = pathlib.Path(__file__).resolve().parent
out = here / "corpus" / "pdf_reading"


def deflate_repeated(chunk, total):
    compressor = zlib.compressobj(9)
    parts, done = [], 0
    while done < total:
        take = min(len(chunk), total - done)
        parts.append(compressor.compress(chunk[:take]))
        done += take
    parts.append(compressor.flush())
    return b"".join(parts)


def twice(chunk, total):
    return zlib.compress(deflate_repeated(chunk, total), 9)


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf(content, resources=b"<< >>", extra=()):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
               b" /Contents 4 0 R >>",
               content, *extra]
    data = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(data)


font = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
text = b"BT /F1 12 Tf 72 720 Td (Closing balance 1,250.00) Tj ET\n"
spaces = b" " * (1 << 20)

(out / "bomb-content-two-filters.pdf").write_bytes(
    pdf(stream(b"/Filter [/FlateDecode /FlateDecode]", twice(text + spaces, 1 << 30)), font))
(out / "bomb-form.pdf").write_bytes(
    pdf(stream(b"", b"/Fm1 Do\n"), b"<< /XObject << /Fm1 5 0 R >> >>",
        [stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                b"/Filter [/FlateDecode /FlateDecode]", twice(spaces, 1 << 30))]))
(out / "bomb-inline-image.pdf").write_bytes(
    pdf(stream(b"", text + b"q 500 0 0 700 50 50 cm BI /W 100000 /H 100000 /CS /G /BPC 8 ID " +
               b"\x80" * 64 + b" EI Q\n"), font))
draw = stream(b"", text + b"q 500 0 0 700 50 50 cm /Im1 Do Q\n")
images = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> " \
         b"/XObject << /Im1 5 0 R >> >>"
(out / "bomb-image-declared.pdf").write_bytes(
    pdf(draw, images, [stream(b"/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                              b"/ColorSpace /DeviceGray /BitsPerComponent 8", b"\x00" * 64)]))
(out / "bomb-image-data.pdf").write_bytes(
    pdf(draw, images, [stream(b"/Type /XObject /Subtype /Image /Width 20000 /Height 20000 "
                              b"/ColorSpace /DeviceGray /BitsPerComponent 8 "
                              b"/Filter [/FlateDecode /FlateDecode]",
                              twice(b"\xff" * (1 << 20), 20000 * 20000))]))
depth = 100000
(out / "nested-states.pdf").write_bytes(
    pdf(stream(b"/Filter /FlateDecode",
               zlib.compress(b"q 0 0 612 792 re W n " * depth + text + b"Q " * depth, 9)), font))
(out / "nested-marked-content.pdf").write_bytes(
    pdf(stream(b"/Filter /FlateDecode",
               zlib.compress(b"/Span <</ActualText (x)>> BDC " * depth + text + b"EMC " * depth, 9)),
        font))

"""Image encoders for the placeholder art: PNG (zlib + struct) and a flat-colour lossless WebP.

Both write straight RGBA so the art needs no imaging library.
"""
import struct
import zlib


def _png_chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(width: int, height: int, rgba: bytes) -> bytes:
    """Encodes width x height pixels of 8-bit RGBA, row by row, as a PNG file."""
    if len(rgba) != width * height * 4:
        raise ValueError("pixel buffer does not match the image size")
    stride = width * 4
    raw = b"".join(b"\x00" + rgba[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header)
            + _png_chunk(b"IDAT", zlib.compress(raw, 9)) + _png_chunk(b"IEND", b""))


class Canvas:
    """An RGBA pixel buffer (colours are (r, g, b, a) tuples of 0..255) with rectangle fills."""

    def __init__(self, width: int, height: int, fill: tuple = (0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(fill) * (width * height))

    def fill_rect(self, x: int, y: int, w: int, h: int, colour: tuple) -> None:
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return
        row = bytes(colour) * (x1 - x0)
        for yy in range(y0, y1):
            start = (yy * self.width + x0) * 4
            self.pixels[start:start + len(row)] = row

    def png(self) -> bytes:
        return encode_png(self.width, self.height, bytes(self.pixels))


class _BitWriter:
    """Least-significant-bit-first writer, the bit order of the VP8L format."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value: int, bits: int) -> None:
        self.value |= (value & ((1 << bits) - 1)) << self.count
        self.count += bits

    def bytes(self) -> bytes:
        return self.value.to_bytes((self.count + 7) // 8, "little")


def encode_flat_webp(width: int, height: int, colour: tuple) -> bytes:
    """Encodes a single-colour image as lossless WebP (VP8L).

    Every prefix code is a one-symbol "simple" code, so each pixel costs zero bits and the
    whole image is a few header bytes.
    """
    if not (1 <= width <= 16384 and 1 <= height <= 16384):
        raise ValueError("WebP image size out of range")
    r, g, b, a = colour
    bits = _BitWriter()
    bits.put(0x2F, 8)            # VP8L signature
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(1 if a != 255 else 0, 1)  # alpha hint
    bits.put(0, 3)               # version
    bits.put(0, 1)               # no transforms
    bits.put(0, 1)               # no colour cache
    bits.put(0, 1)               # no meta prefix codes
    for symbol in (g, r, b, a):  # green, red, blue, alpha: one 8-bit literal each
        bits.put(1, 1)           # simple code
        bits.put(0, 1)           # one symbol
        bits.put(1, 1)           # symbol written with 8 bits
        bits.put(symbol, 8)
    bits.put(1, 1)               # distance code: one 1-bit symbol, 0
    bits.put(0, 1)
    bits.put(0, 1)
    bits.put(0, 1)
    payload = bits.bytes()
    chunk = b"VP8L" + struct.pack("<I", len(payload)) + payload + (b"\x00" if len(payload) % 2 else b"")
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk

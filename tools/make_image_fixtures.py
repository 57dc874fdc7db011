#!/usr/bin/env python3
"""Writes the image fixtures of the preview tests (preview/tests/fixtures), the golden snapshot file
of an empty drawing scene, and the sample picture that tools/run.sh hands to the parser service
(tools/samples).

PNG, GIF, BMP, uncompressed TIFF and PSD files are written here byte by byte; JPEG comes from
libjpeg-turbo's cjpeg and jpegtran and the LZW, deflate and CCITT fax TIFFs from libtiff's tiffcp (Debian
packages libjpeg-turbo-progs and libtiff-tools, installed by tools/setup.sh). The output is
deterministic: running the script again gives the same bytes.

Usage: tools/make_image_fixtures.py
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "preview", "tests", "fixtures")
SAMPLES = os.path.join(ROOT, "tools", "samples")

# The base picture: 5 x 3 pixels, (r, g, b, a), rows top to bottom. Five columns make the rows of
# 24-bit BMPs need padding.
BASE = [
    [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255), (0, 0, 0, 255)],
    [(128, 128, 128, 255), (255, 255, 0, 255), (0, 255, 255, 255), (255, 0, 255, 255), (12, 34, 56, 255)],
    [(200, 100, 50, 255), (1, 2, 3, 255), (250, 240, 230, 255), (64, 32, 16, 255), (90, 180, 45, 128)],
]
WIDTH = len(BASE[0])
HEIGHT = len(BASE)

# A bilevel picture for the 1-bit formats: 1 is black.
BILEVEL = [
    [1 if (x // 2 + y) % 2 == 0 else 0 for x in range(20)] for y in range(6)
]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------------------- PNG

def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def png(width, height, color_type, bit_depth, rows, level=9):
    """rows: the filtered-free raw rows (bytes), each without its filter byte."""
    raw = b"".join(b"\x00" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw, level))
            + png_chunk(b"IEND", b""))


def png_of_zeros(width, height, color_type, bit_depth):
    """A large all-zero PNG, compressed a row at a time so the raw picture is never held whole."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[color_type]
    row = b"\x00" * (1 + width * channels * bit_depth // 8)
    z = zlib.compressobj(9)
    parts = [z.compress(row) for _ in range(height)]
    parts.append(z.flush())
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", b"".join(parts))
            + png_chunk(b"IEND", b""))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def palette_interlaced_png():
    """Palette PNG, Adam7-interlaced, whose tRNS chunk gives one palette entry alpha 128."""
    colors = []
    for row in BASE:
        for px in row:
            if px not in colors:
                colors.append(px)
    raw = bytearray()
    for (x0, y0, dx, dy) in ADAM7:
        xs = range(x0, WIDTH, dx)
        for y in range(y0, HEIGHT, dy):
            if len(xs):
                raw += b"\x00" + bytes(colors.index(BASE[y][x]) for x in xs)
    ihdr = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 1)
    plte = bytes(c for px in colors for c in px[:3])
    trns = bytes(px[3] for px in colors)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte) + png_chunk(b"tRNS", trns)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def png_fixtures():
    rgba_rows = [bytes(c for px in row for c in px) for row in BASE]
    write(os.path.join(FIXTURES, "rgba_5x3.png"), png(WIDTH, HEIGHT, 6, 8, rgba_rows))
    write(os.path.join(FIXTURES, "palette_interlaced_5x3.png"), palette_interlaced_png())
    # 16-bit RGB: every sample is v * 256 + 0xAB, so only the high byte may survive.
    rgb16_rows = [b"".join(struct.pack(">H", c * 256 + 0xAB) for px in row for c in px[:3]) for row in BASE]
    write(os.path.join(FIXTURES, "rgb16_5x3.png"), png(WIDTH, HEIGHT, 2, 16, rgb16_rows))
    write(os.path.join(FIXTURES, "gray_4x1.png"), png(4, 1, 0, 8, [bytes([0, 85, 170, 255])]))
    # A PNG behind a JPEG extension: the content decides.
    shutil.copyfile(os.path.join(FIXTURES, "rgba_5x3.png"), os.path.join(FIXTURES, "png_named.jpg"))
    # The raster limits: 33554432 pixels load, one more row is too many, a 40000-pixel side is beyond
    # the decoder, and a 16-bit picture of 32768 x 1025 needs more than 256 MiB to decode.
    write(os.path.join(FIXTURES, "big_32768x1024.png"), png_of_zeros(32768, 1024, 6, 8))
    write(os.path.join(FIXTURES, "big_32768x1025.png"), png_of_zeros(32768, 1025, 6, 8))
    write(os.path.join(FIXTURES, "wide_40000x10.png"), png_of_zeros(40000, 10, 6, 8))
    write(os.path.join(FIXTURES, "big16_32768x1025.png"), png_of_zeros(32768, 1025, 6, 16))
    write(os.path.join(FIXTURES, "text_named.png"), b"This is a text file, not a picture.\n")


# ---------------------------------------------------------------------------------------- GIF

def gif_lzw(indexes, min_code_size):
    """LZW data that never grows its table: a clear code before the table would need a wider code.
    Every decoder reads it; it is simply not compressed."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    codes = []
    run = 0
    for index in indexes:
        if run == 0:
            codes.append(clear)
        codes.append(index)
        run += 1
        if run == (1 << width) - clear - 2:
            run = 0
    codes.append(end)
    out = bytearray()
    acc = 0
    bits = 0
    for code in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def gif_fixture():
    colors = []
    indexes = []
    for row in BASE:
        for (r, g, b, a) in row:
            if (r, g, b) not in colors:
                colors.append((r, g, b))
            indexes.append(colors.index((r, g, b)))
    transparent = colors.index(BASE[2][4][:3])  # the half-transparent pixel becomes fully transparent
    table = colors + [(0, 0, 0)] * (16 - len(colors))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF3, 0, 0)  # global table of 16 colours
    out += bytes(c for rgb in table for c in rgb)
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0])  # graphics control: transparency
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
    out += gif_lzw(indexes, 4)
    out += b"\x3B"
    write(os.path.join(FIXTURES, "palette_5x3.gif"), bytes(out))


# ---------------------------------------------------------------------------------------- BMP

def bmp_file(info, palette, pixel_data):
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixel_data), 0, 0, offset) + info + palette + pixel_data


def bmp_info(width, height, bits, compression=0, colors=0, size_image=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image, 2835, 2835, colors, 0)


def padded(row):
    return row + b"\x00" * ((4 - len(row) % 4) % 4)


def bmp_fixtures():
    # 24 bits, bottom-up, rows padded to four bytes.
    rows = [padded(bytes(c for (r, g, b, a) in row for c in (b, g, r))) for row in reversed(BASE)]
    write(os.path.join(FIXTURES, "rgb24_5x3.bmp"), bmp_file(bmp_info(WIDTH, HEIGHT, 24), b"", b"".join(rows)))
    # 32 bits, top-down; the fourth byte of a plain 32-bit pixel is not alpha.
    rows = [bytes(c for (r, g, b, a) in row for c in (b, g, r, 7)) for row in BASE]
    write(os.path.join(FIXTURES, "rgb32_topdown_5x3.bmp"),
          bmp_file(bmp_info(WIDTH, -HEIGHT, 32), b"", b"".join(rows)))
    # 8 bits with a palette.
    colors = []
    for row in BASE:
        for px in row:
            if px[:3] not in colors:
                colors.append(px[:3])
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colors)
    index_rows = [bytes(colors.index(px[:3]) for px in row) for row in BASE]
    rows = [padded(r) for r in reversed(index_rows)]
    write(os.path.join(FIXTURES, "palette8_5x3.bmp"),
          bmp_file(bmp_info(WIDTH, HEIGHT, 8, colors=len(colors)), palette, b"".join(rows)))
    # 8 bits, RLE8: each row as one absolute run (padded to 16 bits) and an end-of-line.
    rle = bytearray()
    for r in reversed(index_rows):
        rle += bytes([0, len(r)]) + r + (b"\x00" if len(r) % 2 else b"")
        rle += b"\x00\x00"
    rle += b"\x00\x01"
    write(os.path.join(FIXTURES, "rle8_5x3.bmp"),
          bmp_file(bmp_info(WIDTH, HEIGHT, 8, compression=1, colors=len(colors), size_image=len(rle)), palette,
                   bytes(rle)))
    # 16 bits, 5-6-5 bit fields after a version 3 header.
    def pack565(r, g, b):
        return struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
    rows = [padded(b"".join(pack565(r, g, b) for (r, g, b, a) in row)) for row in reversed(BASE)]
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write(os.path.join(FIXTURES, "rgb565_5x3.bmp"),
          bmp_file(bmp_info(WIDTH, HEIGHT, 16, compression=3), masks, b"".join(rows)))
    # 32 bits with an alpha mask in a version 5 header.
    v5 = struct.pack("<IiiHHIIiiII", 124, WIDTH, HEIGHT, 1, 32, 3, 0, 2835, 2835, 0, 0)
    v5 += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    v5 += b"BGRs" + b"\x00" * 36 + struct.pack("<III", 0, 0, 0) + struct.pack("<IIII", 4, 0, 0, 0)
    assert len(v5) == 124
    rows = [bytes(c for (r, g, b, a) in row for c in (b, g, r, a)) for row in reversed(BASE)]
    write(os.path.join(FIXTURES, "argb32_v5_5x3.bmp"), bmp_file(v5, b"", b"".join(rows)))
    # 1 bit with a two-colour palette.
    bits_rows = []
    for row in reversed(BILEVEL):
        packed = bytearray()
        for i in range(0, len(row), 8):
            byte = 0
            for j, bit in enumerate(row[i:i + 8]):
                byte |= (0 if bit else 1) << (7 - j)  # index 0 black, 1 white
            packed.append(byte)
        bits_rows.append(padded(bytes(packed)))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    write(os.path.join(FIXTURES, "bilevel_20x6.bmp"),
          bmp_file(bmp_info(len(BILEVEL[0]), len(BILEVEL), 1, colors=2), palette, b"".join(bits_rows)))


# --------------------------------------------------------------------------------------- TIFF

def tiff(width, height, samples, bits, photometric, data, compression=1):
    """A little-endian TIFF with one strip, uncompressed unless `compression` says otherwise."""
    entries = []
    bits_value = bits if samples == 1 else None
    header = 8
    extra = bytearray()
    data_offset = header
    ifd_offset = data_offset + len(data) + (len(data) % 2)
    entry_count = 9 + (1 if samples > 1 else 0)
    extra_offset = ifd_offset + 2 + entry_count * 12 + 4

    def tag(code, kind, count, value):
        entries.append((code, kind, count, value))

    tag(256, 3, 1, width)
    tag(257, 3, 1, height)
    if bits_value is not None:
        tag(258, 3, 1, bits)
    else:
        tag(258, 3, samples, extra_offset + len(extra))
        extra += struct.pack("<" + "H" * samples, *([bits] * samples))
    tag(259, 3, 1, compression)
    tag(262, 3, 1, photometric)
    tag(273, 4, 1, data_offset)
    tag(277, 3, 1, samples)
    tag(278, 3, 1, height)
    tag(279, 4, 1, len(data))
    if samples > 1:
        tag(284, 3, 1, 1)
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_offset))
    out += data + (b"\x00" if len(data) % 2 else b"")
    out += struct.pack("<H", len(entries))
    for code, kind, count, value in sorted(entries):
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", code, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", code, kind, count, value)
    out += struct.pack("<I", 0)
    out += extra
    return bytes(out)


def tiff_fixtures():
    rgb = bytes(c for row in BASE for (r, g, b, a) in row for c in (r, g, b))
    plain = os.path.join(FIXTURES, "rgb_5x3_none.tif")
    write(plain, tiff(WIDTH, HEIGHT, 3, 8, 2, rgb))
    packed = bytearray()
    for row in BILEVEL:
        for i in range(0, len(row), 8):
            byte = 0
            for j, bit in enumerate(row[i:i + 8]):
                byte |= bit << (7 - j)  # WhiteIsZero: a set bit is black
            packed.append(byte)
    bilevel = os.path.join(tempfile.mkdtemp(), "bilevel.tif")
    write(bilevel, tiff(len(BILEVEL[0]), len(BILEVEL), 1, 1, 0, bytes(packed)))
    for codec, name, source in (("lzw", "rgb_5x3_lzw.tif", plain), ("zip", "rgb_5x3_deflate.tif", plain),
                                ("g3", "bilevel_20x6_g3.tif", bilevel), ("g4", "bilevel_20x6_g4.tif", bilevel)):
        subprocess.run(["tiffcp", "-c", codec, source, os.path.join(FIXTURES, name)], check=True)
    shutil.rmtree(os.path.dirname(bilevel))


# --------------------------------------------------------------------------------------- JPEG

def ppm(width, height, pixel):
    return (b"P6\n%d %d\n255\n" % (width, height)
            + bytes(c for y in range(height) for x in range(width) for c in pixel(x, y)))


def pgm(width, height, grey):
    return b"P5\n%d %d\n255\n" % (width, height) + bytes(grey(x, y) for y in range(height) for x in range(width))


def arith_block_grey(x, y):
    """The grey of the 8 x 8 block that holds pixel (x, y): (bx * 37 + by * 91) * 13 modulo 256."""
    return ((x // 8) * 37 + (y // 8) * 91) * 13 % 256


def jpeg_fixtures():
    # 16 x 8: the left half red, the right half blue, in whole 8 x 8 blocks so the colours survive.
    folder = tempfile.mkdtemp()
    source = os.path.join(folder, "halves.ppm")
    write(source, ppm(16, 8, lambda x, y: (255, 0, 0) if x < 8 else (0, 0, 255)))
    target = os.path.join(FIXTURES, "halves_16x8.jpg")
    subprocess.run(["cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", target, source], check=True)
    shutil.copyfile(target, os.path.join(FIXTURES, "jpeg_named.png"))
    # Arithmetic-coded data may take far less than a bit for each 8 x 8 block: 512 x 512 pixels, the
    # left half grey 64 and the right half grey 192 (exact at quality 100), in about 300 bytes where
    # Huffman-coded data would need 512 for its 4096 blocks; a valid picture that the decoders must
    # decode however few bytes it takes. Sequential and progressive, and the sequential stream again
    # as the one strip of a JPEG-compressed TIFF.
    greys = os.path.join(folder, "greys.pgm")
    write(greys, pgm(512, 512, lambda x, y: 64 if x < 256 else 192))
    for args, name in (([], "arith_greys_512.jpg"), (["-progressive"], "arith_progressive_greys_512.jpg")):
        subprocess.run(["cjpeg", "-arithmetic", "-quality", "100", "-grayscale"] + args
                       + ["-outfile", os.path.join(FIXTURES, name), greys], check=True)
    with open(os.path.join(FIXTURES, "arith_greys_512.jpg"), "rb") as f:
        write(os.path.join(FIXTURES, "arith_greys_512_jpeg.tif"), tiff(512, 512, 1, 8, 1, f.read(), compression=7))
    # An ordinary arithmetic-coded picture: 128 x 64 pixels of flat 8 x 8 blocks in greys that vary
    # from block to block (exact at quality 100), a few bits a block. The same three forms.
    blocks = os.path.join(folder, "blocks.pgm")
    write(blocks, pgm(128, 64, arith_block_grey))
    for args, name in (([], "arith_blocks_128x64.jpg"), (["-progressive"], "arith_progressive_blocks_128x64.jpg")):
        subprocess.run(["cjpeg", "-arithmetic", "-quality", "100", "-grayscale"] + args
                       + ["-outfile", os.path.join(FIXTURES, name), blocks], check=True)
    with open(os.path.join(FIXTURES, "arith_blocks_128x64.jpg"), "rb") as f:
        write(os.path.join(FIXTURES, "arith_blocks_128x64_jpeg.tif"), tiff(128, 64, 1, 8, 1, f.read(), compression=7))
    shutil.rmtree(folder)


# ---------------------------------------------------------------------------------------- PSD

def packbits(row):
    """PackBits: repeat runs for repeated bytes, literal runs otherwise."""
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def psd_fixture():
    channels = [bytes(px[c] for row in BASE for px in row) for c in range(4)]
    out = bytearray(b"8BPS" + struct.pack(">H", 1) + b"\x00" * 6)
    out += struct.pack(">HIIHH", 4, HEIGHT, WIDTH, 8, 3)
    out += struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", 0)
    out += struct.pack(">H", 1)
    rows = [packbits(ch[y * WIDTH:(y + 1) * WIDTH]) for ch in channels for y in range(HEIGHT)]
    out += b"".join(struct.pack(">H", len(r)) for r in rows)
    out += b"".join(rows)
    write(os.path.join(FIXTURES, "rgba_5x3_packbits.psd"), bytes(out))


# ----------------------------------------------------------------------------------- snapshot

def snapshot_golden():
    """The preview snapshot of an empty drawing scene, written from the file format's table: layer
    "0" in white and extents (0, 0, 1, 1). 170 bytes."""
    out = bytearray(b"CADTQ2D5")
    count = lambda n: struct.pack("<Q", n)
    out += count(0) + count(0) + count(0) + count(0)        # text layouts, segments, texts, text chars
    out += count(1) + struct.pack("<IIII", 0, 1, 0x00FFFFFF, 0)  # layers
    out += count(1) + struct.pack("<H", 0x30)                # layer name chars: "0"
    out += count(0) + count(0)                              # fills, fill points
    out += struct.pack("<III", 0, 0, 0) + count(0)          # raster sizes and pixels
    out += count(0) + count(0) + count(0) + struct.pack("<I", 0)  # placements, indexes, assets, omitted
    out += struct.pack("<dddd", 0.0, 0.0, 1.0, 1.0)         # extents
    assert len(out) == 170
    write(os.path.join(FIXTURES, "empty_drawing.cadtq"), bytes(out))


# ---------------------------------------------------------------------------------- fuzz seeds

def fuzz_seeds():
    """Small valid inputs from which the fuzz targets of the snapshot reader and the PSD decoder start."""
    snapshots = os.path.join(ROOT, "fuzz", "preview_snapshot_seeds")
    psds = os.path.join(ROOT, "fuzz", "psd_seeds")
    os.makedirs(snapshots, exist_ok=True)
    os.makedirs(psds, exist_ok=True)
    shutil.copyfile(os.path.join(FIXTURES, "empty_drawing.cadtq"), os.path.join(snapshots, "empty_drawing.cadtq"))

    # Something in every list: two layers, a segment, a text with its layout, a fill of one ring, a
    # 2 x 1 raster and one placed picture.
    nan = struct.pack("<d", float("nan"))
    count = lambda n: struct.pack("<Q", n)
    out = bytearray(b"CADTQ2D5")
    out += count(1) + struct.pack("<Iddddb", 0, 0.5, 1.0, 1.0, 0.0, 1)
    out += count(1) + struct.pack("<ddddIIid", 0, 0, 10, 5, 0xFF, 1, 25, 0.0)
    out += count(1) + struct.pack("<ddddIIII", 1, 2, 2.5, 0.0, 0, 2, 0xFFFFFF, 0)
    out += count(2) + struct.pack("<HH", ord("h"), ord("i"))
    out += count(2) + struct.pack("<IIII", 0, 1, 0xFFFFFF, 0) + struct.pack("<IIII", 1, 4, 0x112233, 5)
    out += count(5) + struct.pack("<5H", *map(ord, "0Wall"))
    out += count(1) + struct.pack("<IIIII", 0, 4, 0x808080, 1, 1)
    out += count(4) + struct.pack("<dddddd", 0, 0, 1, 0, 1, 1) + nan + nan
    out += struct.pack("<III", 2, 1, 8) + count(8) + bytes(range(1, 9))
    out += count(1) + struct.pack("<ddddddIIII", 0, 1, 2, 1, 0, 0, 2, 1, 8, 1)
    out += count(1) + struct.pack("<I", 0)
    out += count(1) + struct.pack("<III", 2, 1, 8) + count(8) + bytes(range(9, 17))
    out += struct.pack("<I", 0) + struct.pack("<dddd", 0, 0, 10, 5)
    write(os.path.join(snapshots, "every_list.cadtq"), bytes(out))

    shutil.copyfile(os.path.join(FIXTURES, "rgba_5x3_packbits.psd"), os.path.join(psds, "rgba_packbits.psd"))
    grey = [bytes(px[0] for row in BASE for px in row)]
    for compression, name in ((0, "grey_raw.psd"), (2, "grey_zip.psd"), (3, "grey_zip_predicted.psd")):
        out = bytearray(b"8BPS" + struct.pack(">H", 1) + b"\x00" * 6)
        out += struct.pack(">HIIHH", 1, HEIGHT, WIDTH, 8, 1) + struct.pack(">III", 0, 0, 0)
        out += struct.pack(">H", compression)
        out += grey[0] if compression == 0 else zlib.compress(grey[0])
        write(os.path.join(psds, name), bytes(out))

    raster_seeds()


def raster_seeds():
    """The picture decoders' target: small pictures of every format and layout, and headers that
    promise 5792 x 5792 pixels over a row of data or less. Fax-coded TIFFs are left out: a row of fax data
    may take one bit, so a valid picture may cost more memory per byte than the fuzz bound allows.
    The folder also keeps inputs that fuzzing found (raster-*-bytes-*), which are not written here."""
    rasters = os.path.join(ROOT, "fuzz", "raster_seeds")
    os.makedirs(rasters, exist_ok=True)
    for name in ("rgba_5x3.png", "palette_interlaced_5x3.png", "palette_5x3.gif", "rle8_5x3.bmp",
                 "rgb565_5x3.bmp", "halves_16x8.jpg", "rgb_5x3_lzw.tif"):
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(rasters, name))
    jpeg = os.path.join(FIXTURES, "halves_16x8.jpg")
    for args, name in ((["-progressive"], "halves_16x8_progressive.jpg"),
                       (["-restart", "1B"], "halves_16x8_restart.jpg")):
        subprocess.run(["jpegtran"] + args + ["-outfile", os.path.join(rasters, name), jpeg], check=True)
    plain = os.path.join(FIXTURES, "rgb_5x3_none.tif")
    for args, name in ((["-c", "zip", "-t", "-w", "16", "-l", "16"], "rgb_5x3_tiled.tif"),
                       (["-c", "packbits", "-p", "separate"], "rgb_5x3_planes.tif"),
                       (["-c", "jpeg"], "rgb_5x3_jpeg.tif")):
        subprocess.run(["tiffcp"] + args + [plain, os.path.join(rasters, name)], check=True)
    with open(os.path.join(FIXTURES, "rgb24_5x3.bmp"), "rb") as f:
        write(os.path.join(rasters, "rgb24_5x3.dib"), f.read()[14:])  # without the file header

    side = 5792
    write(os.path.join(rasters, "claim_grey.png"), png(side, side, 0, 8, [b"\x00" * side]))
    write(os.path.join(rasters, "claim_grey.tif"), tiff(side, side, 1, 8, 1, b"\x00" * 512))
    gray16 = [(i * 16, i * 16, i * 16) for i in range(16)]
    out = bytearray(b"GIF89a") + struct.pack("<HHBBB", side, side, 0xF3, 0, 0)
    out += bytes(c for rgb in gray16 for c in rgb)
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, side, side, 0) + gif_lzw([0] * 1024, 4) + b"\x3B"
    write(os.path.join(rasters, "claim_grey.gif"), bytes(out))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rle = b"\xff\x00" * (side // 255) + bytes([side % 255, 0]) + b"\x00\x00"
    write(os.path.join(rasters, "claim_rle8.bmp"),
          bmp_file(bmp_info(side, side, 8, compression=1, colors=256, size_image=len(rle)), palette, rle))
    # One grey component; one Huffman code each, a single 0 bit, for the DC difference 0 and the end
    # of block, so each block of the first row of blocks is two 0 bits.
    out = bytearray(b"\xff\xd8\xff\xdb\x00\x43\x00" + b"\x01" * 64)
    out += b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", side, side) + b"\x01\x01\x11\x00"
    for table in (0x00, 0x10):
        out += b"\xff\xc4\x00\x14" + bytes([table, 1]) + b"\x00" * 15 + b"\x00"
    out += b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00" + b"\x00" * (side // 32) + b"\xff\xd9"
    write(os.path.join(rasters, "claim_grey.jpg"), bytes(out))


# ------------------------------------------------------------------------------------- sample

def sample_picture():
    """The picture tools/run.sh shows the parser service: 320 x 200, a colour ramp with a ring."""
    width, height = 320, 200
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            dx, dy = x - 160, y - 100
            d2 = dx * dx + dy * dy
            if 60 * 60 <= d2 <= 72 * 72:
                row += bytes((250, 250, 250))
            else:
                row += bytes((x * 255 // (width - 1), y * 255 // (height - 1), 160))
        rows.append(bytes(row))
    os.makedirs(SAMPLES, exist_ok=True)
    write(os.path.join(SAMPLES, "orvane-sample.png"), png(width, height, 2, 8, rows))


def main():
    for tool in ("tiffcp", "cjpeg", "jpegtran"):
        if shutil.which(tool) is None:
            sys.exit("make_image_fixtures: %s is missing; run tools/setup.sh first" % tool)
    os.makedirs(FIXTURES, exist_ok=True)
    png_fixtures()
    gif_fixture()
    bmp_fixtures()
    tiff_fixtures()
    jpeg_fixtures()
    psd_fixture()
    snapshot_golden()
    fuzz_seeds()
    sample_picture()


if __name__ == "__main__":
    main()

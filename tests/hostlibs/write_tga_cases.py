#!/usr/bin/env python3
"""Writes TGA files for the image library's tests into the folder given, each beside the pixels it
must decode to, and a list of them, cases.txt: one "name decode" or "name refuse" a line. The
pixels (name.argb) are 32-bit ARGB values, little-endian, rows from the top.

Pillow writes every layout it can: grey, grey with alpha, colour-mapped with a 24-bit map, true
colour of 24 and 32 bits, each plain and run-length encoded, from the bottom and from the top; its
expected pixels are Pillow's own picture, not a decoding of its file. The layouts Pillow does not
write (15- and 16-bit colour, maps of 15, 16 and 32 bits, maps whose first entry index is not 0,
16-bit indices, right-to-left origins) are packed here byte by byte from the same picture, and
those Pillow reads (24- and 32-bit colour, 24-bit maps with 8-bit indices, any origin and first
index) are read back with it, which must agree. The broken files are cut or altered copies of
valid ones."""

import os
import struct
import sys

from PIL import Image

WIDTH, HEIGHT = 13, 7
TOP, RIGHT = 0x20, 0x10
ORIGINS = {"bottom_left": 0, "bottom_right": RIGHT, "top_left": TOP, "top_right": TOP | RIGHT}


def source_pixels():
    """RGBA rows from the top: runs for the run-length packets, every alpha from 0 to 255."""
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if x < 4:
                pixels.append((200, 30, 90, 255) if y % 2 else (10, 220, 40, 128))
            else:
                pixels.append(((x * 37 + y) & 0xFF, (y * 53) & 0xFF, (x * y * 7) & 0xFF,
                               (x * 41 + y * 13) & 0xFF))
    return pixels


def argb(r, g, b, a):
    return a << 24 | r << 16 | g << 8 | b


def widen5(v):
    return (v << 3) | (v >> 2)


class Cases:
    def __init__(self, folder):
        self.folder = folder
        self.lines = []

    def path(self, name, ext):
        return os.path.join(self.folder, name + ext)

    def decode(self, name, data, expected):
        assert len(expected) == WIDTH * HEIGHT
        with open(self.path(name, ".tga"), "wb") as f:
            f.write(data)
        with open(self.path(name, ".argb"), "wb") as f:
            f.write(struct.pack(f"<{len(expected)}I", *expected))
        self.lines.append(f"{name} decode")

    def refuse(self, name, data):
        with open(self.path(name, ".tga"), "wb") as f:
            f.write(data)
        self.lines.append(f"{name} refuse")

    def finish(self):
        with open(os.path.join(self.folder, "cases.txt"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


def stored_order(values, descriptor):
    """The pixels (rows from the top, left to right) in the order a file of this origin stores."""
    rows = [values[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)]
    if not descriptor & TOP:
        rows.reverse()
    if descriptor & RIGHT:
        rows = [list(reversed(row)) for row in rows]
    return [p for row in rows for p in row]


def run_length(encoded):
    """Run-length packets over a list of already encoded pixels (bytes each). Packets go on across
    rows, as many writers make them."""
    out = bytearray()
    i = 0
    while i < len(encoded):
        run = 1
        while i + run < len(encoded) and run < 128 and encoded[i + run] == encoded[i]:
            run += 1
        if run >= 2:
            out.append(0x80 | (run - 1))
            out += encoded[i]
            i += run
            continue
        raw = 1
        while (i + raw < len(encoded) and raw < 128
               and encoded[i + raw] != encoded[i + raw - 1]):
            raw += 1
        out.append(raw - 1)
        for k in range(raw):
            out += encoded[i + k]
        i += raw
    return bytes(out)


def header(image_type, bits, descriptor, map_first=0, map_length=0, map_bits=0, id_length=0,
           map_type=None):
    if map_type is None:
        map_type = 1 if map_length else 0
    return struct.pack("<BBBHHBHHHHBB", id_length, map_type, image_type, map_first, map_length,
                       map_bits, 0, 0, WIDTH, HEIGHT, bits, descriptor)


def pack(image_type, bits, descriptor, encoded_rows_from_top, map_bytes=b"", map_first=0,
         map_length=0, map_bits=0, image_id=b""):
    stored = stored_order(encoded_rows_from_top, descriptor)
    data = run_length(stored) if image_type & 8 else b"".join(stored)
    return header(image_type, bits, descriptor, map_first, map_length, map_bits,
                  len(image_id)) + image_id + map_bytes + data


def colour_bytes(rgba, bits, alpha_bit_meaningful=True):
    """A colour value as a file stores it, with the value it decodes to. The fourth byte of a
    32-bit value is alpha whatever the descriptor says, as every writer means it; the one
    attribute bit of a 16-bit value is alpha only when the descriptor counts one alpha bit."""
    r, g, b, a = rgba
    if bits in (15, 16):
        r5, g5, b5 = r >> 3, g >> 3, b >> 3
        top = 0x8000 if bits == 16 and a >= 128 else 0
        value = top | r5 << 10 | g5 << 5 | b5
        opaque = bits == 15 or not alpha_bit_meaningful or top
        decoded = argb(widen5(r5), widen5(g5), widen5(b5), 255 if opaque else 0)
        return struct.pack("<H", value), decoded
    if bits == 24:
        return bytes((b, g, r)), argb(r, g, b, 255)
    return bytes((b, g, r, a)), argb(r, g, b, a)


def pillow_agrees(path, expected):
    with Image.open(path) as image:
        seen = [argb(*p) for p in image.convert("RGBA").getdata()]
    if seen != expected:
        sys.exit(f"write_tga_cases: Pillow reads {path} differently")


def written_by_pillow(cases, pixels):
    rgba = Image.new("RGBA", (WIDTH, HEIGHT))
    rgba.putdata(pixels)
    pictures = {
        "rgba": rgba,
        "rgb": rgba.convert("RGB"),
        "grey": rgba.convert("L"),
        "grey_alpha": rgba.convert("LA"),
        "mapped": rgba.convert("RGB").quantize(colors=40),
    }
    for mode_name, picture in pictures.items():
        expected = [argb(*p) for p in picture.convert("RGBA").getdata()]
        for orientation, origin in ((-1, "bottom"), (1, "top")):
            for rle in (False, True):
                name = f"pillow_{mode_name}_{origin}{'_rle' if rle else ''}"
                options = {"orientation": orientation, "id_section": b"written by Pillow"}
                if rle:
                    options["compression"] = "tga_rle"
                picture.save(cases.path(name, ".tga"), format="TGA", **options)
                with open(cases.path(name, ".tga"), "rb") as f:
                    data = f.read()
                cases.decode(name, data, expected)


def true_colour(cases, pixels):
    for bits in (15, 16, 24, 32):
        for alpha_bits in ((0, 1) if bits == 16 else (0, 8) if bits == 32 else (0,)):
            encoded = [colour_bytes(p, bits, alpha_bits != 0) for p in pixels]
            for origin, descriptor in ORIGINS.items():
                for image_type in (2, 10):
                    name = (f"true{bits}_alpha{alpha_bits}_{origin}"
                            f"{'_rle' if image_type == 10 else ''}")
                    data = pack(image_type, bits, descriptor | alpha_bits, [e for e, _ in encoded])
                    expected = [d for _, d in encoded]
                    cases.decode(name, data, expected)
                    if bits >= 24:
                        pillow_agrees(cases.path(name, ".tga"), expected)


def colour_mapped(cases, pixels):
    palette = sorted(set(pixels))
    for map_bits in (15, 16, 24, 32):
        for first, index_bits in ((0, 8), (37, 8), (300, 16)):
            alpha_bits = {16: 1, 32: 8}.get(map_bits, 0)
            entries = [colour_bytes(p, map_bits) for p in palette]
            map_bytes = b"".join(e for e, _ in entries)
            index_of = {p: first + i for i, p in enumerate(palette)}
            index_format = "<B" if index_bits == 8 else "<H"
            indices = [struct.pack(index_format, index_of[p]) for p in pixels]
            expected = [entries[index_of[p] - first][1] for p in pixels]
            for origin, descriptor in ORIGINS.items():
                for image_type in (1, 9):
                    name = (f"mapped{map_bits}_first{first}_index{index_bits}_{origin}"
                            f"{'_rle' if image_type == 9 else ''}")
                    data = pack(image_type, index_bits, descriptor | alpha_bits, indices,
                                map_bytes, first, len(palette), map_bits)
                    cases.decode(name, data, expected)
                    if map_bits == 24 and index_bits == 8:
                        pillow_agrees(cases.path(name, ".tga"), expected)


def grey(cases, pixels):
    # The second byte of a 16-bit grey value is alpha, whatever the descriptor says.
    for bits, alpha_bits in ((8, 0), (16, 8), (16, 0)):
        values = [(r * 3 + g * 5 + b * 2) // 10 for r, g, b, _ in pixels]
        if bits == 8:
            encoded = [bytes((v,)) for v in values]
            expected = [argb(v, v, v, 255) for v in values]
        else:
            encoded = [bytes((v, p[3])) for v, p in zip(values, pixels)]
            expected = [argb(v, v, v, p[3]) for v, p in zip(values, pixels)]
        for origin, descriptor in ORIGINS.items():
            for image_type in (3, 11):
                name = f"grey{bits}_alpha{alpha_bits}_{origin}{'_rle' if image_type == 11 else ''}"
                cases.decode(name, pack(image_type, bits, descriptor | alpha_bits, encoded),
                             expected)


def with_extras(cases, pixels):
    """An image identifier, a colour map that a true-colour image does not use, the version 2
    footer after the pixels."""
    encoded = [colour_bytes(p, 24) for p in pixels]
    unused_map = bytes(range(48))
    data = (header(2, 24, TOP, map_first=5, map_length=16, map_bits=24, id_length=9)
            + b"an image!" + unused_map + b"".join(e for e, _ in encoded)
            + b"\0" * 8 + b"TRUEVISION-XFILE.\0")
    cases.decode("true24_unused_map_and_footer", data, [d for _, d in encoded])


def broken(cases, pixels):
    encoded = [colour_bytes(p, 32)[0] for p in pixels]
    plain = pack(2, 32, TOP | 8, encoded)
    rle = pack(10, 32, TOP | 8, encoded)
    for cut in (0, 17, 18, len(plain) // 2, len(plain) - 1):
        cases.refuse(f"broken_true32_cut_at_{cut}", plain[:cut])
    for cut in (18, 19, len(rle) // 3, len(rle) - 2, len(rle) - 1):
        cases.refuse(f"broken_true32_rle_cut_at_{cut}", rle[:cut])

    palette = sorted(set(pixels))
    map_bytes = b"".join(colour_bytes(p, 24)[0] for p in palette)
    index_of = {p: 10 + i for i, p in enumerate(palette)}
    indices = [bytes((index_of[p],)) for p in pixels]
    mapped = pack(1, 8, TOP, indices, map_bytes, 10, len(palette), 24)
    cases.refuse("broken_mapped_cut_in_the_map", mapped[:18 + len(map_bytes) // 2])
    below = bytearray(mapped)
    below[18 + len(map_bytes) + 5] = 9  # one below the first entry index
    cases.refuse("broken_mapped_index_below_the_map", bytes(below))
    beyond = bytearray(mapped)
    beyond[18 + len(map_bytes) + 5] = 10 + len(palette)
    cases.refuse("broken_mapped_index_beyond_the_map", bytes(beyond))
    no_map = bytearray(mapped)
    no_map[1] = 0
    cases.refuse("broken_mapped_without_map", bytes(no_map))
    empty_map = header(1, 8, TOP, 0, 0, 24, map_type=1) + b"\0" * (WIDTH * HEIGHT)
    cases.refuse("broken_mapped_with_empty_map", empty_map)

    body = b"\0" * (WIDTH * HEIGHT * 4)
    for name, image_type, bits, descriptor in (
        ("no_image_data", 0, 32, 0),
        ("unknown_type_4", 4, 32, 0),
        ("compressed_type_32", 32, 8, 0),
        ("true_colour_of_8_bits", 2, 8, 0),
        ("grey_of_24_bits", 3, 24, 0),
        ("mapped_with_24_bit_indices", 1, 24, 0),
        ("interleaved_rows", 2, 32, 0x40 | 8),
    ):
        cases.refuse(f"broken_{name}", header(image_type, bits, descriptor) + body)
    map_of_8_bits = header(1, 8, 0, 0, 4, 8) + b"\0" * 4 + b"\0" * (WIDTH * HEIGHT)
    cases.refuse("broken_map_of_8_bits", map_of_8_bits)
    map_type_2 = bytearray(plain)
    map_type_2[1] = 2
    cases.refuse("broken_map_type_2", bytes(map_type_2))
    no_width = bytearray(plain)
    no_width[12] = no_width[13] = 0
    cases.refuse("broken_no_width", bytes(no_width))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: write_tga_cases.py FOLDER")
    os.makedirs(sys.argv[1], exist_ok=True)
    cases = Cases(sys.argv[1])
    pixels = source_pixels()
    written_by_pillow(cases, pixels)
    true_colour(cases, pixels)
    colour_mapped(cases, pixels)
    grey(cases, pixels)
    with_extras(cases, pixels)
    broken(cases, pixels)
    cases.finish()


main()

#!/usr/bin/env python3
"""Converts an SVG font into a ".lines" single-stroke line font.

Each glyph with a single-code-point `unicode` becomes one glyph line: the code
point, the advance (`horiz-adv-x`, else the font's) and the strokes of its path
as "x,y" points with "|" between strokes. Paths may use M, L, C and Z in
absolute and relative form; curves are flattened to within about 2 font units.
SVG fonts grow upwards, ".lines" files downwards, so y is negated. The header
"top -H base 0" takes H from the top of the glyph "H", so a letter height spans
the capitals as it does for TrueType faces.

Usage: svg_to_lines.py FONT.svg OUT.lines [--metadata OUT.txt]
"""
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

FLATNESS = 2.0  # largest distance, in font units, between a curve and its chords

_TOKEN = re.compile(r"\s*(?:([A-Za-z])|([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))\s*,?")


class ConvertError(Exception):
    pass


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def _tokens(d):
    pos, out = 0, []
    while pos < len(d):
        m = _TOKEN.match(d, pos)
        if not m or m.end() == pos:
            if d[pos:].strip() == "":
                break
            raise ConvertError(f"unreadable path data at {d[pos:pos + 20]!r}")
        out.append(m.group(1) if m.group(1) else float(m.group(2)))
        pos = m.end()
    return out


def _cubic(p0, p1, p2, p3):
    """Points after p0 along the cubic, close enough to it for FLATNESS."""
    dd = max(math.hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]),
             math.hypot(p1[0] - 2 * p2[0] + p3[0], p1[1] - 2 * p2[1] + p3[1]))
    # A polyline of n equal parameter steps stays within 3/4 * dd / n^2.
    n = max(1, min(1000, math.ceil(math.sqrt(0.75 * dd / FLATNESS))))
    pts = []
    for i in range(1, n + 1):
        t = i / n
        u = 1 - t
        a, b, c, e = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + e * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + e * p3[1]))
    return pts


def parse_path(d):
    """The strokes of path data d as lists of (x, y) in SVG font units."""
    toks = _tokens(d)
    strokes, cur, start = [], (0.0, 0.0), (0.0, 0.0)
    cmd, i = None, 0

    def numbers(count):
        nonlocal i
        vals = toks[i:i + count]
        if len(vals) < count or any(isinstance(v, str) for v in vals):
            raise ConvertError(f"command {cmd} lacks numbers")
        i += count
        return vals

    while i < len(toks):
        if isinstance(toks[i], str):
            cmd = toks[i]
            i += 1
            if cmd in "Zz":
                if strokes and strokes[-1] and cur != start:
                    strokes[-1].append(start)
                cur = start
                continue
            if cmd not in "MmLlCc":
                raise ConvertError(f"unsupported path command {cmd}")
        elif cmd is None or cmd in "Zz":
            raise ConvertError("number without a command")
        rel = cmd.islower()
        ox, oy = cur if rel else (0.0, 0.0)
        if cmd in "Mm":
            x, y = numbers(2)
            cur = start = (ox + x, oy + y)
            strokes.append([cur])
            cmd = "l" if rel else "L"  # further pairs are line segments
        elif cmd in "Ll":
            x, y = numbers(2)
            cur = (ox + x, oy + y)
            if not strokes:
                strokes.append([(0.0, 0.0)])
            strokes[-1].append(cur)
        else:
            v = numbers(6)
            p1, p2, p3 = (ox + v[0], oy + v[1]), (ox + v[2], oy + v[3]), (ox + v[4], oy + v[5])
            if not strokes:
                strokes.append([(0.0, 0.0)])
            strokes[-1].extend(_cubic(cur, p1, p2, p3))
            cur = p3
    return strokes


def _num(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def convert(svg_bytes):
    """(".lines" text, metadata text) of an SVG font."""
    try:
        root = ET.fromstring(svg_bytes)
    except ET.ParseError as e:
        raise ConvertError(f"not XML: {e}") from e
    font = next((el for el in root.iter() if _local(el.tag) == "font"), None)
    if font is None:
        raise ConvertError("no <font> element")
    default_adv = float(font.get("horiz-adv-x", "0"))
    glyphs = {}
    for el in font:
        if _local(el.tag) != "glyph":
            continue
        code = el.get("unicode")
        if code is None or len(code) != 1 or ord(code) in glyphs:
            continue  # ligatures and later duplicates (an SVG font uses the first match)
        try:
            strokes = parse_path(el.get("d", ""))
            adv = float(el.get("horiz-adv-x", default_adv))
        except (ConvertError, ValueError) as e:
            raise ConvertError(f"glyph {code!r}: {e}") from e
        glyphs[ord(code)] = (adv, strokes)
    if ord("H") not in glyphs or not any(glyphs[ord("H")][1]):
        raise ConvertError("no glyph H with strokes to take the capital height from")
    top = max(y for s in glyphs[ord("H")][1] for _, y in s)
    if top <= 0:
        raise ConvertError("the glyph H does not rise above the baseline")
    out = [f"top {_num(-top)} base 0"]
    for cp in sorted(glyphs):
        adv, strokes = glyphs[cp]
        parts = [" ".join(f"{_num(x)},{_num(-y)}" for x, y in s) for s in strokes if s]
        out.append(f"{cp} {_num(adv)}" + ("" if not parts else " " + " | ".join(parts)))
    meta = "\n\n".join((el.text or "").strip("\n") for el in root if _local(el.tag) == "metadata")
    return "\n".join(out) + "\n", meta


def _write(path, text):
    tmp = path + ".part"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    args = argv[1:]
    meta_out = None
    if "--metadata" in args:
        k = args.index("--metadata")
        if k + 1 >= len(args):
            print(__doc__.strip().splitlines()[-1], file=sys.stderr)
            return 2
        meta_out = args[k + 1]
        del args[k:k + 2]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        with open(args[0], "rb") as f:
            lines, meta = convert(f.read())
    except (OSError, ConvertError) as e:
        print(f"svg_to_lines: {args[0]}: {e}", file=sys.stderr)
        return 1
    _write(args[1], lines)
    if meta_out:
        _write(meta_out, meta + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""Charts from another PDF writer, for measuring the PDF import and the chart
capture on pages the exporter did not make.

Every case is a PDF drawn with cairo in a layout of its own (a cover with a
gridless preview, chart pages with a header, margin numbers every ten cells
and a footer, a colour key page at the end) and a JSON file of the truth
beside it. Scan cases are the same pages rendered to pictures, tilted,
blurred, noised and JPEG-compressed, put back into a PDF as one picture a
page; their page pictures are kept too (scan-<n>-p<k>.jpg) with the chart
rectangle of each in the truth, for the capture flow on a picture. Vector
cases list the chart rectangle of each chart page as the import renders it
(300 dpi), so the capture flow can be measured on the true chart pages too.

  make_corpus.py OUT_DIR [PER_CATEGORY] [FIRST_SEED] [CATEGORY ...]

Categories: filled_symbols, symbols_only, filled_plain, dark_fabric (vector
PDFs), scan300, scan150 (scans tilted up to 1 degree), scan_steep (tilted 1
to 1.5 degrees), photo (pages photographed from slightly off square: seen in
perspective on a darker table, unevenly lit; a page picture's rectangle is
the box round its chart's four corners). Each case is deterministic from its
category and seed.
"""
import io
import json
import math
import os
import random
import sys

import cairo

# numpy and Pillow: only the scans need them (python3-numpy, python3-pil).
np = Image = ImageFilter = None


def load_scan_modules():
    global np, Image, ImageFilter
    import numpy as np
    from PIL import Image, ImageFilter

VECTOR = ["filled_symbols", "symbols_only", "filled_plain", "dark_fabric"]
SCANS = ["scan300", "scan150", "scan_steep", "photo"]
SYMBOLS = "XO+#*=@%SVZ&$?<>TAHKNUWY123456789"
PAGE_SIZES = [(595.0, 842.0), (612.0, 792.0)]  # A4, US Letter
SPLITS = [(1, 2), (2, 1), (2, 2), (2, 3), (2, 4)]  # page rows x page columns


def luma(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def make_palette(rng, n, fabric):
    """n thread colours at least 60 apart (RGB distance) from each other and the fabric."""
    out = []
    while len(out) < n:
        c = tuple(rng.randint(0, 255) for _ in range(3))
        if all(sum((a - b) ** 2 for a, b in zip(c, o)) >= 60 ** 2 for o in out + [fabric]):
            out.append(c)
    return out


def make_cells(rng, cols, rows, colours):
    """Regions (nearest of a few seeds per colour) with some confetti; 0 is the fabric."""
    seeds = [(rng.uniform(0, cols), rng.uniform(0, rows), 0 if rng.random() < 0.25 else rng.randint(1, colours))
             for _ in range(colours * 2 + 4)]
    cells = []
    for r in range(rows):
        for c in range(cols):
            best = min(seeds, key=lambda s: (s[0] - c) ** 2 + (s[1] - r) ** 2)
            v = best[2]
            if rng.random() < 0.03:
                v = rng.randint(1, colours)
            cells.append(v)
    return cells


def chart_spec(category, seed):
    rng = random.Random(seed * 1009 + VECTOR.index(category) * 7 + 3)
    page_w, page_h = rng.choice(PAGE_SIZES)
    cell = rng.choice([6.0, 7.0, 8.0, 9.0, 10.0, 12.0])
    pr, pc = rng.choice(SPLITS)
    left, top, right, bottom = 54.0, 84.0, 36.0, 64.0
    per_c = int((page_w - left - right) // cell)
    per_r = int((page_h - top - bottom) // cell)
    # The last page column and row are partly filled, as charts usually are.
    cols = per_c * (pc - 1) + rng.randint(per_c // 2, per_c)
    rows = per_r * (pr - 1) + rng.randint(per_r // 2, per_r)
    dark = category == "dark_fabric"
    fabric = (24, 26, 32) if dark else (255, 255, 255)
    colours = rng.randint(8, 40)
    palette = [fabric] + make_palette(rng, colours, fabric)
    return {
        "category": category, "seed": seed, "page_size": [page_w, page_h], "cell_pt": cell,
        "page_grid": [pr, pc], "per_page": [per_c, per_r], "origin_pt": [left, top],
        "columns": cols, "rows": rows, "palette": palette,
        "cells": make_cells(rng, cols, rows, colours),
        "fills": category != "symbols_only", "symbols": category in ("filled_symbols", "symbols_only", "dark_fabric"),
        "dark": dark, "title": "Pattern %s %d" % (category.replace("_", " "), seed),
    }


def page_list(spec):
    """The pages in print order: cover, chart pages row by row, key."""
    pr, pc = spec["page_grid"]
    per_c, per_r = spec["per_page"]
    pages = [{"kind": "cover"}]
    for r in range(pr):
        for c in range(pc):
            c0, r0 = c * per_c, r * per_r
            pages.append({"kind": "chart", "page_row": r, "page_col": c, "col0": c0, "row0": r0,
                          "cols": min(per_c, spec["columns"] - c0), "rows": min(per_r, spec["rows"] - r0)})
    pages.append({"kind": "key"})
    return pages


def rgb(ctx, c):
    ctx.set_source_rgb(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0)


def draw_text(ctx, x, y, size, text, bold=False, colour=(0, 0, 0)):
    ctx.select_font_face("DejaVu Serif", cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    rgb(ctx, colour)
    ctx.move_to(x, y)
    ctx.show_text(text)


def draw_cover(ctx, spec, number, total):
    w, h = spec["page_size"]
    draw_text(ctx, 60, 110, 30, spec["title"], bold=True)
    draw_text(ctx, 60, 140, 13, "%d x %d stitches, %d colours" % (spec["columns"], spec["rows"], len(spec["palette"]) - 1))
    # A gridless preview of the design: solid colour, no rules.
    cols, rows = spec["columns"], spec["rows"]
    s = min(300.0 / cols, 300.0 / rows)
    for r in range(rows):
        for c in range(cols):
            rgb(ctx, spec["palette"][spec["cells"][r * cols + c]])
            ctx.rectangle(60 + c * s, 180 + r * s, s + 0.05, s + 0.05)
            ctx.fill()
    for i in range(6):
        draw_text(ctx, 60, 540 + 18 * i, 11, "Stitch with two strands over one thread; start from the centre (%d)." % i)
    draw_footer(ctx, spec, number, total)


def draw_footer(ctx, spec, number, total):
    w, h = spec["page_size"]
    draw_text(ctx, 54, h - 30, 9, "%s  -  page %d of %d  -  for personal use only" % (spec["title"], number, total))


def draw_chart_page(ctx, spec, page, number, total):
    cell = spec["cell_pt"]
    x0, y0 = spec["origin_pt"]
    cols, rows, c0, r0 = page["cols"], page["rows"], page["col0"], page["row0"]
    palette, cells, all_cols = spec["palette"], spec["cells"], spec["columns"]
    dark = spec["dark"]
    draw_text(ctx, x0, 50, 12, "%s  -  part %d, columns %d-%d, rows %d-%d" %
              (spec["title"], number - 1, c0 + 1, c0 + cols, r0 + 1, r0 + rows), bold=True)
    for r in range(rows):
        for c in range(cols):
            v = cells[(r0 + r) * all_cols + c0 + c]
            if spec["fills"] or (dark and v == 0):
                rgb(ctx, palette[v])
                ctx.rectangle(x0 + c * cell, y0 + r * cell, cell, cell)
                ctx.fill()
    if spec["symbols"]:
        ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        ctx.set_font_size(cell * 0.7)
        for r in range(rows):
            for c in range(cols):
                v = cells[(r0 + r) * all_cols + c0 + c]
                if v == 0:
                    continue
                back = palette[v] if spec["fills"] else (255, 255, 255)
                rgb(ctx, (0, 0, 0) if luma(back) > 110 else (255, 255, 255))
                ext = ctx.text_extents(SYMBOLS[(v - 1) % len(SYMBOLS)])
                ctx.move_to(x0 + c * cell + (cell - ext.width) / 2 - ext.x_bearing,
                            y0 + r * cell + (cell - ext.height) / 2 - ext.y_bearing)
                ctx.show_text(SYMBOLS[(v - 1) % len(SYMBOLS)])
    line = (200, 200, 205) if dark else (0, 0, 0)
    for heavy in (False, True):
        rgb(ctx, (255, 255, 255) if dark and heavy else line)
        ctx.set_line_width(1.2 if heavy else 0.35)
        for c in range(cols + 1):
            if ((c0 + c) % 10 == 0 or c in (0, cols)) == heavy:
                ctx.move_to(x0 + c * cell, y0)
                ctx.line_to(x0 + c * cell, y0 + rows * cell)
        for r in range(rows + 1):
            if ((r0 + r) % 10 == 0 or r in (0, rows)) == heavy:
                ctx.move_to(x0, y0 + r * cell)
                ctx.line_to(x0 + cols * cell, y0 + r * cell)
        ctx.stroke()
    # Margin numbers every ten cells.
    for c in range(cols + 1):
        if (c0 + c) % 10 == 0 and c0 + c > 0:
            draw_text(ctx, x0 + c * cell - 6, y0 - 6, 8, str(c0 + c))
    for r in range(rows + 1):
        if (r0 + r) % 10 == 0 and r0 + r > 0:
            draw_text(ctx, x0 - 22, y0 + r * cell + 3, 8, str(r0 + r))
    draw_footer(ctx, spec, number, total)


def draw_key(ctx, spec, number, total):
    draw_text(ctx, 54, 70, 18, "Thread key", bold=True)
    palette = spec["palette"]
    ctx.set_line_width(0.8)
    for i, col in enumerate(palette[1:]):
        x = 54 + (i // 20) * 250
        y = 100 + (i % 20) * 30
        rgb(ctx, col)
        ctx.rectangle(x, y, 40, 22)
        ctx.fill_preserve()
        rgb(ctx, (0, 0, 0))
        ctx.stroke()
        draw_text(ctx, x + 50, y + 16, 12, "%s   DMC %d   (%d stitches)" %
                  (SYMBOLS[i % len(SYMBOLS)], 100 + 7 * i, spec["cells"].count(i + 1)))
    draw_footer(ctx, spec, number, total)


def draw_page(ctx, spec, page, number, total):
    if page["kind"] == "cover":
        draw_cover(ctx, spec, number, total)
    elif page["kind"] == "chart":
        draw_chart_page(ctx, spec, page, number, total)
    else:
        draw_key(ctx, spec, number, total)


def write_vector(spec, path):
    pages = page_list(spec)
    w, h = spec["page_size"]
    surface = cairo.PDFSurface(path, w, h)
    ctx = cairo.Context(surface)
    for i, p in enumerate(pages):
        draw_page(ctx, spec, p, i + 1, len(pages))
        ctx.show_page()
    surface.finish()
    return pages


def render_page(spec, page, number, total, dpi):
    w, h = spec["page_size"]
    s = dpi / 72.0
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, int(round(w * s)), int(round(h * s)))
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    ctx.scale(s, s)
    draw_page(ctx, spec, page, number, total)
    surface.flush()
    a = np.ndarray((surface.get_height(), surface.get_stride() // 4, 4), np.uint8, surface.get_data())
    return np.ascontiguousarray(a[:, : surface.get_width(), 2::-1])


def spoil(rng, picture, tilt):
    """Tilt (degrees, about the centre), paper tint, blur, noise; returns the image and its rotation."""
    paper = np.array([rng.uniform(232, 250), rng.uniform(228, 246), rng.uniform(215, 238)])
    img = picture.astype(np.float32) * (paper / 255.0)
    im = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8))
    im = im.rotate(tilt, resample=Image.BICUBIC, expand=False, fillcolor=tuple(int(v) for v in paper))
    im = im.filter(ImageFilter.GaussianBlur(rng.uniform(0.3, 1.2)))
    a = np.asarray(im).astype(np.float32)
    a += np.random.default_rng(rng.randint(0, 1 << 30)).normal(0, rng.uniform(2, 8), a.shape)
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def rotated_box(x0, y0, x1, y1, tilt, cx, cy):
    """Axis-aligned box of a rectangle turned by tilt degrees (PIL's sense) about (cx, cy)."""
    t = math.radians(tilt)
    pts = []
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        dx, dy = x - cx, y - cy
        pts.append((cx + dx * math.cos(t) + dy * math.sin(t), cy - dx * math.sin(t) + dy * math.cos(t)))
    return [min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts)]


def perspective_coeffs(src, dst):
    """PIL's PERSPECTIVE coefficients taking each point of dst to its point of src."""
    rows, rhs = [], []
    for (x, y), (u, v) in zip(dst, src):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        rhs += [u, v]
    return np.linalg.solve(np.array(rows, float), np.array(rhs, float))


def apply_perspective(c, x, y):
    d = c[6] * x + c[7] * y + 1.0
    return (c[0] * x + c[1] * y + c[2]) / d, (c[3] * x + c[4] * y + c[5]) / d


def photograph(rng, im):
    """The page seen from slightly off square on a darker table: each corner moved
    inwards by 2-7 % of the side (a keystone), lit unevenly. Returns the picture
    and the map from page points to picture points."""
    w, h = im.size
    page = [(0, 0), (w, 0), (w, h), (0, h)]
    seen = [(rng.uniform(0.02, 0.07) * w, rng.uniform(0.02, 0.06) * h),
            (w - rng.uniform(0.02, 0.07) * w, rng.uniform(0.02, 0.06) * h),
            (w - rng.uniform(0.01, 0.04) * w, h - rng.uniform(0.01, 0.04) * h),
            (rng.uniform(0.01, 0.04) * w, h - rng.uniform(0.01, 0.04) * h)]
    table = tuple(int(rng.uniform(70, 140)) for _ in range(3))
    back = perspective_coeffs(page, seen)
    im = im.transform((w, h), Image.PERSPECTIVE, tuple(back), resample=Image.BICUBIC, fillcolor=table)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    angle = rng.uniform(0, 2 * math.pi)
    ramp = (xx / w - 0.5) * math.cos(angle) + (yy / h - 0.5) * math.sin(angle)
    light = 1.0 - rng.uniform(0.08, 0.2) * (ramp + 0.5)
    a = np.asarray(im).astype(np.float32) * light[..., None]
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)), perspective_coeffs(seen, page)


def write_scan(spec, path, out_dir, name, rng, dpi, tilt_range, photo=False):
    pages = page_list(spec)
    w, h = spec["page_size"]
    surface = cairo.PDFSurface(path, w, h)
    ctx = cairo.Context(surface)
    pictures = []
    s = dpi / 72.0
    for i, p in enumerate(pages):
        tilt = rng.uniform(*tilt_range) * rng.choice([-1, 1])
        p["tilt"] = tilt
        picture = spoil(rng, render_page(spec, p, i + 1, len(pages), dpi), tilt)
        if photo:
            picture, ahead = photograph(rng, picture)
        buf = io.BytesIO()
        picture.save(buf, "JPEG", quality=rng.randint(60, 90))
        data = buf.getvalue()
        if p["kind"] == "chart":
            file = "%s-p%d.jpg" % (name, i + 1)
            with open(os.path.join(out_dir, file), "wb") as f:
                f.write(data)
            cell = spec["cell_pt"] * s
            x0, y0 = spec["origin_pt"][0] * s, spec["origin_pt"][1] * s
            box = rotated_box(x0, y0, x0 + p["cols"] * cell, y0 + p["rows"] * cell, tilt,
                              picture.width / 2.0, picture.height / 2.0)
            if photo:
                # The tilted chart's box is small beside the keystone: take the
                # box round the chart's four corners as the picture shows them.
                corners = [apply_perspective(ahead, x, y) for x, y in
                           ((box[0], box[1]), (box[2], box[1]), (box[2], box[3]), (box[0], box[3]))]
                box = [min(q[0] for q in corners), min(q[1] for q in corners),
                       max(q[0] for q in corners), max(q[1] for q in corners)]
            pictures.append(dict(p, file=file, page=i + 1, rect=box, cell_px=cell))
        img = cairo.ImageSurface.create_from_png(png_of(picture))
        ctx.save()
        ctx.scale(72.0 / dpi, 72.0 / dpi)
        img.set_mime_data(cairo.MIME_TYPE_JPEG, data)
        ctx.set_source_surface(img, 0, 0)
        ctx.paint()
        ctx.restore()
        ctx.show_page()
    surface.finish()
    return pages, pictures


def png_of(picture):
    buf = io.BytesIO()
    picture.save(buf, "PNG")
    buf.seek(0)
    return buf


def make_case(out_dir, category, seed):
    name = "%s-%03d" % (category, seed)
    pdf = os.path.join(out_dir, name + ".pdf")
    if category in VECTOR:
        spec = chart_spec(category, seed)
        pages = write_vector(spec, pdf)
        pictures = []
        dpi = 300
        s = dpi / 72.0
        cell = spec["cell_pt"] * s
        x0, y0 = spec["origin_pt"][0] * s, spec["origin_pt"][1] * s
        for i, p in enumerate(pages):
            if p["kind"] == "chart":
                pictures.append(dict(p, file="-", page=i + 1, cell_px=cell,
                                     rect=[x0, y0, x0 + p["cols"] * cell, y0 + p["rows"] * cell]))
    else:
        load_scan_modules()
        rng = random.Random(seed * 4241 + SCANS.index(category) * 13 + 5)
        spec = chart_spec(rng.choice(VECTOR), seed + 1000 * (SCANS.index(category) + 1))
        dpi = {"scan150": 150, "photo": 200}.get(category, 300)
        tilt = (1.0, 1.5) if category == "scan_steep" else (0.0, 1.0)
        pages, pictures = write_scan(spec, pdf, out_dir, name, rng, dpi, tilt, category == "photo")
    spec = dict(spec, category=category, layout=spec["category"], dpi=dpi, pages=pages, pictures=pictures, pdf=name + ".pdf")
    with open(os.path.join(out_dir, name + ".json"), "w") as f:
        json.dump(spec, f)
    with open(os.path.join(out_dir, name + ".truth"), "w") as f:
        f.write(truth_text(spec))


def truth_text(spec):
    """The truth as words and numbers, for the measuring tool."""
    charts = [i + 1 for i, p in enumerate(spec["pages"]) if p["kind"] == "chart"]
    pr, pc = spec["page_grid"]
    tiles = [p for p in spec["pages"] if p["kind"] == "chart"]
    lines = [
        "category %s" % spec["category"], "layout %s" % spec["layout"], "fills %d" % int(spec["fills"]),
        "size %d %d" % (spec["columns"], spec["rows"]), "page_grid %d %d" % (pr, pc),
        "pages %d" % len(spec["pages"]), "chart_pages %d %s" % (len(charts), " ".join(map(str, charts))),
        "tiles %s" % " ".join("%d %d" % (t["cols"], t["rows"]) for t in tiles),
        "palette %d %s" % (len(spec["palette"]), " ".join("%d %d %d" % tuple(c) for c in spec["palette"])),
        "cells %s" % " ".join(map(str, spec["cells"])),
    ]
    # Each chart page's grid in points from the page's top left corner (the
    # page as drawn, before a scan's tilt).
    cell = spec["cell_pt"]
    x0, y0 = spec["origin_pt"]
    for i, p in enumerate(spec["pages"]):
        if p["kind"] == "chart":
            lines.append("box %d %g %g %g %g" % (i + 1, x0, y0, x0 + p["cols"] * cell, y0 + p["rows"] * cell))
    for q in spec["pictures"]:
        # Scans name their page picture; vector chart pages are rendered from the PDF.
        kind = "picture %s" % q["file"] if q["file"] != "-" else "page %d" % q["page"]
        lines.append("%s %d %d %d %d %s %g" % (kind, q["col0"], q["row0"], q["cols"], q["rows"],
                                             " ".join("%g" % v for v in q["rect"]), q["cell_px"]))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    out_dir = sys.argv[1]
    per = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    cats = sys.argv[4:] or VECTOR + SCANS
    os.makedirs(out_dir, exist_ok=True)
    for cat in cats:
        if cat not in VECTOR + SCANS:
            print("unknown category: " + cat)
            return 2
        for seed in range(first, first + per):
            make_case(out_dir, cat, seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Makes the PDF charts the import tests read: vector charts drawn with cairo
the way other chart programs print them (ruled grid, symbols, heavier tenth
lines, a frame), with covers and colour keys around them.

  make_chart_pdf.py single OUT.pdf       one chart page alone
  make_chart_pdf.py split OUT.pdf        cover, a chart over 2 x 2 pages, colour key
  make_chart_pdf.py text OUT.pdf         three pages of text only
  make_chart_pdf.py huge OUT.pdf         one 14400 x 14400 point page, then a text page
A third argument scales the pages (0.4 makes them small and quick to render).
"""
import sys
import cairo

CELL = 12.0
SYMBOLS = "XO+#*=@%"


def symbol_of(col, row):
    return SYMBOLS[(col * 7 + row * 3) % len(SYMBOLS)] if (col + row) % 3 else ""


def chart_page(ctx, first_col, first_row, cols, rows, x0=66.0, y0=96.0):
    ctx.set_source_rgb(0, 0, 0)
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(CELL * 0.6)
    for r in range(rows):
        for c in range(cols):
            s = symbol_of(first_col + c, first_row + r)
            if s:
                ctx.move_to(x0 + c * CELL + CELL * 0.28, y0 + r * CELL + CELL * 0.75)
                ctx.show_text(s)
    for c in range(cols + 1):
        heavy = (first_col + c) % 10 == 0 or c in (0, cols)
        ctx.set_line_width(1.6 if heavy else 0.5)
        ctx.move_to(x0 + c * CELL, y0)
        ctx.line_to(x0 + c * CELL, y0 + rows * CELL)
        ctx.stroke()
    for r in range(rows + 1):
        heavy = (first_row + r) % 10 == 0 or r in (0, rows)
        ctx.set_line_width(1.6 if heavy else 0.5)
        ctx.move_to(x0, y0 + r * CELL)
        ctx.line_to(x0 + cols * CELL, y0 + r * CELL)
        ctx.stroke()
    ctx.move_to(x0, y0 - 20)
    ctx.set_font_size(14)
    ctx.show_text("Chart page, columns %d-%d" % (first_col + 1, first_col + cols))


def text_page(ctx, title):
    ctx.set_source_rgb(0, 0, 0)
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(28)
    ctx.move_to(72, 120)
    ctx.show_text(title)
    ctx.set_font_size(12)
    for i in range(20):
        ctx.move_to(72, 180 + i * 18)
        ctx.show_text("Instructions line %d: stitch with two strands over one." % (i + 1))


def colour_key(ctx):
    ctx.set_source_rgb(0, 0, 0)
    ctx.set_font_size(12)
    for i in range(12):
        y = 100 + i * 40
        ctx.set_source_rgb((i * 37 % 255) / 255.0, (i * 91 % 255) / 255.0, (i * 53 % 255) / 255.0)
        ctx.rectangle(72, y, 120, 32)
        ctx.fill()
        ctx.set_source_rgb(0, 0, 0)
        ctx.set_line_width(1)
        ctx.rectangle(72, y, 460, 32)
        ctx.stroke()
        ctx.move_to(210, y + 20)
        ctx.show_text("Thread %d  symbol %s" % (300 + i, SYMBOLS[i % len(SYMBOLS)]))


def main():
    kind, out = sys.argv[1], sys.argv[2]
    scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    size = (14400, 14400) if kind == "huge" else (612 * scale, 792 * scale)
    surface = cairo.PDFSurface(out, *size)
    ctx = cairo.Context(surface)
    if kind != "huge":
        ctx.scale(scale, scale)
    if kind == "single":
        chart_page(ctx, 0, 0, 40, 50)
        ctx.show_page()
    elif kind == "split":
        text_page(ctx, "Rose garden")
        ctx.show_page()
        for r in range(2):
            for c in range(2):
                chart_page(ctx, c * 40, r * 50, 40, 50)
                ctx.show_page()
        colour_key(ctx)
        ctx.show_page()
    elif kind == "text":
        for i in range(3):
            text_page(ctx, "Page %d" % (i + 1))
            ctx.show_page()
    elif kind == "huge":
        text_page(ctx, "Huge")
        ctx.show_page()
        surface.set_size(612 * scale, 792 * scale)
        text_page(ctx, "Small")
        ctx.show_page()
    surface.finish()


main()

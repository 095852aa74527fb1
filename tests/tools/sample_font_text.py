#!/usr/bin/env python3
"""Reads the lines of text that the sample game's font wrote into a picture.

The fixture tool writes the font's glyphs as text (Game/Tests/samplefont.txt: the character's
code and its rows from the top, a hex number of five bits each, the leftmost the highest); the
font draws each glyph in a cell of 6 x 8 pixels at whole pixels, unscaled. Given a mask of the
pixels that hold text (numpy booleans, rows by columns), the reader finds each band of rows with
text in it, and reads the band cell by cell from every start the band's first pixels allow,
keeping the reading whose cells match their glyphs best.

    import sample_font_text
    font = sample_font_text.Font(path_of_samplefont_txt)
    lines = font.read_lines(mask)      # the texts, top to bottom, each stripped
"""
import numpy as np

CELL_WIDTH, CELL_HEIGHT = 6, 8
GLYPH_COLUMNS, GLYPH_ROWS = 5, 7
# A cell's pixels that may differ from its glyph's and still read as it.
MAX_WRONG_PIXELS = 3


class Font:
    def __init__(self, path):
        self.glyphs = {}
        self.stack = None
        with open(path) as table:
            for line in table:
                if line.startswith("#") or not line.strip():
                    continue
                code, *rows = line.split()
                cell = np.zeros((CELL_HEIGHT, CELL_WIDTH), dtype=bool)
                for y, row in enumerate(int(value, 16) for value in rows):
                    for x in range(GLYPH_COLUMNS):
                        cell[y, x] = bool(row & (0x10 >> x))
                self.glyphs[chr(int(code))] = cell

    def read_cell(self, cell):
        """The character whose glyph matches the cell best, and how many pixels differ."""
        if self.stack is None:
            self.characters = list(self.glyphs)
            self.stack = np.stack([self.glyphs[c] for c in self.characters])
        wrong = (self.stack != cell).sum(axis=(1, 2))
        best = int(wrong.argmin())
        return self.characters[best], int(wrong[best])

    def read_at(self, mask, top, left):
        """The text of the cells from (top, left) to the mask's right edge, and its wrong pixels;
        a cell no glyph matches reads as "?"."""
        text, wrong_total = [], 0
        for x in range(left, mask.shape[1] - CELL_WIDTH + 1, CELL_WIDTH):
            cell = mask[top:top + CELL_HEIGHT, x:x + CELL_WIDTH]
            if cell.shape != (CELL_HEIGHT, CELL_WIDTH):
                break
            character, wrong = self.read_cell(cell)
            text.append(character if wrong <= MAX_WRONG_PIXELS else "?")
            wrong_total += wrong
        return "".join(text).rstrip(), wrong_total

    def read_lines(self, mask):
        """The lines of text in the mask, top to bottom."""
        rows = np.flatnonzero(mask.any(axis=1))
        lines, start = [], 0
        while start < len(rows):
            end = start
            while end + 1 < len(rows) and rows[end + 1] == rows[end] + 1:
                end += 1
            top = int(rows[start])
            band = mask[top:int(rows[end]) + 1]
            first = int(np.flatnonzero(band.any(axis=0))[0])
            # The band's top is a glyph's top row, or lower when no glyph of the line reaches it;
            # its first pixel is at most a glyph's width right of its cell's start.
            readings = [self.read_at(np.pad(mask, ((CELL_HEIGHT, CELL_HEIGHT), (CELL_WIDTH, 0))),
                                     top + CELL_HEIGHT - down, first + CELL_WIDTH - back)
                        for down in range(0, 3) for back in range(0, GLYPH_COLUMNS)]
            text, _ = min(readings, key=lambda reading: (reading[1], reading[0].count("?")))
            lines.append(text.strip())
            start = end + 1
        return lines

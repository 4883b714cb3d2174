#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A second terminal model for the end-to-end tests: feeds the bytes a program sent to a
# terminal of COLS x ROWS to pyte (python3-pyte) and prints the screen, one line a cell:
# its character as hex code points (0 for an empty cell), then foreground and background
# as ANSI colour numbers 0-7 (-1 for the default; pyte 0.8 keeps no bright colours).
#   pyte_screen.py COLS ROWS < bytes
# pyte has no REP: it is added as tmux has it, repeating only an ASCII character. Its ED
# paints only cells written before (a line is a sparse map): here it paints every cell.
import sys

import pyte

COLOURS = {"black": 0, "red": 1, "green": 2, "brown": 3, "blue": 4, "magenta": 5, "cyan": 6, "white": 7}


class Screen(pyte.Screen):
    last = ""

    def draw(self, data):
        super().draw(data)
        if data:
            self.last = data[-1]

    def repeat_last(self, *params, **_):
        n = params[0] if params and params[0] else 1
        if self.last and ord(self.last) < 0x80:
            super().draw(self.last * n)


    def erase_in_display(self, how=0, *args, **kwargs):
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(how, range(self.lines))
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        if how in (0, 1):
            self.erase_in_line(how)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")
    events = pyte.ByteStream.events | {"repeat_last"}


def colour(name):
    return COLOURS.get(name, -1)


def main():
    cols, rows = int(sys.argv[1]), int(sys.argv[2])
    screen = Screen(cols, rows)
    stream = Stream(screen)
    stream.feed(sys.stdin.buffer.read())
    out = []
    for y in range(rows):
        line = screen.buffer[y]
        for x in range(cols):
            c = line[x]
            fg, bg = colour(c.fg), colour(c.bg)
            if c.reverse:
                fg, bg = bg, fg
            out.append("%x %d %d" % (ord(c.data[0]) if c.data else 0, fg, bg))
    sys.stdout.write("\n".join(out) + "\n")


main()

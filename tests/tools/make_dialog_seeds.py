#!/usr/bin/env python3
"""Writes dialog database files as a spreadsheet exports them: tab-separated rows of text
in Windows-1252, encoded by Python's own codec (so a long dash and an ellipsis are the bytes
0x97 and 0x85), with CR LF line ends.

make_dialog_seeds.py corpus FOLDER   the fuzz target's seeds, one file per case
make_dialog_seeds.py game FILE       the shared database of the test game, its oddities included
make_dialog_seeds.py sample FILE     the sample game's: the hails with a listener, every line well formed
"""
import os
import sys

LISTS = [
    ["Missions", "M01", "G01", "L01", "O01", "N01"],
    ["Types", "HOP", "HBO", "HCL", "AMB", "PAN", "TTP"],
    ["Speakers", "DRV", "SLK", "JAK", "BOB"],
    ["Faces", "Smile", "Frown", "5", "Wink"],
]


def row(*fields):
    return "\t".join(fields)


def record(rid, mission, kind, speaker, listener, number, text, *more):
    return row(rid[:3], rid[3:], mission, kind, speaker, listener, number, text, *more)


def database(rows):
    lines = [row(*fields) for fields in LISTS] + rows
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def hails():
    return [
        record("HOP001", "M01", "HOP", "DRV", "SLK", "001", "Hey \u2014 you!"),
        record("HBO001", "M01", "HBO", "SLK", "DRV", "001", "What\u2026 now?"),
        record("HCL001", "M01", "HCL", "DRV", "SLK", "001", '"Go ""now"", then."'),
        record("HOP002", "M01", "HOP", "JAK", "", "002", "Nobody hears."),
    ]


# The hails before the one that nobody hears.
SPOKEN_TO = 3


def links_and_conditions():
    return [
        record("AMB001", "M01", "AMB", "DRV", "", "001", "One.", "", "1.5", "M01AMBDRV002", "M01HCL",
               "Guard1", "Alarm -Open", "HASITEM(Key) AND !TIMEPASSED(5,10)", "CAM(A:10,20,30,0,90,0 D:40)",
               "Talk", "Listen", "Smile", "Frown"),
        record("AMB002", "M01", "AMB", "DRV", "", "002", "Two.", "", "", "", "", "(tag)", "(events)",
               "LOWAMMO Cells 25 OR VX3PHASE Alpha 3", "CAM(F:60)"),
        record("AMB003", "M01", "AMB", "DRV", "", "003", "Three.", "", "", "M01AMBDRV", "", "", "",
               "(Pawn Health < .5) OR BOGUS", "CAM(R:1,2,3,4,5,6 T:0,30,0 Z:2 V:1 H:1)"),
        record("PAN004", "m01", "pan", "drv", "bob", "004", "Ouch.", "", "", "", "", "", "", "",
               "CAM(C:" + "9" * 40 + ")"),
    ]


def oddities():
    long_text = "x" * 1100
    return [
        "Me\tshort first field",
        "   ",
        "// a comment line",
        record("LNG001", "M01", "AMB", "SLK", "", "001", long_text),
        record("BAR001", "M01", "AMB", "SLK", "", "002", "Left") + "|" + record("BAR002", "M01", "AMB", "SLK", "", "003", "Right"),
        record("BAD", "M01", "AMB", "SLK", "", "004", "Short id"),
        record("BAD001", "X99", "AMB", "SLK", "", "004", "Bad mission"),
        record("BAD002", "M01", "AMB", "SLK", "", "04", "Bad number"),
        record("BAD003", "M01", "AMB", "SLK", "", "005", ""),
        row("Types", "HOPX", "65536", "ZER"),
        record("ZER001", "M01", "ZER", "SLK", "", "006", "Dropped silently"),
        record("DUP001", "M01", "AMB", "SLK", "", "001", "Duplicate"),
        record("Q" + "\u2026" + "X001", "M01", "AMB", "SLK", "", "007", "\u2026" * 200),
    ]


CORPUS = {"hails.txt": hails, "links_and_conditions.txt": links_and_conditions, "oddities.txt": oddities}


def main():
    if sys.argv[1] == "corpus":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, rows in CORPUS.items():
            with open(os.path.join(sys.argv[2], name), "wb") as handle:
                handle.write(database(rows()))
    elif sys.argv[1] == "game":
        with open(sys.argv[2], "wb") as handle:
            handle.write(database(hails() + links_and_conditions()))
    elif sys.argv[1] == "sample":
        with open(sys.argv[2], "wb") as handle:
            handle.write(database(hails()[:SPOKEN_TO]))
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()

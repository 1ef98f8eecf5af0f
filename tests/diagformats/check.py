#!/usr/bin/env python3
"""Reads the located forms of one run as their consumers do.

check.py json FILE       the GCC-style JSON against the table below
check.py gcc FILE        VS Code's $gcc problem matcher over the gnu form
check.py qflist FILE     neovim's quickfix list (getqflist() as JSON)
check.py sarif FILE      the SARIF log's results against the same table
check.py fataljson FILE  the JSON of the run that ends at a missing include

Run in the folder of the sources: every file named must exist there.
"""
import json
import os
import re
import sys

# The diagnostics of src/t.z run with -O -I lib, worked out by hand from
# the source: (kind, message, file, line, byte column, display column,
# finish byte column or None, finish display column, notes), notes as
# (message, file, line, byte column). Columns are 1-based; a tab moves
# the display to the next multiple of 8, plus 1.
INC_NOTE = ("included from here", "t.z", 1, 2)
CASES = [
    ("error", "Expression error: ','", "t.z", 10, 7, 19, None, None, []),
    ("error", "Format error: statement error: ','", "t.z", 10, 7, 19, None, None, []),
    ("error", "Balance error: 'if\t1'", "t.z", 11, 2, 9, 5, 17, []),
    ("warning", "Could replace JP with JR", "lib/sub/defs.z", 2, 2, 9, 11, 23, [INC_NOTE]),
    ("error", "Undeclared error: 'missing'", "lib/sub/defs.z", 2, 5, 17, 11, 23, [INC_NOTE]),
    ("warning", "Could replace LD A, 0 with XOR A if flags unimportant", "t.z", 6, 8, 9, 19, 25, []),
    ("error", "Undeclared error: 'nothere'", "t.z", 6, 13, 19, 19, 25, []),
    ("error", "Value error: 'a,300'", "t.z", 7, 5, 17, 9, 21, []),
    ("warning", "Could replace JP with JR", "t.z", 8, 2, 9, 9, 21, []),
    ("error", "Undeclared error: 'nope'", "t.z", 9, 2, 9, 6, 17,
     [("in the expansion of macro 'ldv'", "t.z", 9, 2)]),
    # The expression error leaves 0 for the operand; pass 2 assembles
    # ld a,0 and hints at it as the second comma is read: the
    # instruction as far as it was read then ("ld\ta,,").
    ("warning", "Could replace LD A, 0 with XOR A if flags unimportant", "t.z", 10, 2, 9, 7, 19, []),
]
RULES = ["E", "F", "B", "jp-to-jr", "U", "ld-a-zero", "U", "V", "jp-to-jr", "U", "ld-a-zero"]

failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def point(p, line, byte, shown, what):
    expect(what + " file", p.get("file"), p_file(what))
    expect(what + " line", p.get("line"), line)
    expect(what + " column", p.get("column"), byte)
    expect(what + " byte-column", p.get("byte-column"), byte)
    expect(what + " display-column", p.get("display-column"), shown)


_files = {}


def p_file(what):
    return _files[what]


def checkjson(path):
    doc = json.load(open(path, encoding="utf-8"))
    expect("count", len(doc), len(CASES))
    for i, (d, c) in enumerate(zip(doc, CASES)):
        kind, msg, file, line, byte, shown, fbyte, fshown, notes = c
        w = f"#{i}"
        expect(w + " kind", d["kind"], kind)
        expect(w + " message", d["message"], msg)
        expect(w + " option", d.get("option"), RULES[i])
        expect(w + " column-origin", d["column-origin"], 1)
        expect(w + " locations", len(d["locations"]), 1)
        loc = d["locations"][0]
        _files[w + " caret"] = file
        point(loc["caret"], line, byte, shown, w + " caret")
        if fbyte is None:
            expect(w + " finish", "finish" in loc, False)
        else:
            _files[w + " finish"] = file
            point(loc["finish"], line, fbyte, fshown, w + " finish")
        expect(w + " children", len(d["children"]), len(notes))
        for j, (child, note) in enumerate(zip(d["children"], notes)):
            expect(f"{w}.{j} kind", child["kind"], "note")
            expect(f"{w}.{j} message", child["message"], note[0])
            caret = child["locations"][0]["caret"]
            expect(f"{w}.{j} file", caret["file"], note[1])
            expect(f"{w}.{j} line", caret["line"], note[2])
            expect(f"{w}.{j} column", caret["column"], note[3])
        if not os.path.exists(file):
            failures.append(f"{w}: {file} does not exist")


def errorsandwarnings():
    return [(c[2], c[3], c[4], c[0]) for c in CASES]


def checkgcc(path):
    # The pattern of VS Code's $gcc problem matcher, as it ships.
    pattern = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")
    taken = []
    for line in open(path, encoding="utf-8").read().splitlines():
        m = pattern.match(line)
        if m:
            taken.append((m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)))
    expect("$gcc problems", taken, errorsandwarnings())
    for f, *_ in taken:
        if not os.path.exists(f):
            failures.append(f"$gcc: {f} does not exist")


def checkqflist(path):
    entries = json.load(open(path, encoding="utf-8"))
    if not isinstance(entries, list):
        entries = []
    # Every line is an entry; the errors and warnings are the ones whose
    # text says so (the default errorformat takes no type).
    expect("entries", len(entries), 14)
    taken = []
    for e in entries:
        expect("valid " + e["text"], e["valid"], 1)
        if not os.path.exists(e["filename"]):
            failures.append(f"quickfix: {e['filename']} does not exist")
        text = e["text"].strip()
        for kind in ("error", "warning"):
            if text.startswith(kind + ":"):
                taken.append((e["filename"], e["lnum"], e["col"], kind))
    expect("quickfix problems", taken, errorsandwarnings())


def checksarif(path):
    doc = json.load(open(path, encoding="utf-8"))
    expect("version", doc["version"], "2.1.0")
    run = doc["runs"][0]
    rules = [r["id"] for r in run["tool"]["driver"]["rules"]]
    results = run["results"]
    expect("results", len(results), len(CASES))
    for i, (r, c) in enumerate(zip(results, CASES)):
        kind, msg, file, line, byte, _, fbyte, _, notes = c
        w = f"result {i}"
        expect(w + " ruleId", r["ruleId"], RULES[i])
        expect(w + " rule index", rules[r["ruleIndex"]], RULES[i])
        expect(w + " level", r["level"], kind)
        expect(w + " message", r["message"]["text"], msg)
        phys = r["locations"][0]["physicalLocation"]
        expect(w + " uri", phys["artifactLocation"]["uri"], file)
        expect(w + " base", phys["artifactLocation"].get("uriBaseId"), "SRCROOT")
        region = phys["region"]
        # The sources are ASCII: characters are bytes.
        expect(w + " region", (region["startLine"], region["startColumn"], region.get("endColumn")),
               (line, byte, (fbyte if fbyte else byte) + 1))
        related = r.get("relatedLocations", [])
        expect(w + " related", [(x["message"]["text"],
                                 x["physicalLocation"]["artifactLocation"]["uri"],
                                 x["physicalLocation"]["region"]["startLine"],
                                 x["physicalLocation"]["region"]["startColumn"]) for x in related],
               [tuple(n) for n in notes])
    base = run["originalUriBaseIds"]["SRCROOT"]["uri"]
    expect("SRCROOT", base, "file://" + os.getcwd() + "/")


def checkfataljson(path):
    doc = json.load(open(path, encoding="utf-8"))
    expect("count", len(doc), 1)
    d = doc[0]
    expect("kind", d["kind"], "fatal error")
    expect("message", d["message"], "Cannot open include file `gone.z'")
    caret = d["locations"][0]["caret"]
    expect("place", (caret["file"], caret["line"], caret["column"]), ("lib/sub/bad.z", 2, 2))
    expect("note", [(c["message"], c["locations"][0]["caret"]["file"],
                     c["locations"][0]["caret"]["line"]) for c in d["children"]],
           [("included from here", "fatal.z", 2)])


CHECKS = {"json": checkjson, "gcc": checkgcc, "qflist": checkqflist, "sarif": checksarif,
          "fataljson": checkfataljson}

if __name__ == "__main__":
    CHECKS[sys.argv[1]](sys.argv[2])
    for f in failures:
        print(f"{sys.argv[1]}: {f}")
    sys.exit(1 if failures else 0)

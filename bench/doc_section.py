#!/usr/bin/env python3
"""Puts the text of stdin into FILE as the section NAME, between "<!-- NAME: begin -->" and
"<!-- NAME: end -->": in place of the section when the file has it, at its end otherwise. The
rest of the file stays as it is.

Usage: doc_section.py FILE NAME < TEXT
"""
import os
import sys

path, name = sys.argv[1], sys.argv[2]
begin, end = "<!-- %s: begin -->" % name, "<!-- %s: end -->" % name
section = begin + "\n" + sys.stdin.read().rstrip("\n") + "\n" + end
text = open(path).read() if os.path.exists(path) else "# Performance\n\nRun `make bench` for the frame figures.\n"
if begin in text and end in text:
    text = text[: text.index(begin)] + section + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n" + section + "\n"
open(path, "w").write(text)

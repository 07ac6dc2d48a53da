# Replaces the section NAME of a Markdown file (the lines from "<!-- bench-NAME: begin -->" to
# "<!-- bench-NAME: end -->") with the section read from standard input, which carries both
# markers; a file without it gets it before the section BEFORE when that exists, else at its end.
# Usage: python3 bench/doc_section.py FILE NAME [BEFORE] < section
import os
import sys

path, name = sys.argv[1], sys.argv[2]
before = sys.argv[3] if len(sys.argv) > 3 else None
section = sys.stdin.read().strip("\n")
begin, end = f"<!-- bench-{name}: begin -->", f"<!-- bench-{name}: end -->"
text = open(path).read() if os.path.exists(path) else "# Performance\n\nRun `make bench` for the frame figures.\n"
if begin in text and end in text:
    text = text[: text.index(begin)] + section + text[text.index(end) + len(end):]
else:
    marker = f"<!-- bench-{before}: begin -->" if before else None
    at = text.index(marker) if marker and marker in text else len(text)
    text = text[:at].rstrip("\n") + "\n\n" + section + "\n\n" + text[at:]
open(path, "w").write(text.rstrip("\n") + "\n")

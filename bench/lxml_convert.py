#!/usr/bin/env python3
"""The same job as cellwright-convert done with lxml, for the speed comparison:
one line per //tr, each td's text followed by the delimiter."""
import sys

import lxml.html

tree = lxml.html.parse(sys.argv[1])
out = sys.stdout
for row in tree.iterfind(".//tr"):
    out.write("".join(cell.text_content() + ";" for cell in row.iterfind("td")) + "\n")

#!/usr/bin/env python3
"""Reads the program's text areas as a screen reader does, over AT-SPI.

Usage: readtextareas.py list
           one line per text area: NAME|ROLE|editable or read-only|CARET|TEXT
           (line breaks in the text as \\n)
       readtextareas.py place NAME OFFSET
           where the character at OFFSET of the area NAME is on the screen:
           the centre of its box, "X Y"
"""
import sys
import time

import pyatspi


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for application in desktop:
            if application is not None and application.name.lower().startswith("cellwright"):
                return application
        time.sleep(0.1)
    sys.exit("the program is not on the accessibility bus")


def text_areas(node, found):
    if node is None:
        return found
    if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and node.name:
        found.append(node)
    for child in node:
        text_areas(child, found)
    return found


def area(name):
    for node in text_areas(program(), []):
        if node.name == name:
            return node
    sys.exit(f"no text area named {name}")


def main():
    if sys.argv[1] == "list":
        for node in text_areas(program(), []):
            text = node.queryText()
            editable = node.getState().contains(pyatspi.STATE_EDITABLE)
            content = text.getText(0, -1).replace("\n", "\\n")
            role = node.getRoleName()
            kind = "editable" if editable else "read-only"
            print(f"{node.name}|{role}|{kind}|{text.caretOffset}|{content}")
    elif sys.argv[1] == "place":
        text = area(sys.argv[2]).queryText()
        x, y, width, height = text.getCharacterExtents(int(sys.argv[3]), pyatspi.DESKTOP_COORDS)
        print(x + width // 2, y + height // 2)


main()

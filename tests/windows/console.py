#!/usr/bin/python3
"""Prints the text that Wine's console showed on a pseudo-terminal, from
the bytes written there (script's record): the console's control
sequences dropped, its moves of the cursor forward as the blanks they
skip, its line ends as LF. The bytes must be UTF-8, as the terminal's
are: anything else is an error.
usage: console.py RECORD"""
import re
import sys

with open(sys.argv[1], "rb") as record:
    text = record.read().decode("utf-8")
text = re.sub(r"\x1b\[([0-9]*)C", lambda m: " " * int(m.group(1) or "1"), text)
text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", "", text)
sys.stdout.write(text.replace("\r", ""))

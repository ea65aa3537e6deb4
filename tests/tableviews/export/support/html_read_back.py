#!/usr/bin/env python3
"""Reads an exported page with Python's HTML parser, sharing nothing with
the writer, and prints one JSON object:
  {"errors": [what is not well-formed: an end tag without its start, an
              element left open, text or markup outside the page],
   "metas": [{"path": "html/head", "attrs": {...}}, ...],
   "title": [the text of each title element],
   "cells": [[the texts of one table row's cells], ...]}
The elements HTML leaves empty (meta, br) need no end tag; every other one
is closed in the order it was opened.
"""
import json
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "img", "hr", "input", "link"}


class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.errors = []
        self.metas = []
        self.titles = []
        self.rows = []
        self.cell = None

    def path(self):
        return "/".join(self.stack)

    def handle_starttag(self, tag, attrs):
        if self.whole_page and not self.stack and tag != "html":
            self.errors.append("<%s> outside the page" % tag)
        if tag == "meta":
            self.metas.append({"path": self.path(), "attrs": dict(attrs)})
        if tag in VOID:
            return
        self.stack.append(tag)
        if tag == "title":
            self.titles.append("")
        elif tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("</%s> closes %s" % (tag, self.path() or "nothing"))
            return
        self.stack.pop()
        if tag in ("td", "th") and self.rows:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "title":
            self.titles[-1] += data
        elif self.cell is not None:
            self.cell += data
        elif data.strip() and self.whole_page and not self.stack:
            self.errors.append("text outside the page: %r" % data)

    whole_page = False


def main():
    with open(sys.argv[1], "rb") as f:
        page = f.read().decode("utf-8")
    r = Reader()
    r.whole_page = page.lstrip().startswith("<html>")
    r.feed(page)
    r.close()
    if r.stack:
        r.errors.append("left open: " + r.path())
    json.dump({"errors": r.errors, "metas": r.metas, "title": r.titles, "cells": r.rows}, sys.stdout)


if __name__ == "__main__":
    main()

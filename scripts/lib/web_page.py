#!/usr/bin/env python3
"""Writes the page a visitor downloads from web/index.html: without its comments, its style sheet
without spaces, and its script through the closure compiler's simple optimisations, so that what
the source explains costs no bytes on the wire (the page stays within 40 KB with gzip).

web_page.py CLOSURE_COMPILER SOURCE OUTPUT
"""
import os
import re
import subprocess
import sys
import tempfile


def style(sheet):
    sheet = re.sub(r"/\*.*?\*/", "", sheet, flags=re.S)
    sheet = re.sub(r"\s+", " ", sheet)
    # No space is needed around these, and a rule's last semicolon can go.
    sheet = re.sub(r"\s*([{};:,>])\s*", r"\1", sheet)
    # Nor a zero before a decimal point.
    sheet = re.sub(r"(?<![\d.])0\.(\d)", r".\1", sheet)
    return sheet.replace(";}", "}").strip()


def script(closure, code):
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "page.js")
        output = os.path.join(scratch, "page.min.js")
        with open(source, "w", encoding="utf-8") as file:
            file.write(code)
        subprocess.run([closure, "--compilation_level", "SIMPLE", "--language_out",
                        "ECMASCRIPT_2015", "--js", source, "--js_output_file", output],
                       check=True)
        with open(output, encoding="utf-8") as file:
            return file.read().strip()


def main():
    closure, source, output = sys.argv[1:]
    with open(source, encoding="utf-8") as file:
        page = file.read()
    page = re.sub(r"<!--.*?-->", "", page, flags=re.S)
    page = re.sub(r"<style>(.*?)</style>", lambda m: "<style>" + style(m.group(1)) + "</style>",
                  page, flags=re.S)
    # The inline script only: the one with a src is emscripten's, already compiled.
    page = re.sub(r"<script>(.*?)</script>",
                  lambda m: "<script>" + script(closure, m.group(1)) + "</script>", page,
                  flags=re.S)
    # Lines start where their elements do; text between tags is left as it is.
    page = re.sub(r">\s+<", "><", page)
    page = re.sub(r"\n\s*", "\n", page)
    with open(output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)


if __name__ == "__main__":
    main()

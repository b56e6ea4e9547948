#!/usr/bin/python3
"""Finds co_await expressions that build a lambda or a conditional (?:) temporary.

g++ 12 destroys such a temporary twice when it is converted into the awaited call's argument: a
captured QPointer then releases its guard block twice (the object's own delete later writes into freed
memory) and a copied QString frees text still in use. AddressSanitizer cannot see either, since the
second release happens inside Qt. Name the value in a local before the co_await instead.

usage: coawait_temporaries.py FOLDER...   (exit 1 when any is found)
"""

import os
import re
import sys

LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\([^()]*\)\s*)?(mutable\s*)?(->\s*[\w:<>,\s]+?\s*)?\{")


def strip_comments_and_literals(text):
    """Blanks comments, string and character literals, keeping line breaks so line numbers hold."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == "R" and text.startswith('R"', i):
            delim_end = text.find("(", i)
            delim = text[i + 2 : delim_end]
            end = text.find(")" + delim + '"', delim_end)
            end = n if end < 0 else end + len(delim) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def awaited_expressions(code):
    """Yields (offset, text) of each co_await up to the end of its statement or enclosing bracket."""
    for match in re.finditer(r"\bco_await\b", code):
        depth, j = 0, match.end()
        while j < len(code):
            ch = code[j]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
                if depth < 0:
                    break
            elif ch == ";" and depth == 0:
                break
            j += 1
        yield match.start(), code[match.start() : j]


def main(folders):
    found = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    code = strip_comments_and_literals(f.read())
                for offset, expr in awaited_expressions(code):
                    kind = "lambda" if LAMBDA.search(expr) else "conditional" if "?" in expr else None
                    if kind:
                        line = code.count("\n", 0, offset) + 1
                        found.append(f"{path}:{line}: {kind} temporary in: {' '.join(expr.split())[:140]}")
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} co_await expression(s) build a temporary that g++ 12 destroys twice; name it first.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

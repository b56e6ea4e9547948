#!/usr/bin/python3
"""Finds file-local names that would clash when a target's sources are compiled in unity batches.

The build compiles several .cpp files of one target as one translation unit. Anonymous namespaces then
merge, so two files of a target that each define a file-local `quoted()` or `kMaxDays` stop compiling,
but only once the batch split puts them together, which a later, unrelated file can cause. This check
looks at every file of a target at once instead:
- names defined in an anonymous namespace, `static` at namespace scope, or namespace-scope constants
  (internal linkage) must be unique within the target;
- a macro a .cpp defines must be #undef'd at the end of that file.

usage: unity_file_locals.py GROUP...   (exit 1 when any is found)
A GROUP is one target's sources: comma-separated folders; a folder ending in "/**" is searched recursively,
otherwise only its own files. A folder that holds no .cpp file is skipped.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from coawait_temporaries import strip_comments_and_literals  # noqa: E402

LITERAL_NAMESPACES = re.compile(r"^(Qt::)?(Literals|StringLiterals)(::StringLiterals)?$|^std::(\w+_)?literals(::\w+)?$")
TYPE_DECL = re.compile(r"^(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)")
USING_ALIAS = re.compile(r"^using\s+(\w+)\s*=")
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+([\w:]+)")
# A macro without a semicolon (Q_LOGGING_CATEGORY(...)) may stand right before the namespace.
NAMESPACE_OPEN = re.compile(r"(?:^|\W)(inline\s+)?namespace\s*([\w:]*)\s*$")
TEMPLATE_HEAD = re.compile(r"^template\s*<")
MACRO_CALL = re.compile(r"^[A-Z_][A-Z0-9_]*\s*\(")


def strip_template_head(stmt):
    if not TEMPLATE_HEAD.match(stmt):
        return stmt
    depth = 0
    for i, ch in enumerate(stmt):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
            if depth == 0:
                return stmt[i + 1 :].strip()
    return stmt


def declared_name(stmt):
    """The name a namespace-scope statement defines, with whether it is a function; None when none."""
    stmt = strip_template_head(" ".join(stmt.split()))
    if not stmt or stmt.startswith(("#", "friend ", "extern ", "typedef ", "static_assert", "Q_")):
        return None
    if MACRO_CALL.match(stmt):
        return None
    match = TYPE_DECL.match(stmt)
    if match:
        return match.group(1), False
    match = USING_ALIAS.match(stmt)
    if match:
        return match.group(1), False
    if stmt.startswith("using "):
        return None
    depth = 0
    for i, ch in enumerate(stmt):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and ch in "(={[;":
            head = stmt[:i].rstrip()
            match = re.search(r"(~?[\w]+(?:::~?\w+)*)$", head)
            if not match or "operator" in head:
                return None
            name = match.group(1)
            # qHash overloads for file-local types are meant to overload.
            if "::" in name or name in ("const", "constexpr", "inline", "static", "qHash"):
                return None
            return name, ch == "("
    return None


def scan(path):
    """Yields (kind, key, line) for every unity-sensitive declaration of one .cpp file."""
    with open(path, encoding="utf-8") as f:
        raw = f.read()
    code = strip_comments_and_literals(raw)
    lines = code.split("\n")

    defined = {}
    for number, line in enumerate(lines, 1):
        match = re.match(r"\s*#\s*define\s+(\w+)", line)
        if match:
            defined[match.group(1)] = number
        match = re.match(r"\s*#\s*undef\s+(\w+)", line)
        if match:
            defined.pop(match.group(1), None)
    for name, number in defined.items():
        yield "macro", name, number

    # A meta type declared in two files of a target is declared twice in their batch.
    for match in re.finditer(r"\bQ_DECLARE_METATYPE\s*\(([^;]*?)\)\s*$", code, re.M):
        yield "local", "Q_DECLARE_METATYPE(" + "".join(match.group(1).split()) + ")", code.count("\n", 0, match.start()) + 1

    # Preprocessor lines take no part in the statement structure.
    code = "\n".join("" if re.match(r"\s*#", line) else line for line in lines)
    stack = []  # one entry per open brace: a namespace name ("" when anonymous) or None for anything else
    stmt_start = 0
    i = 0
    while i < len(code):
        ch = code[i]
        at_namespace_scope = all(entry is not None for entry in stack)
        if ch == "{":
            before = code[stmt_start:i]
            match = NAMESPACE_OPEN.search(before)
            if match and at_namespace_scope:
                stack.append(match.group(2))
                stmt_start = i + 1
            else:
                if at_namespace_scope:
                    yield from judge(code, stmt_start, i, stack)
                stack.append(None)
            i += 1
        elif ch == "}":
            if stack:
                stack.pop()
            if all(entry is not None for entry in stack):
                stmt_start = i + 1
            i += 1
        elif ch == ";":
            if at_namespace_scope:
                yield from judge(code, stmt_start, i, stack)
                stmt_start = i + 1
            i += 1
        else:
            i += 1


def judge(code, start, end, stack):
    stmt = code[start:end].strip()
    if not stmt:
        return
    line = code.count("\n", 0, start + len(code[start:end]) - len(code[start:end].lstrip())) + 1
    flat = " ".join(stmt.split())
    match = USING_NAMESPACE.match(flat)
    if match:
        if not LITERAL_NAMESPACES.match(match.group(1)):
            yield "using", match.group(1), line
        return
    found = declared_name(stmt)
    if not found:
        return
    name, is_function = found
    anonymous = "" in stack
    words = set(re.findall(r"\w+", strip_template_head(flat).split("(")[0].split("=")[0]))
    internal_constant = not is_function and bool(words & {"const", "constexpr"}) and "inline" not in words
    if anonymous or "static" in words or internal_constant:
        scope = "::".join(entry for entry in stack if entry)
        yield "local", (scope + "::" if scope else "") + name, line


def group_files(group_spec):
    files = []
    for folder in group_spec.split(","):
        recursive = folder.endswith("/**")
        folder = folder[:-3] if recursive else folder
        if not os.path.isdir(folder):
            continue
        if recursive:
            for root, dirs, names in os.walk(folder):
                dirs.sort()
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".cpp")]
        else:
            files += [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".cpp")]
    return files


def main(groups):
    problems = []
    for group_spec in groups:
        seen = {}
        for path in group_files(group_spec):
            for kind, key, line in scan(path):
                where = f"{path}:{line}"
                if kind == "macro":
                    problems.append(f"{where}: macro {key} is not #undef'd at the end of the file")
                elif kind == "using":
                    continue
                else:
                    first = seen.setdefault(key, (path, where))
                    if first[0] != path:
                        problems.append(f"{where}: file-local {key} is also defined at {first[1]}")
    for entry in problems:
        print(entry)
    if problems:
        print(f"{len(problems)} name(s) would clash in a unity batch: rename the file-local one (or scope it).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

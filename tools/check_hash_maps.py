#!/usr/bin/env python3
"""Fails on any hash map whose hasher a file can aim at.

The standard hash of an integer is the integer itself, and the standard hash of a text has no
secret: keys that a file chooses (handles, class numbers, names) can be picked to share one bucket,
and reading them then takes time in the square of their number. Every unordered container of the
sources below the repository root must therefore hash with `KeyedHash` (korvidan/support/keyed_hash.h:
SipHash-1-3 under a per-process key), or with a hasher declared as deriving from it.

Checked are the declarations of `unordered_map`, `unordered_set`, `unordered_multimap`,
`unordered_multiset` and `OrderedMap` (whose default hasher is `KeyedHash`) in every C and C++
source, tests included, except in hidden and `build` folders. A declaration whose keys the program
makes itself (pointers, indexes it assigns) may keep another hasher when a comment
`unkeyed-hash: <why>` stands on one of its lines or on the line right above it.

Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
ALIAS_RE = re.compile(r"\bKeyedHash(?:Map|Set)\s*<")
CONTAINER_RE = re.compile(r"\b(unordered_multimap|unordered_multiset|unordered_map|unordered_set|OrderedMap)\s*<")
# Position of the hasher among the template arguments, and whether leaving it out is keyed.
HASHER_ARGUMENT = {
    "unordered_map": (2, False),
    "unordered_multimap": (2, False),
    "unordered_set": (1, False),
    "unordered_multiset": (1, False),
    "OrderedMap": (2, True),
}
KEYED_HASH = "KeyedHash"
DERIVED_RE = re.compile(r"\b(?:struct|class)\s+(\w+)\s*(?:final\s*)?:\s*(?:public\s+)?(?:korvidan::)?KeyedHash\b")
MARKER = "unkeyed-hash:"


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def blank_out(text):
    """The text with its comments, string and character literals replaced by spaces (line ends kept),
    so that brackets and names inside them are not read as code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif c == '"' and (m := re.match(r'R"([^(\s]*)\(', text[i:])):
            close = text.find(")" + m.group(1) + '"', i)
            end = n if close < 0 else close + len(m.group(1)) + 2
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 is a digit mark
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:end]))
        i = end
    return "".join(out)


def template_arguments(code, start):
    """The top-level template arguments of the list whose "<" is at `start` and the position of its
    closing ">", or None when the list does not close (a comparison, not a template)."""
    depth = 0
    args, current = [], []
    for i in range(start, len(code)):
        c = code[i]
        if c in "<([{":
            depth += 1
            if depth == 1:
                continue
        elif c in ">)]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args, i
        elif c == ";":
            return None
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
            continue
        current.append(c)
    return None


def keyed_hashers(texts):
    """KeyedHash and every hasher declared as deriving from it."""
    names = {KEYED_HASH}
    for code in texts.values():
        names.update(DERIVED_RE.findall(code))
    return names


def hasher_name(argument):
    return re.sub(r"\s+", "", argument).removeprefix("::").removeprefix("korvidan::")


def check(root):
    texts, raw = {}, {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            raw[path] = f.read()
        texts[path] = blank_out(raw[path])
    keyed = keyed_hashers(texts)
    faults, checked = [], 0
    for path, code in texts.items():
        checked += len(ALIAS_RE.findall(code))
        lines = raw[path].splitlines()
        for match in CONTAINER_RE.finditer(code):
            found = template_arguments(code, match.end() - 1)
            if found is None:
                continue
            args, close = found
            checked += 1
            kind = match.group(1)
            position, default_keyed = HASHER_ARGUMENT[kind]
            if position < len(args):
                if hasher_name(args[position]) in keyed:
                    continue
                why = f"hashes with {hasher_name(args[position])}"
            elif default_keyed:
                continue
            else:
                why = "hashes with the standard hash"
            first = code.count("\n", 0, match.start()) + 1
            last = code.count("\n", 0, close) + 1
            if any(MARKER in line for line in lines[max(first - 2, 0):last]):
                continue
            faults.append(f"{path}:{first}: {kind}<{', '.join(args)}> {why}; use KeyedHash, or say why the "
                          f"program makes its keys in a comment `{MARKER} ...`")
    return faults, checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    faults, checked = check(os.path.abspath(args.root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_hash_maps: {len(faults)} fault(s)")
        return 1
    print(f"check_hash_maps: {checked} hash map declarations hash with the keyed hash or say why not")
    return 0


if __name__ == "__main__":
    sys.exit(main())

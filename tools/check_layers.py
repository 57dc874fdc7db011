#!/usr/bin/env python3
"""Fails on any #include that runs against the layer tables of docs/architecture.md.

Every Markdown table of that page with a "folder" and a "may include" column is a rule. Its folders
are relative to the first `folder/` named in backticks in the heading above the table (the
repository root when the heading names none). In the folder cell, the first backticked path is the
folder; further backticked names are file stems that make a row of their own inside that folder (a
file belongs to the row with the longest folder that holds it, a row of stems before the rest of
the folder). In the "may include" cell, backticked paths are folders or files the row may include,
numbers and ranges ("1, 2", "1-7") are the layers of the table's "layer" column, and "anything"
allows everything. A file may always include the files of its own row.

Checked are the quoted includes of every C and C++ source below the repository root, except in
folders named `tests` and in hidden or `build` folders: an include of a row that its row may not
include fails, and so does a source or included file that no row of the tables holds. Where a
folder of one table has a table of its own (the library's layers inside `korvidan/`), includes
within that folder follow the inner table.

The library's component list in korvidan/CMakeLists.txt is checked against the inner table too:
every component is a folder of the table, no folder is missing, and they are listed bottom first.

Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
BACKTICKED_RE = re.compile(r"`([^`]*)`")
LAYER_RANGE_RE = re.compile(r"(\d+)(?:\s*-\s*(\d+))?")
HEADING_RE = re.compile(r"^#+\s")


class Row:
    def __init__(self, table, layer, folder, stems, allowed_paths, allowed_layers, anything, text):
        self.table = table
        self.layer = layer
        self.folder = folder  # relative to the table's base, ends with "/" (empty: the base itself)
        self.stems = stems
        self.allowed_paths = allowed_paths
        self.allowed_layers = allowed_layers
        self.anything = anything
        self.text = text  # the folder cell, for messages

    def holds(self, rel):
        if not rel.startswith(self.folder):
            return False
        if not self.stems:
            return True
        rest = rel[len(self.folder):]
        return "/" not in rest and os.path.splitext(rest)[0] in self.stems

    def allows(self, row, rel):
        if self.anything or row is self:
            return True
        if row.layer is not None and row.layer in self.allowed_layers:
            return True
        return any(rel == path or (path.endswith("/") and rel.startswith(path)) for path in self.allowed_paths)

    def name(self):
        layer = "" if self.layer is None else f"layer {self.layer} "
        return f"{layer}{self.text}"


class Table:
    def __init__(self, base, line):
        self.base = base  # repository-relative, ends with "/" (empty: the root)
        self.line = line
        self.rows = []

    def row_of(self, rel):
        best = None
        for row in self.rows:
            if row.holds(rel):
                key = (len(row.folder), bool(row.stems))
                if best is None or key > best[0]:
                    best = (key, row)
        return best[1] if best else None


def split_cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def parse_tables(root, doc_path):
    """The rule tables of the page, and a list of faults in the tables themselves."""
    tables, faults = [], []
    with open(os.path.join(root, doc_path), encoding="utf-8") as f:
        lines = f.read().splitlines()
    heading = ""
    i = 0
    while i < len(lines):
        line = lines[i]
        if HEADING_RE.match(line):
            heading = line
        if line.startswith("|"):
            header = [cell.lower() for cell in split_cells(line)]
            if "folder" in header and "may include" in header:
                folder_col, allowed_col = header.index("folder"), header.index("may include")
                layer_col = header.index("layer") if "layer" in header else None
                base = next((p for p in BACKTICKED_RE.findall(heading) if p.endswith("/")), "")
                table = Table(base, i + 1)
                i += 2  # the header and the separator
                while i < len(lines) and lines[i].startswith("|"):
                    cells = split_cells(lines[i])
                    where = f"{doc_path}:{i + 1}"
                    if len(cells) != len(header):
                        faults.append(f"{where}: a row of {len(cells)} cells in a table of {len(header)}")
                        i += 1
                        continue
                    names = BACKTICKED_RE.findall(cells[folder_col])
                    if not names or not names[0].endswith("/"):
                        faults.append(f"{where}: the folder cell names no `folder/` first")
                        i += 1
                        continue
                    layer = None
                    if layer_col is not None:
                        if not cells[layer_col].isdigit():
                            faults.append(f"{where}: the layer is not a number")
                            i += 1
                            continue
                        layer = int(cells[layer_col])
                    allowed_text = cells[allowed_col]
                    paths = BACKTICKED_RE.findall(allowed_text)
                    rest = BACKTICKED_RE.sub(" ", allowed_text)
                    layers = set()
                    if layer_col is not None:
                        for low, high in LAYER_RANGE_RE.findall(rest):
                            layers.update(range(int(low), int(high or low) + 1))
                    folder = "" if names[0] == table.base else names[0]
                    table.rows.append(
                        Row(table, layer, folder, set(os.path.splitext(n)[0] for n in names[1:]), paths,
                            layers, "anything" in rest.lower(), f"`{names[0]}`" +
                            (" (" + ", ".join(names[1:]) + ")" if names[1:] else "")))
                    i += 1
                tables.append(table)
                continue
        i += 1
    return tables, faults


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and d != "build" and d != "tests")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def resolve(root, includer, target, top_folders):
    """The repository path of a quoted include, or None for one that names nothing of ours."""
    if target.split("/", 1)[0] in top_folders:
        return target
    local = os.path.normpath(os.path.join(os.path.dirname(includer), target)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, local)):
        return local
    return None


def check_components(root, table, faults):
    """The component list of the library's CMakeLists.txt against the table of its layers."""
    cmake = table.base + "CMakeLists.txt"
    if not os.path.isfile(os.path.join(root, cmake)):
        return
    with open(os.path.join(root, cmake), encoding="utf-8") as f:
        match = re.search(r"set\(\s*\w+_components\s+([^)]*)\)", f.read())
    if not match:
        faults.append(f"{cmake}: no component list (set(..._components ...)) found")
        return
    components = match.group(1).split()
    last_layer = 0
    for component in components:
        folder = component.rstrip("/") + "/"
        rows = [row for row in table.rows if row.folder == folder or row.folder.startswith(folder)]
        if not os.path.isfile(os.path.join(root, table.base, folder, "CMakeLists.txt")):
            faults.append(f"{cmake}: component `{folder}` has no folder with a CMakeLists.txt")
        if not rows:
            faults.append(f"{cmake}: component `{folder}` is not in the layer table")
            continue
        layer = min(row.layer or 0 for row in rows)
        if layer < last_layer:
            faults.append(f"{cmake}: component `{folder}` (layer {layer}) is listed after layer {last_layer}")
        last_layer = max(last_layer, layer)
    for row in table.rows:
        if not any(row.folder.startswith(c.rstrip("/") + "/") for c in components):
            faults.append(f"{cmake}: the component list does not build {row.name()}")


def check(root, doc):
    tables, faults = parse_tables(root, doc)
    top = next((t for t in tables if t.base == ""), None)
    if top is None or not top.rows:
        return faults + [f"{doc}: no table of the repository's folders (a heading without a `folder/`)"], 0
    inner = {t.base: t for t in tables if t.base != ""}
    for base, table in inner.items():
        if top.row_of(base) is None or top.row_of(base).folder != base:
            faults.append(f"{doc}:{table.line}: the table of `{base}` is not a folder of the repository's table")
    for table in tables:
        for row in table.rows:
            folder = os.path.join(root, table.base, row.folder)
            if not os.path.isdir(folder):
                faults.append(f"{doc}: {row.name()} names a folder that does not exist")
            present = {os.path.splitext(n)[0] for n in os.listdir(folder)} if os.path.isdir(folder) else set()
            for stem in sorted(row.stems - present):
                faults.append(f"{doc}: {row.name()} names `{stem}`, which {row.folder} does not hold")
    top_folders = {row.folder.split("/", 1)[0] for row in top.rows}

    def placed(path):
        """The table and row that hold a repository path."""
        top_row = top.row_of(path)
        if top_row is None:
            return top, None
        table = inner.get(top_row.folder)
        if table is None:
            return top, top_row
        return table, table.row_of(path[len(table.base):])

    unplaced = set()
    checked = 0
    for path in source_files(root):
        table, row = placed(path)
        if row is None:
            folder = os.path.dirname(path) + "/"
            if folder not in unplaced:
                unplaced.add(folder)
                faults.append(f"{path}: no row of the tables holds `{folder}`")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE_RE.match(line)
            if not match:
                continue
            target = resolve(root, path, match.group(1), top_folders)
            if target is None:
                continue
            checked += 1
            target_table, target_row = placed(target)
            if target_row is None:
                faults.append(f"{path}:{number}: includes \"{match.group(1)}\", which no row of the tables holds")
                continue
            top_from, top_to = top.row_of(path), top.row_of(target)
            if top_from is not top_to:
                if not top_from.allows(top_to, target):
                    faults.append(f"{path}:{number}: includes \"{match.group(1)}\" of {top_to.name()}, "
                                  f"which {top_from.name()} may not include")
            elif not row.allows(target_row, target[len(table.base):]):
                faults.append(f"{path}:{number}: includes \"{match.group(1)}\" of {target_row.name()}, "
                              f"which {row.name()} may not include")
    for table in inner.values():
        check_components(root, table, faults)
    return faults, checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--doc", default="docs/architecture.md", help="relative to the root")
    args = parser.parse_args()
    faults, checked = check(os.path.abspath(args.root), args.doc)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)")
        return 1
    print(f"check_layers: {checked} includes follow the layer tables")
    return 0


if __name__ == "__main__":
    sys.exit(main())

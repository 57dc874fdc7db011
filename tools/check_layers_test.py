#!/usr/bin/env python3
"""Tests of check_layers.py on a small tree of its own: a page with both kinds of table, a library
split into layers (one folder in two rows, one row allowed a single file of another) and two
programs beside it."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

DOC = """# Map

## Folders

| folder | holds | may include |
|---|---|---|
| `lib/` | the library | the standard library only |
| `app/` | a program | `lib/`, `shared/` |
| `shared/` | what the programs share | Windows headers only |
| `other/` | another program | `lib/` |

## The library, `lib/`, bottom to top

| layer | folder | holds | may include |
|---|---|---|---|
| 1 | `base/` | errors | the standard library only |
| 2 | `geo/` value types: `vec.h` | points | 1 |
| 3 | `records/` | records | 1, 2 |
| 4 | `geo/` operations | what records do under a matrix | 1-3 |
| 5 | `read/` | a reader | 1-4 |
| 5 | `text/` | another reader | 1-4, `read/embedded.h` |
"""

CMAKE = "set(lib_components\n  base geo records read text)\n"

TREE = {
    "docs/map.md": DOC,
    "lib/CMakeLists.txt": CMAKE,
    "lib/base/CMakeLists.txt": "",
    "lib/base/error.h": "#pragma once\n#include <string>\n",
    "lib/geo/CMakeLists.txt": "",
    "lib/geo/vec.h": '#include "lib/base/error.h"\n',
    "lib/geo/ops.cpp": '#include "lib/geo/vec.h"\n#include "lib/records/record.h"\n',
    "lib/records/CMakeLists.txt": "",
    "lib/records/record.h": '#include "lib/geo/vec.h"\n',
    "lib/read/CMakeLists.txt": "",
    "lib/read/embedded.h": '#include "lib/records/record.h"\n',
    "lib/read/reader.cpp": '#include "lib/read/embedded.h"\n#include "local.inc"\n',
    "lib/read/local.inc": "",
    "lib/text/CMakeLists.txt": "",
    "lib/text/reader.cpp": '#include "lib/read/embedded.h"\n#include "lib/geo/vec.h"\n',
    "lib/tests/read_test.cpp": '#include "app/main.cpp"\n#include "lib/read/reader.cpp"\n',
    "app/main.cpp": '#include "lib/read/embedded.h"\n#include "shared/handle.h"\n',
    "shared/handle.h": "#include <windows.h>\n",
    "other/main.cpp": '#include "lib/base/error.h"\n',
}


def run(changes):
    """The faults that check_layers reports for the tree with `changes` (path: text, None removes)."""
    tree = dict(TREE)
    tree.update(changes)
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            if text is None:
                continue
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        faults, _ = check_layers.check(root, "docs/map.md")
        return faults


class CheckLayersTest(unittest.TestCase):
    def test_the_fixture_follows_its_tables(self):
        self.assertEqual(run({}), [])

    def test_faults(self):
        cases = [
            ({"lib/records/record.h": '#include "lib/read/embedded.h"\n'},
             'lib/records/record.h:1: includes "lib/read/embedded.h" of layer 5 `read/`',
             "an include that runs upward"),
            ({"lib/geo/vec.h": '#include "lib/base/error.h"\n#include "lib/geo/ops.cpp"\n'},
             'lib/geo/vec.h:2: includes "lib/geo/ops.cpp" of layer 4 `geo/`',
             "the value types of a split folder include its upper row"),
            ({"lib/text/reader.cpp": '#include "lib/read/reader.cpp"\n'},
             "which layer 5 `text/` may not include",
             "a row allowed one file of another includes a second one"),
            ({"lib/read/reader.cpp": '#include "lib/text/reader.cpp"\n'},
             "which layer 5 `read/` may not include",
             "a sideways include between rows of the same layer"),
            ({"lib/base/error.h": '#include "app/main.cpp"\n'},
             'includes "app/main.cpp" of `app/`, which `lib/` may not include',
             "the library includes a program"),
            ({"app/main.cpp": '#include "other/main.cpp"\n'},
             "which `app/` may not include",
             "a program includes another program"),
            ({"lib/extra/thing.h": ""},
             "lib/extra/thing.h: no row of the tables holds `lib/extra/`",
             "a library folder the table does not list"),
            ({"loose/thing.cpp": ""},
             "loose/thing.cpp: no row of the tables holds `loose/`",
             "a top folder the table does not list"),
            ({"lib/CMakeLists.txt": "set(lib_components\n  base geo records read text ghost)\n"},
             "component `ghost/` has no folder with a CMakeLists.txt",
             "the library builds a folder that does not exist"),
            ({"lib/CMakeLists.txt": "set(lib_components\n  base records geo read text)\n"},
             "component `geo/` (layer 2) is listed after layer 3",
             "the component list out of the table's order"),
            ({"lib/CMakeLists.txt": "set(lib_components\n  base geo records read)\n"},
             "the component list does not build layer 5 `text/`",
             "a folder of the table that the library does not build"),
            ({"lib/geo/vec.h": None, "lib/geo/point.h": ""},
             "names `vec`, which geo/ does not hold",
             "the table names a file that is gone"),
            ({"docs/map.md": DOC.replace("## Folders\n", "## Folders of `lib/`\n")},
             "no table of the repository's folders",
             "a page without the table of the repository's folders"),
        ]
        for changes, want, why in cases:
            with self.subTest(why):
                faults = run(changes)
                self.assertTrue(any(want in fault for fault in faults), f"{why}: {faults}")


if __name__ == "__main__":
    unittest.main()

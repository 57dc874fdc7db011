#!/usr/bin/env python3
"""Tests of check_hash_maps.py on a small tree of its own: a keyed hasher and one derived from it, maps
declared with them, through the aliases and with OrderedMap's default, and one marked map of
addresses."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_hash_maps  # noqa: E402

TREE = {
    "lib/keyed_hash.h": (
        "struct KeyedHash { using is_transparent = void; };\n"
        "template <class K, class V> using KeyedHashMap = std::unordered_map<K, V, KeyedHash>;\n"
    ),
    "lib/table.h": (
        "struct NameHash : public KeyedHash {};\n"
        "class Table {\n"
        "  std::unordered_map<std::string, std::size_t, NameHash, NameEqual> index_;\n"
        "  OrderedMap<Handle, Handle> entries;\n"
        "  KeyedHashMap<Handle, std::vector<Handle>> reactors;\n"
        "};\n"
    ),
    "app/scene.cpp": (
        "// unkeyed-hash: keyed by address\n"
        "std::unordered_map<const Spline*, Curve> by_spline;\n"
        "std::unordered_set<uint64_t, korvidan::KeyedHash> seen;\n"
        "bool less = a.size() < b;  // std::unordered_map<Handle, int> in a comment\n"
        'const char* text = "std::unordered_set<int>";\n'
    ),
}


def run(changes):
    """The faults that check_hash_maps reports for the tree with `changes` (path: text)."""
    tree = dict(TREE)
    tree.update(changes)
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        faults, _ = check_hash_maps.check(root)
        return faults


class CheckHashMapsTest(unittest.TestCase):
    def test_the_fixture_holds(self):
        self.assertEqual(run({}), [])

    def test_faults(self):
        cases = [
            ({"app/new.cpp": "std::unordered_map<Handle, Object> objects;\n"},
             "app/new.cpp:1: unordered_map<Handle, Object> hashes with the standard hash",
             "a map of handles with the standard hash"),
            ({"app/new.cpp": "void f(\n    const std::unordered_set<\n        uint16_t>& classes);\n"},
             "app/new.cpp:2: unordered_set<uint16_t> hashes with the standard hash",
             "a set written over several lines"),
            ({"app/new.cpp": "std::unordered_multimap<std::string, int> names;\n"},
             "unordered_multimap<std::string, int> hashes with the standard hash",
             "a multimap of names"),
            ({"app/new.cpp": "std::unordered_map<std::string, int, TextHash, std::equal_to<>> names;\n"},
             "hashes with TextHash",
             "a map with a hasher of its own that does not derive from KeyedHash"),
            ({"app/new.cpp": "OrderedMap<std::string, Record, FnvHash> names;\n"},
             "OrderedMap<std::string, Record, FnvHash> hashes with FnvHash",
             "an OrderedMap given an unkeyed hasher"),
            ({"app/new.cpp": "using Codes = std::unordered_map<int32_t, std::vector<std::pair<int, int>>>;\n"},
             "unordered_map<int32_t, std::vector<std::pair<int, int>>> hashes with the standard hash",
             "an alias whose value type nests template arguments"),
            ({"app/new.cpp": "// keyed by address\nstd::unordered_map<const Spline*, Curve> by_spline;\n"},
             "app/new.cpp:2:",
             "a map of addresses without the marker"),
            ({"app/new.cpp": "// unkeyed-hash: keyed by address\n\nstd::unordered_map<Handle, Curve> curves;\n"},
             "app/new.cpp:3:",
             "a marker that does not stand on or right above the declaration"),
        ]
        for changes, want, why in cases:
            with self.subTest(why):
                faults = run(changes)
                self.assertEqual(len(faults), 1, f"{why}: {faults}")
                self.assertIn(want, faults[0], why)


if __name__ == "__main__":
    unittest.main()

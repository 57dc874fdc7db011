#!/bin/sh
# Static checks of the i686 deliverables, which cannot run on this machine: every binary is an i386
# PE image, and the control module Orvane.ocx exports its five entry points undecorated, imports
# system DLLs only and carries its type library (TYPELIB 1, language 0x0409) and toolbox bitmap 1.
set -eu
cd "$(dirname "$0")/.."
. tools/phase.sh
phase check win32
found=0
for f in $(find build/win32 -maxdepth 3 \( -name '*.ocx' -o -name '*.exe' -o -name '*.dll' \) 2>/dev/null); do
  found=1
  if ! i686-w64-mingw32-objdump -f "$f" | grep -q 'file format pei-i386'; then
    echo "not an i386 PE image: $f" >&2
    exit 1
  fi
  echo "ok (pei-i386): $f"
done
[ "$found" -eq 1 ] || echo "no i686 binaries yet"

ocx=build/win32/control/Orvane.ocx
if [ ! -f "$ocx" ]; then
  echo "missing $ocx" >&2
  exit 1
fi
python3 - "$ocx" <<'EOF'
import struct, sys

path = sys.argv[1]
data = open(path, "rb").read()
failures = []

def u16(o): return struct.unpack_from("<H", data, o)[0]
def u32(o): return struct.unpack_from("<I", data, o)[0]

pe = u32(0x3C)
if data[pe:pe + 4] != b"PE\0\0":
    sys.exit(f"{path}: no PE signature")
machine = u16(pe + 4)
if machine != 0x14C:
    failures.append(f"machine 0x{machine:04X}, not i386 (0x014C)")
section_count = u16(pe + 6)
optional = pe + 24
if u16(optional) != 0x10B:
    failures.append("not a PE32 optional header")
directories = optional + 96
sections = optional + u16(pe + 20)

def file_offset(rva):
    for i in range(section_count):
        s = sections + 40 * i
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, s + 8)
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_pointer + rva - virtual_address
    raise ValueError(f"RVA 0x{rva:X} outside every section")

def c_string(o):
    return data[o:data.index(b"\0", o)].decode("ascii")

def directory(index):
    return struct.unpack_from("<II", data, directories + 8 * index)

# Exports: exactly the five entry points, by their plain names.
export_rva, _ = directory(0)
exports = []
if export_rva:
    e = file_offset(export_rva)
    names, name_table = u32(e + 24), u32(e + 32)
    exports = sorted(c_string(file_offset(u32(file_offset(name_table) + 4 * i))) for i in range(names))
wanted = sorted(["DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer", "DllUnregisterServer"])
if exports != wanted:
    failures.append(f"exports {exports}, wanted {wanted}")

# Imports: system DLLs only (the runtime is linked in statically). GDI+ draws rasters, the shell
# opens the local help, and the library's image decoding uses WIC and the shell's path helpers.
system = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll",
          "gdiplus.dll", "shell32.dll", "shlwapi.dll", "windowscodecs.dll"}
import_rva, _ = directory(1)
imports = []
if import_rva:
    d = file_offset(import_rva)
    while u32(d + 12):
        imports.append(c_string(file_offset(u32(d + 12))).lower())
        d += 20
foreign = [name for name in imports if name not in system]
if foreign:
    failures.append(f"imports outside the system DLLs: {foreign}")

# Resources: TYPELIB 1 in language 0x0409, and BITMAP 1.
resource_rva, _ = directory(2)
found = set()
if resource_rva:
    base = file_offset(resource_rva)
    def entries(offset):
        named, numbered = u16(offset + 12), u16(offset + 14)
        for i in range(named + numbered):
            key, value = struct.unpack_from("<II", data, offset + 16 + 8 * i)
            if key & 0x80000000:
                n = base + (key & 0x7FFFFFFF)
                key = data[n + 2:n + 2 + 2 * u16(n)].decode("utf-16-le")
            yield key, value
    for kind, kind_table in entries(base):
        for name, name_table in entries(base + (kind_table & 0x7FFFFFFF)):
            for language, _ in entries(base + (name_table & 0x7FFFFFFF)):
                found.add((kind, name, language))
if ("TYPELIB", 1, 0x0409) not in found:
    failures.append("no TYPELIB 1 in language 0x0409")
if not any(kind == 2 and name == 1 for kind, name, _ in found):
    failures.append("no BITMAP 1")

if failures:
    for failure in failures:
        print(f"{path}: {failure}", file=sys.stderr)
    sys.exit(1)
print(f"ok: {path}: i386, exports {', '.join(exports)}, imports {', '.join(imports)}, TYPELIB 1 and BITMAP 1")
EOF

"""The resources and imports of the built Quorvale.exe, read back from the
executable itself: dialog 102 with its seventeen controls, icon 101 with its
four images, the manifest, the version resource, and the imported DLLs.

The executable is taken from QUORVALE_BUILD (default build/win32), the tree
that scripts/test builds before it runs these tests.
"""

import os
import struct
import unittest
import xml.etree.ElementTree as ElementTree

import harness

EXE = harness.tool_exe()

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 14, 16, 24
JAPANESE = 0x0411

# Window and button styles.
WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_SYSMENU, WS_GROUP, WS_TABSTOP = 0x00C00000, 0x00080000, 0x00020000, 0x00010000
DS_SETFONT, DS_MODALFRAME = 0x40, 0x80
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX = 0x0, 0x1, 0x3
BS_GROUPBOX, BS_AUTORADIOBUTTON, BS_NOTIFY = 0x7, 0x9, 0x4000
BUTTON_CLASS = 0x0080

CHILD = WS_CHILD | WS_VISIBLE
RADIO = CHILD | BS_AUTORADIOBUTTON | BS_NOTIFY
CHECK = CHILD | BS_AUTOCHECKBOX | WS_TABSTOP
GROUP = CHILD | BS_GROUPBOX

# id, text, x, y, width, height, style: in the order of the template, which
# is also the tab order.
CONTROLS = [
    (1, "OK", 221, 12, 50, 14, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP),
    (2, "ｷｬﾝｾﾙ", 221, 33, 50, 14, CHILD | BS_PUSHBUTTON | WS_TABSTOP),
    (-1, "変換種別", 7, 7, 208, 64, GROUP),
    (1003, "大文字に変換(&U)", 14, 18, 194, 9, RADIO | WS_GROUP),
    (1004, "小文字に変換(&L)", 14, 30, 194, 9, RADIO),
    (1005, "単語の先頭を大文字、それ以降を小文字に変換(&M)", 14, 43, 178, 9, RADIO),
    (1006, "英文の先頭を大文字、それ以外を小文字に変換(&S)", 14, 55, 178, 9, RADIO),
    (-1, "変換オプション", 7, 76, 208, 142, GROUP),
    (1007, "単独 1 文字で孤立している英文字も処理する(&I)", 14, 90, 194, 9, CHECK),
    (1008, "全角の英文字も処理する(&Z)", 14, 104, 194, 9, CHECK),
    (1009, "全角半角が変わった時に単語を区切る(&D)", 14, 118, 194, 9, CHECK),
    (1010, "大文字小文字が既に入り混じっている単語も処理する(&X)", 14, 132, 194, 9, CHECK),
    (1011, "URL文字列も処理する(&R)", 14, 146, 194, 9, CHECK),
    (1012, "引用行も処理する(&Q)", 14, 160, 194, 9, CHECK),
    (1013, "キーワードファイルの大文字小文字に合わせる(&K)", 14, 174, 179, 9, CHECK),
    (1014, "英文字で挟まれたクォーテーションを単語の一部とみなす(&E)", 14, 188, 194, 9, CHECK),
    (1015, "改行も英文の区切りとみなす(&F)", 14, 202, 194, 9, CHECK),
]

VERSION_STRINGS = {
    "Comments": "Wrenlow 外部ツール： 大文字小文字の変換",
    "CompanyName": "(なし)",
    "FileDescription": "Quorvale - 大文字小文字の変換",
    "FileVersion": "0.14",
    "InternalName": "Quorvale",
    "OriginalFilename": "Quorvale.exe",
    "PrivateBuild": "(なし)",
    "ProductName": "Quorvale",
    "ProductVersion": "0.14",
    "SpecialBuild": "(なし)",
}

# What a Windows program may import: the system's own DLLs.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "gdi32.dll", "msvcrt.dll",
               "comctl32.dll", "shell32.dll", "ntdll.dll"}


class PeImage:
    """The few parts of a 32-bit PE file these tests read: sections, the
    resource tree and the import table."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x10B:
            raise ValueError("not a PE32 image")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + 96
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError("address %#x outside every section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def resources(self):
        """{(type, name, language): bytes} for every resource with a numeric type and name."""
        base_rva = self.directories[2][0]
        base = self.offset(base_rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                yield key, target

        for type_id, type_dir in entries(0):
            for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
                for language, leaf in entries(name_dir & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    if type_id & 0x80000000 or name_id & 0x80000000:
                        continue
                    start = self.offset(rva)
                    found[(type_id, name_id, language)] = self.data[start:start + size]
        return found

    def imports(self):
        """{dll name (lower case): [function names]}."""
        rva, size = self.directories[1]
        result = {}
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if name == 0:
                break
            functions = []
            table = self.offset(lookup or thunks)
            while True:
                entry = struct.unpack_from("<I", self.data, table)[0]
                if entry == 0:
                    break
                if not entry & 0x80000000:
                    functions.append(self.c_string(entry + 2))
                table += 4
            result[self.c_string(name).lower()] = functions
            at += 20
        return result


def read_sz_or_ord(data, at):
    """A dialog template's name field: (value, next offset); the value is an
    int for an ordinal, a str otherwise."""
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def parse_dialog(data):
    style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
    if style & 0xFFFF0000 == 0xFFFF0000:
        raise ValueError("an extended template; a plain one is expected")
    at = 18
    menu, at = read_sz_or_ord(data, at)
    window_class, at = read_sz_or_ord(data, at)
    caption, at = read_sz_or_ord(data, at)
    dialog = {"style": style, "ex_style": ex_style, "rect": (x, y, cx, cy), "menu": menu,
              "class": window_class, "caption": caption, "font": None, "controls": []}
    if style & DS_SETFONT:
        points = struct.unpack_from("<H", data, at)[0]
        face, at = read_sz_or_ord(data, at + 2)
        dialog["font"] = (points, face)
    for _ in range(count):
        at = (at + 3) & ~3
        c_style, c_ex_style, c_x, c_y, c_cx, c_cy, c_id = struct.unpack_from("<IIhhhhH", data, at)
        at += 18
        c_class, at = read_sz_or_ord(data, at)
        c_text, at = read_sz_or_ord(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        dialog["controls"].append({
            "id": c_id - 0x10000 if c_id >= 0x8000 else c_id, "class": c_class, "text": c_text,
            "rect": (c_x, c_y, c_cx, c_cy), "style": c_style, "ex_style": c_ex_style})
    return dialog


def parse_version_block(data, at):
    """One node of a version resource: (key, value bytes, value type, children, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_start = at + 6
    key_end = key_start
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = (value_at + value_bytes + 3) & ~3
    while child < end:
        node = parse_version_block(data, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, value, value_type, children, end


class BuiltResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(EXE):
            raise AssertionError("no built Quorvale.exe at %s: build the Win32 tree first" % EXE)
        with open(EXE, "rb") as f:
            cls.image = PeImage(f.read())
        cls.resources = cls.image.resources()

    def resource(self, kind, name):
        matches = {lang: data for (t, n, lang), data in self.resources.items()
                   if t == kind and n == name}
        self.assertEqual(list(matches), [JAPANESE],
                         "resource %d/%d: languages %s" % (kind, name, [hex(l) for l in matches]))
        return matches[JAPANESE]

    def test_gui_program_for_i386(self):
        self.assertEqual(self.image.machine, 0x14C)
        self.assertEqual(self.image.subsystem, 2)   # Windows GUI, no console

    def test_dialog_102_template(self):
        dialog = parse_dialog(self.resource(RT_DIALOG, 102))
        self.assertEqual(dialog["style"],
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT)
        self.assertFalse(dialog["style"] & WS_VISIBLE)
        self.assertEqual(dialog["ex_style"], 0)
        self.assertEqual(dialog["rect"], (0, 0, 279, 226))
        self.assertEqual(dialog["caption"], "Quorvale - 大文字小文字変換の設定")
        self.assertEqual(dialog["font"], (9, "ＭＳ Ｐゴシック"))
        self.assertEqual((dialog["menu"], dialog["class"]), ("", ""))
        self.assertEqual(len(dialog["controls"]), len(CONTROLS))
        for control, (cid, text, x, y, cx, cy, style) in zip(dialog["controls"], CONTROLS):
            with self.subTest(id=cid, text=text):
                self.assertEqual(control["id"], cid)
                self.assertEqual(control["class"], BUTTON_CLASS)
                self.assertEqual(control["text"], text)
                self.assertEqual(control["rect"], (x, y, cx, cy))
                self.assertEqual(hex(control["style"]), hex(style))
                self.assertEqual(control["ex_style"], 0)
        groups = [c["id"] for c in dialog["controls"] if c["style"] & WS_GROUP]
        self.assertEqual(groups, [1003])

    def test_icon_101_has_four_images(self):
        group = self.resource(RT_GROUP_ICON, 101)
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 4))
        seen = set()
        for i in range(count):
            width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * i)
            with self.subTest(image=i):
                image = self.resource(RT_ICON, icon_id)
                self.assertEqual(len(image), size)
                header = struct.unpack_from("<IiiHH", image, 0)
                # A DIB whose height counts the colour rows and the mask.
                self.assertEqual(header, (40, width, height * 2, 1, bits))
                self.assertEqual(colours, 16 if bits == 4 else 0)
                self.assertEqual(planes, 1)
                seen.add((width, height, bits))
        self.assertEqual(seen, {(16, 16, 4), (32, 32, 4), (16, 16, 8), (32, 32, 8)})

    def test_manifest_asks_for_common_controls_6(self):
        manifest = ElementTree.fromstring(self.resource(RT_MANIFEST, 1))
        ns = {"asm": "urn:schemas-microsoft-com:asm.v1"}
        identities = manifest.findall(
            "asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", ns)
        wanted = [i.attrib for i in identities
                  if i.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(len(wanted), 1)
        self.assertEqual(wanted[0]["version"], "6.0.0.0")
        self.assertEqual(wanted[0]["processorArchitecture"], "x86")
        self.assertEqual(wanted[0]["type"], "win32")
        own = manifest.find("asm:assemblyIdentity", ns)
        self.assertEqual(own.get("version"), "0.14.0.0")
        self.assertEqual(own.get("processorArchitecture"), "x86")

    def test_version_resource(self):
        key, fixed, _, children, _ = parse_version_block(self.resource(RT_VERSION, 1), 0)
        self.assertEqual(key, "VS_VERSION_INFO")
        (signature, _, file_ms, file_ls, product_ms, product_ls, mask, flags, os_kind,
         file_type, _, _, _) = struct.unpack("<13I", fixed)
        self.assertEqual(signature, 0xFEEF04BD)
        self.assertEqual((file_ms, file_ls), (14, 0))      # 0.14.0.0
        self.assertEqual((product_ms, product_ls), (14, 0))
        self.assertEqual(flags & mask, 0x08 | 0x20)         # private build, special build
        self.assertEqual(file_type, 1)                      # an application
        self.assertEqual(os_kind, 0x4)                      # 32-bit Windows

        blocks = {child[0]: child for child in children}
        self.assertEqual(set(blocks), {"StringFileInfo", "VarFileInfo"})
        tables = blocks["StringFileInfo"][3]
        self.assertEqual([t[0] for t in tables], ["041104B0"])
        strings = {}
        for name, value, value_type, _, _ in tables[0][3]:
            self.assertEqual(value_type, 1, name)
            strings[name] = value.decode("utf-16-le").rstrip("\0")
        self.assertEqual(strings, VERSION_STRINGS)
        translation = blocks["VarFileInfo"][3][0]
        self.assertEqual(translation[0], "Translation")
        self.assertEqual(struct.unpack("<HH", translation[1]), (0x0411, 1200))

    def test_imports_only_system_dlls(self):
        imports = self.image.imports()
        for dll in imports:
            with self.subTest(dll=dll):
                self.assertIn(dll, SYSTEM_DLLS)
                self.assertNotRegex(dll, "libstdc|libgcc|winpthread")
        # The animation is looked up at run time, so that the program starts
        # where user32 lacks it.
        self.assertNotIn("AnimateWindow", imports.get("user32.dll", []))


if __name__ == "__main__":
    unittest.main()

"""Reads what the Wine tests check in a 64-bit Windows executable: its
header fields, the DLLs it imports, and its resources (version record,
icons and manifest). Standard library only."""
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


def _align4(n):
    return (n + 3) & ~3


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        (self.machine, sections, self.timestamp, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", d, optional)[0]
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ (64-bit) file")
        self.subsystem_version = struct.unpack_from("<HH", d, optional + 48)
        self.subsystem = struct.unpack_from("<H", d, optional + 68)[0]
        count = struct.unpack_from("<I", d, optional + 108)[0]
        self.directories = [struct.unpack_from("<II", d, optional + 112 + 8 * i)
                            for i in range(count)]
        table = optional + optional_size
        self.sections = []
        for i in range(sections):
            _, virtual_size, address, raw_size, raw = struct.unpack_from(
                "<8sIIII", d, table + 40 * i)
            self.sections.append((address, max(virtual_size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError("address 0x%x is in no section" % rva)

    def _c_string(self, at):
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.directories[1]
        names = []
        if size == 0:
            return names
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                return names
            names.append(self._c_string(self.offset(name)))
            at += 20

    def imported_names(self):
        """The names of the functions imported by name, from every DLL."""
        rva, size = self.directories[1]
        names = []
        at = self.offset(rva) if size else None
        while at is not None:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                break
            entry = self.offset(lookup or thunks)
            while True:
                value = struct.unpack_from("<Q", self.data, entry)[0]
                if value == 0:
                    break
                if not value & (1 << 63):  # imported by ordinal otherwise
                    names.append(self._c_string(self.offset(value & 0x7FFFFFFF) + 2))
                entry += 8
            at += 20
        return names

    def resources(self):
        """{(type, name, language): bytes}, with numeric types and names."""
        rva, size = self.directories[2]
        found = {}
        if size == 0:
            return found
        base = self.offset(rva)

        def walk(directory, path):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data,
                                                  base + directory + 16 + 8 * i)
                key = name if not name & 0x80000000 else self._resource_name(base, name)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + (key,))
                else:
                    data_rva, data_size, _, _ = struct.unpack_from(
                        "<IIII", self.data, base + target)
                    at = self.offset(data_rva)
                    found[path + (key,)] = self.data[at:at + data_size]

        walk(0, ())
        return found

    def _resource_name(self, base, name):
        at = base + (name & 0x7FFFFFFF)
        length = struct.unpack_from("<H", self.data, at)[0]
        return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")


def parse_version_node(data, at=0):
    """One node of a version record: (key, value, children, end offset).
    A text value is a str, a binary one bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_start = at + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    pos = _align4(key_end + 2)
    if kind == 1:
        raw = data[pos:min(pos + 2 * value_length, end)]
        value = raw.decode("utf-16-le").split("\0")[0]
        pos += 2 * value_length
    else:
        value = data[pos:pos + value_length]
        pos += value_length
    pos = _align4(pos)
    children = []
    while pos < end:
        child = parse_version_node(data, pos)
        children.append(child)
        pos = _align4(child[3])
    return key, value, children, end


def read_version_record(data):
    """The version record as a dict: fixed versions, translations and strings."""
    key, fixed, children, _ = parse_version_node(data)
    if key != "VS_VERSION_INFO":
        raise ValueError("not a version record: %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("bad fixed file info signature")

    def version(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    record = {"file_version": version(file_ms, file_ls),
              "product_version": version(product_ms, product_ls),
              "strings": {}, "translations": []}
    for child_key, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            for table_key, _, values, _ in grandchildren:
                record["strings"][table_key] = {k: v for k, v, _, _ in values}
        elif child_key == "VarFileInfo":
            for var_key, value, _, _ in grandchildren:
                if var_key == "Translation":
                    record["translations"] += [struct.unpack_from("<HH", value, i)
                                               for i in range(0, len(value), 4)]
    return record

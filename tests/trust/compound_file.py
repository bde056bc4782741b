"""Compound files (the container of Windows installer packages) for the signature-test
fixtures: a package read as a tree of storages and streams, and such a tree written again in
the layout the signature test accepts (version 3 or 4, each storage's entries in a balanced
tree), or with one thing about it changed."""

import math
import struct

SIGNATURE = bytes.fromhex("d0cf11e0a1b11ae1")
FREE = NONE = 0xFFFFFFFF
END, FAT_MARK, DIFAT_MARK = 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
MINI, CUTOFF, ENTRY = 64, 4096, 128
ROOT, STORAGE, STREAM = 5, 1, 2
SIGNATURE_STREAM = "\x05DigitalSignature"


class Entry:
    """A stream (DATA) or a storage (CHILDREN, a list of entries) named NAME. Of an entry read
    from a file: where its directory entry lies in the file (ENTRY_OFFSET) and, for a stream,
    where its content begins (OFFSET)."""

    def __init__(self, name, data=None, children=None, clsid=bytes(16)):
        self.name, self.data, self.children, self.clsid = name, data, children, clsid
        self.entry_offset = self.offset = None

    def walk(self):
        """This entry and all below it."""
        yield self
        for child in self.children or []:
            yield from child.walk()

    def find(self, name):
        return next(child for child in self.children if child.name == name)


def order_key(entry):
    """The format's order of names: the shorter first, then letter by letter in upper case."""
    return len(entry.name), [c.upper() if len(c.upper()) == 1 else c for c in entry.name]


def read(path):
    """The root storage of the compound file at PATH."""
    with open(path, "rb") as package:
        data = package.read()
    size = 1 << struct.unpack_from("<H", data, 30)[0]
    per = size // 4
    fat_count, first_directory = struct.unpack_from("<II", data, 44)
    first_minifat, minifat_count, next_difat = struct.unpack_from("<III", data, 60)

    def sector(number):
        return data[size * (number + 1):size * (number + 2)]

    fat_sectors = list(struct.unpack_from("<109I", data, 76))[:fat_count]
    while len(fat_sectors) < fat_count:
        values = struct.unpack("<%dI" % per, sector(next_difat))
        fat_sectors += values[:per - 1][:fat_count - len(fat_sectors)]
        next_difat = values[-1]
    fat = [value for number in fat_sectors for value in struct.unpack("<%dI" % per, sector(number))]

    def chain(start, table):
        while start != END:
            yield start
            start = table[start]

    directory_sectors = list(chain(first_directory, fat))
    directory = b"".join(sector(number) for number in directory_sectors)
    minifat = [value for number in chain(first_minifat, fat) for value in struct.unpack("<%dI" % per, sector(number))]
    raw = [directory[at:at + ENTRY] for at in range(0, len(directory), ENTRY)]

    def field(entry, form, at):
        return struct.unpack_from(form, entry, at)[0]

    mini_sectors = list(chain(field(raw[0], "<I", 116), fat))

    def stream(entry):
        length, start = field(entry, "<Q", 120), field(entry, "<I", 116)
        if length >= CUTOFF:
            places = [size * (number + 1) for number in chain(start, fat)]
            unit = size
        else:
            places = [size * (mini_sectors[number * MINI // size] + 1) + number * MINI % size
                      for number in chain(start, minifat)]
            unit = MINI
        content = b"".join(data[place:place + unit] for place in places)[:length]
        return content, places[0] if places else None

    def in_order(number):
        if number == NONE:
            return []
        entry = raw[number]
        return in_order(field(entry, "<I", 68)) + [number] + in_order(field(entry, "<I", 72))

    def build(number):
        entry = raw[number]
        name = entry[:field(entry, "<H", 64) - 2].decode("utf-16-le")
        if entry[66] == STREAM:
            node = Entry(name)
            node.data, node.offset = stream(entry)
        else:
            node = Entry(name, children=[build(child) for child in in_order(field(entry, "<I", 76))],
                         clsid=entry[80:96])
        node.entry_offset = size * (directory_sectors[number * ENTRY // size] + 1) + number * ENTRY % size
        return node

    return build(0)


def write(root, path, version=3, free_sectors=0, slack=b"\0", stray_entry=None, reverse=False):
    """ROOT written to PATH. FREE_SECTORS free (empty) sectors before the tables; SLACK the
    byte after each stream's end in its last sector; STRAY_ENTRY a name for a directory entry
    that no storage reaches; REVERSE each storage's tree in the reverse of the format's order."""
    size = 512 if version == 3 else 4096
    per = size // 4
    order = []

    def collect(entry):
        order.append(entry)
        for child in sorted(entry.children or [], key=order_key):
            collect(child)

    collect(root)
    number = {id(entry): index for index, entry in enumerate(order)}
    sectors, fat = [], []

    def add_chain(blob, fill=b"\0"):
        count = math.ceil(len(blob) / size)
        start = len(sectors)
        for index in range(count):
            sectors.append(blob[index * size:(index + 1) * size].ljust(size, fill))
            fat.append(start + index + 1 if index + 1 < count else END)
        return start if count else END

    ministream, minifat, starts = bytearray(), [], {}
    for entry in order:
        if entry.data is None:
            continue
        if len(entry.data) >= CUTOFF:
            starts[id(entry)] = add_chain(entry.data, slack)
        elif entry.data:
            first, count = len(ministream) // MINI, math.ceil(len(entry.data) / MINI)
            starts[id(entry)] = first
            ministream += entry.data.ljust(count * MINI, slack)
            minifat += [first + index + 1 for index in range(count - 1)] + [END]
        else:
            starts[id(entry)] = END
    ministream_start = add_chain(bytes(ministream))
    minifat_start = add_chain(struct.pack("<%dI" % len(minifat), *minifat), b"\xff") if minifat else END

    links = {}

    def balanced(children):
        """The root of a balanced tree of CHILDREN (in order); fills LINKS with the left and
        right sibling of each."""
        if not children:
            return NONE
        middle = len(children) // 2
        links[id(children[middle])] = (balanced(children[:middle]), balanced(children[middle + 1:]))
        return number[id(children[middle])]

    directory = bytearray()
    for entry in order:
        child = balanced(sorted(entry.children, key=order_key, reverse=reverse)) if entry.children is not None else NONE
        left, right = links.get(id(entry), (NONE, NONE))
        kind = ROOT if entry is root else STORAGE if entry.children is not None else STREAM
        name = (entry.name + "\0").encode("utf-16-le")
        if kind == ROOT:
            start, length = ministream_start, len(ministream)
        elif kind == STREAM:
            start, length = starts[id(entry)], len(entry.data)
        else:
            start, length = 0, 0
        directory += name.ljust(64, b"\0") + struct.pack("<HBBIII", len(name), kind, 1, left, right, child) + \
            (entry.clsid if kind != STREAM else bytes(16)) + bytes(20) + struct.pack("<IQ", start, length)
    if stray_entry:
        name = (stray_entry + "\0").encode("utf-16-le")
        directory += name.ljust(64, b"\0") + struct.pack("<HBBIII", len(name), STREAM, 1, NONE, NONE, NONE) + \
            bytes(36) + struct.pack("<IQ", END, 0)
    free = (bytes(64) + struct.pack("<HBBIII", 0, 0, 0, NONE, NONE, NONE) + bytes(48))
    while len(directory) % size:
        directory += free
    directory_start = add_chain(bytes(directory))
    directory_sectors = len(directory) // size
    for _ in range(free_sectors):
        sectors.append(bytes(size))
        fat.append(FREE)

    # The FAT describes every sector, its own and the DIFAT's included.
    fat_count = difat_count = 0
    while True:
        total = len(sectors) + fat_count + difat_count
        need_fat = math.ceil(total / per)
        need_difat = math.ceil(max(0, need_fat - 109) / (per - 1))
        if (need_fat, need_difat) == (fat_count, difat_count):
            break
        fat_count, difat_count = need_fat, need_difat
    fat_sectors = list(range(len(sectors), len(sectors) + fat_count))
    difat_sectors = list(range(len(sectors) + fat_count, len(sectors) + fat_count + difat_count))
    fat += [FAT_MARK] * fat_count + [DIFAT_MARK] * difat_count
    fat += [FREE] * (fat_count * per - len(fat))
    for index in range(fat_count):
        sectors.append(struct.pack("<%dI" % per, *fat[index * per:(index + 1) * per]))
    rest = fat_sectors[109:]
    for index in range(difat_count):
        listed = rest[index * (per - 1):(index + 1) * (per - 1)]
        listed += [FREE] * (per - 1 - len(listed))
        following = difat_sectors[index + 1] if index + 1 < difat_count else END
        sectors.append(struct.pack("<%dI" % per, *listed, following))

    header_difat = fat_sectors[:109] + [FREE] * (109 - min(109, fat_count))
    header = SIGNATURE + bytes(16) + struct.pack("<HHHHH", 0x3E, version, 0xFFFE, 9 if version == 3 else 12, 6)
    header += bytes(6) + struct.pack("<IIIIIIIII", directory_sectors if version == 4 else 0, fat_count,
                                     directory_start, 0, CUTOFF, minifat_start,
                                     math.ceil(len(minifat) / per), difat_sectors[0] if difat_sectors else END,
                                     difat_count)
    header += struct.pack("<109I", *header_difat)
    with open(path, "wb") as out:
        out.write(header.ljust(size, b"\0"))
        for content in sectors:
            out.write(content)

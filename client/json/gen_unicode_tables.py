#!/usr/bin/env python3
"""Writes the character tables that the debugging form of a text needs.

Usage: gen_unicode_tables.py UnicodeData.txt DerivedCoreProperties.txt OUT.h

Two sorted tables of inclusive code point ranges come out:

  kNotPrintableRanges   from U+007F on: characters of the general categories
                        Cc, Cf, Cs, Co, Zl, Zp and Zs, and unassigned code
                        points (U+0020 is below U+007F and so never listed);
  kGraphemeExtendRanges from U+0300 on: characters with Grapheme_Extend.

Only the debugging form uses them, and only on an error path, so compact
range tables searched by bisection serve better than a library that has to be
loaded at every start of the program.
"""

import re
import sys

MAX_CODE_POINT = 0x10FFFF
NOT_PRINTABLE_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Zl", "Zp", "Zs"}
NOT_PRINTABLE_FROM = 0x7F
GRAPHEME_EXTEND_FROM = 0x300


class InputError(Exception):
    pass


def read_general_categories(path):
    """Returns a bytearray over all code points: 1 where the character is
    assigned and printable, 0 where it is not printable or unassigned."""
    printable = bytearray(MAX_CODE_POINT + 1)
    open_range = None  # (first code point, name stem, category) of a "First>" line
    previous = -1
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split(";")
            if len(fields) != 15:
                raise InputError(f"{path}:{number}: expected 15 fields, got {len(fields)}")
            code_point = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if code_point <= previous or code_point > MAX_CODE_POINT:
                raise InputError(f"{path}:{number}: code point out of order or range")
            previous = code_point
            # Large blocks (ideographs, surrogates, private use, ...) are given
            # as a pair of lines "<Name, First>" and "<Name, Last>" that stand
            # for every code point between them.
            if name.endswith(", First>"):
                if open_range is not None:
                    raise InputError(f"{path}:{number}: range opened twice")
                open_range = (code_point, name[: -len("First>")], category)
                continue
            if name.endswith(", Last>"):
                if open_range is None or open_range[1] != name[: -len("Last>")] or open_range[2] != category:
                    raise InputError(f"{path}:{number}: range end without a matching start")
                first = open_range[0]
                open_range = None
            else:
                if open_range is not None:
                    raise InputError(f"{path}:{number}: range left open")
                first = code_point
            if category not in NOT_PRINTABLE_CATEGORIES:
                printable[first : code_point + 1] = b"\x01" * (code_point + 1 - first)
    if open_range is not None:
        raise InputError(f"{path}: range left open at the end")
    if previous < 0x10000:
        raise InputError(f"{path}: too few characters; is this the whole file?")
    return printable


PROPERTY_LINE = re.compile(r"^([0-9A-Fa-f]{4,6})(?:\.\.([0-9A-Fa-f]{4,6}))?\s*;\s*(\w+)\s*(?:#.*)?$")


def read_property(path, wanted):
    """Returns a bytearray over all code points: 1 where `wanted` holds."""
    has = bytearray(MAX_CODE_POINT + 1)
    found = False
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            match = PROPERTY_LINE.match(line)
            if match is None:
                # Lines of properties with values ("; InCB; Linker") are not
                # wanted here; anything else is a file we do not understand.
                if line.count(";") >= 2:
                    continue
                raise InputError(f"{path}:{number}: unreadable line")
            if match.group(3) != wanted:
                continue
            first = int(match.group(1), 16)
            last = int(match.group(2) or match.group(1), 16)
            if first > last or last > MAX_CODE_POINT:
                raise InputError(f"{path}:{number}: bad range")
            has[first : last + 1] = b"\x01" * (last + 1 - first)
            found = True
    if not found:
        raise InputError(f"{path}: no line for {wanted}")
    return has


def ranges_where(flags, value, start):
    """The inclusive ranges, from `start` on, where flags[c] == value."""
    result = []
    c = start
    end = len(flags)
    while c < end:
        if flags[c] != value:
            c += 1
            continue
        first = c
        while c < end and flags[c] == value:
            c += 1
        result.append((first, c - 1))
    return result


def format_table(name, ranges):
    lines = [f"inline constexpr CodePointRange {name}[] = {{"]
    row = []
    for first, last in ranges:
        row.append(f"{{0x{first:X}, 0x{last:X}}},")
        if len(row) == 4:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("};")
    return "\n".join(lines)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    unicode_data, derived_core_properties, output = argv[1:]
    try:
        printable = read_general_categories(unicode_data)
        grapheme_extend = read_property(derived_core_properties, "Grapheme_Extend")
    except (OSError, ValueError, InputError) as failure:
        sys.stderr.write(f"gen_unicode_tables: {failure}\n")
        return 1

    not_printable = ranges_where(printable, 0, NOT_PRINTABLE_FROM)
    extend = ranges_where(grapheme_extend, 1, GRAPHEME_EXTEND_FROM)
    text = "\n".join(
        [
            "// Generated by client/json/gen_unicode_tables.py from the Unicode",
            "// character database; do not edit.",
            "#ifndef TEPSIL_CLIENT_JSON_UNICODE_TABLES_H_",
            "#define TEPSIL_CLIENT_JSON_UNICODE_TABLES_H_",
            "",
            "#include <cstdint>",
            "",
            "namespace tepsil::unicode_tables {",
            "",
            "// An inclusive range of code points.",
            "struct CodePointRange {",
            "  std::uint32_t first;",
            "  std::uint32_t last;",
            "};",
            "",
            "// From U+007F on: the characters of the general categories Cc, Cf, Cs,",
            "// Co, Zl, Zp and Zs, and the unassigned code points.  Sorted, disjoint.",
            format_table("kNotPrintableRanges", not_printable),
            "",
            "// From U+0300 on: the characters with the property Grapheme_Extend.",
            "// Sorted, disjoint.",
            format_table("kGraphemeExtendRanges", extend),
            "",
            "}  // namespace tepsil::unicode_tables",
            "",
            "#endif  // TEPSIL_CLIENT_JSON_UNICODE_TABLES_H_",
            "",
        ]
    )
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Counts the face names the corpus's LOGFONTs ask for, and what our face table makes of each.

usage: scripts/corpus-faces.py [--top N] [--tsv] [--probe FILE] [CORPUS_DIR]
  CORPUS_DIR  the corpus root with emf/ and wmf/ (default: ../shared/corpus beside the repo)
  --probe     output of `font_probe faces` run under Wine (build/win32/wine-run): adds the face
              Wine reports for each name (DEFAULT_CHARSET, lfHeight -16) where the probe asked

EMF: every EMR_EXTCREATEFONTINDIRECTW's elfLogFont. WMF (with or without the placeable header):
every META_CREATEFONTINDIRECT, whose face name is in the code page of its charset. Files that are
cut short or malformed are read up to the first record that does not fit, never further.
"""
import argparse
import collections
import os
import struct
import sys

EMR_HEADER = 1
EMR_EOF = 14
EMR_EXTCREATEFONTINDIRECTW = 82
META_CREATEFONTINDIRECT = 0x02FB
PLACEABLE_KEY = 0x9AC6CDD7

CHARSETS = {
    0: "ANSI", 1: "DEFAULT", 2: "SYMBOL", 77: "MAC", 128: "SHIFTJIS", 129: "HANGUL", 130: "JOHAB",
    134: "GB2312", 136: "CHINESEBIG5", 161: "GREEK", 162: "TURKISH", 163: "VIETNAMESE",
    177: "HEBREW", 178: "ARABIC", 186: "BALTIC", 204: "RUSSIAN", 222: "THAI", 238: "EASTEUROPE",
    255: "OEM",
}
# The ANSI code page the platform uses for a WMF face name in each charset.
CODE_PAGES = {
    128: "cp932", 129: "cp949", 130: "johab", 134: "gbk", 136: "big5", 161: "cp1253",
    162: "cp1254", 163: "cp1258", 177: "cp1255", 178: "cp1256", 186: "cp1257", 204: "cp1251",
    222: "cp874", 238: "cp1250",
}


def emf_fonts(data):
    """Yields (face, charset) for each font record of an EMF image."""
    offset = 0
    while offset + 8 <= len(data):
        rtype, size = struct.unpack_from("<II", data, offset)
        if size < 8 or size % 4 or offset + size > len(data):
            return
        if offset == 0 and rtype != EMR_HEADER:
            return
        # ihFont, then LOGFONTW: five LONGs, eight BYTEs, 32 WCHARs of face name.
        if rtype == EMR_EXTCREATEFONTINDIRECTW and size >= 12 + 92:
            charset = data[offset + 12 + 23]
            raw = data[offset + 12 + 28: offset + 12 + 92]
            face = raw.decode("utf-16-le", errors="replace").split("\0", 1)[0]
            yield face, charset
        if rtype == EMR_EOF:
            return
        offset += size


def wmf_fonts(data):
    """Yields (face, charset) for each font record of a WMF image."""
    offset = 0
    if len(data) >= 4 and struct.unpack_from("<I", data, 0)[0] == PLACEABLE_KEY:
        offset = 22
    if offset + 18 > len(data):
        return
    header_words = struct.unpack_from("<H", data, offset + 2)[0]
    if header_words != 9:
        return
    offset += 18
    while offset + 6 <= len(data):
        words, function = struct.unpack_from("<IH", data, offset)
        size = words * 2
        if size < 6 or offset + size > len(data):
            return
        if function == 0:
            return
        # Five SHORTs, eight BYTEs, then up to 32 bytes of face name.
        if function == META_CREATEFONTINDIRECT and size >= 6 + 18:
            charset = data[offset + 6 + 13]
            raw = data[offset + 6 + 18: offset + min(size, 6 + 18 + 32)].split(b"\0", 1)[0]
            face = raw.decode(CODE_PAGES.get(charset, "cp1252"), errors="replace")
            yield face, charset
        offset += size


def load_face_table(path):
    """faces.tsv as {casefolded face: family}."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            face, family = line.split("\t")[:2]
            table[face.casefold()] = family
    return table


def load_probe(path):
    """font_probe faces lines as {face asked: face Wine reported}, for DEFAULT_CHARSET at -16."""
    answers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 6 or line.startswith("#"):
                continue
            face, charset, pitch, height, weight, answer = fields[:6]
            if (charset, pitch, height, weight) != ("DEFAULT", "DEFAULT_PITCH|FF_DONTCARE", "-16", "400"):
                continue
            if answer.startswith("-> "):
                answers.setdefault(face.strip('"'), answer[3:].strip('"'))
    return answers


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corpus", nargs="?", default=os.path.join(repo, "..", "shared", "corpus"))
    parser.add_argument("--top", type=int, default=40, help="rows to print (0: all)")
    parser.add_argument("--tsv", action="store_true", help="tab-separated, for other tools")
    parser.add_argument("--probe", help="font_probe faces output to take Wine's answers from")
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        print(f"corpus-faces: no corpus at {args.corpus}", file=sys.stderr)
        return 2
    table = load_face_table(os.path.join(repo, "data", "fonts", "faces.tsv"))
    wine = load_probe(args.probe) if args.probe else None

    records = collections.Counter()
    files = collections.defaultdict(set)
    charsets = collections.defaultdict(collections.Counter)
    spelling = {}
    scanned = 0
    for kind, reader in (("emf", emf_fonts), ("wmf", wmf_fonts)):
        folder = os.path.join(args.corpus, kind)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            scanned += 1
            for face, charset in reader(data):
                key = face.casefold()
                spelling.setdefault(key, face)
                records[key] += 1
                files[key].add(f"{kind}/{name}")
                charsets[key][CHARSETS.get(charset, str(charset))] += 1

    rows = sorted(records, key=lambda k: (-len(files[k]), -records[k], k))
    if args.top:
        rows = rows[: args.top]
    all_files = set().union(*files.values()) if files else set()
    print(f"# {scanned} files scanned, {len(all_files)} with fonts, "
          f"{sum(records.values())} font records, {len(records)} distinct faces")
    header = ("face", "files", "records", "charsets", "faces.tsv")
    if wine is not None:
        header += ("Wine reports",)
    out = []
    for key in rows:
        sets = ",".join(f"{c}:{n}" for c, n in charsets[key].most_common())
        face = spelling[key] if spelling[key] else "(empty)"
        row = (face, str(len(files[key])), str(records[key]), sets,
               table.get(key, "(not listed: fallback)"))
        if wine is not None:
            row += (wine.get(spelling[key], "(not probed)"),)
        out.append(row)
    if args.tsv:
        print("\t".join(header))
        for row in out:
            print("\t".join(row))
    else:
        widths = [max(len(r[i]) for r in out + [header]) for i in range(len(header))]
        for row in [header] + out:
            print("  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Convert Debian's public-domain King James text into Velto's translation JSON.

Source: /usr/lib/bible.data from the Debian package bible-kjv-text (the text
file of the Bible Retrieval System by Chip Chapin; the King James Version of
1611 is in the public domain). That file is a header, a table of window
offsets and 64 KiB windows of text, each compressed on its own with the LZW
scheme of Unix compress(1) (16-bit codes, block mode). The decoded text is
one verse per line: "Ge1:1 In the beginning ...".

Output (data/bible/kjv.json by default): UTF-8 on one line without a
byte-order mark, a JSON array of the 66 books in canonical order, each an
object with the keys "abbrev" (the book's slug), "name" (its English name)
and "chapters" (an array of chapters, each an array of verse texts).

The script checks the result before it writes anything: 66 books, 1,189
chapters, 31,102 verses, each book's chapter count equal to the book table's,
each chapter numbered 1..n without gaps and holding 1 to 176 verses, each
verse numbered 1..n without gaps.

Only the Python standard library is used. Run it once; the output is
committed, and the build embeds it compressed.

    python3 scripts/convert-kjv.py [--source /usr/lib/bible.data] [--out data/bible/kjv.json]
"""

import argparse
import json
import os
import re
import struct
import sys

# (source code in bible.data, slug, English name, chapters), canonical order.
BOOKS = [
    ("Ge", "gn", "Genesis", 50), ("Exo", "ex", "Exodus", 40),
    ("Lev", "lv", "Leviticus", 27), ("Num", "nm", "Numbers", 36),
    ("Deu", "dt", "Deuteronomy", 34), ("Josh", "js", "Joshua", 24),
    ("Jdgs", "jud", "Judges", 21), ("Ruth", "rt", "Ruth", 4),
    ("1Sm", "1sm", "1 Samuel", 31), ("2Sm", "2sm", "2 Samuel", 24),
    ("1Ki", "1kgs", "1 Kings", 22), ("2Ki", "2kgs", "2 Kings", 25),
    ("1Chr", "1ch", "1 Chronicles", 29), ("2Chr", "2ch", "2 Chronicles", 36),
    ("Ezra", "ezr", "Ezra", 10), ("Neh", "ne", "Nehemiah", 13),
    ("Est", "et", "Esther", 10), ("Job", "job", "Job", 42),
    ("Psa", "ps", "Psalms", 150), ("Prv", "prv", "Proverbs", 31),
    ("Eccl", "ec", "Ecclesiastes", 12), ("SSol", "so", "Song of Solomon", 8),
    ("Isa", "is", "Isaiah", 66), ("Jer", "jr", "Jeremiah", 52),
    ("Lam", "lm", "Lamentations", 5), ("Eze", "ez", "Ezekiel", 48),
    ("Dan", "dn", "Daniel", 12), ("Hos", "ho", "Hosea", 14),
    ("Joel", "jl", "Joel", 3), ("Amos", "am", "Amos", 9),
    ("Obad", "ob", "Obadiah", 1), ("Jonah", "jon", "Jonah", 4),
    ("Mic", "mi", "Micah", 7), ("Nahum", "na", "Nahum", 3),
    ("Hab", "hk", "Habakkuk", 3), ("Zep", "zp", "Zephaniah", 3),
    ("Hag", "hg", "Haggai", 2), ("Zec", "zc", "Zechariah", 14),
    ("Mal", "ml", "Malachi", 4), ("Mat", "mt", "Matthew", 28),
    ("Mark", "mk", "Mark", 16), ("Luke", "lk", "Luke", 24),
    ("John", "jo", "John", 21), ("Acts", "act", "Acts", 28),
    ("Rom", "rm", "Romans", 16), ("1Cor", "1co", "1 Corinthians", 16),
    ("2Cor", "2co", "2 Corinthians", 13), ("Gal", "gl", "Galatians", 6),
    ("Eph", "eph", "Ephesians", 6), ("Phi", "ph", "Philippians", 4),
    ("Col", "cl", "Colossians", 4), ("1Th", "1ts", "1 Thessalonians", 5),
    ("2Th", "2ts", "2 Thessalonians", 3), ("1Tim", "1tm", "1 Timothy", 6),
    ("2Tim", "2tm", "2 Timothy", 4), ("Titus", "tt", "Titus", 3),
    ("Phmn", "phm", "Philemon", 1), ("Heb", "hb", "Hebrews", 13),
    ("Jas", "jm", "James", 5), ("1Pet", "1pe", "1 Peter", 5),
    ("2Pet", "2pe", "2 Peter", 3), ("1Jn", "1jo", "1 John", 5),
    ("2Jn", "2jo", "2 John", 1), ("3Jn", "3jo", "3 John", 1),
    ("Jude", "jd", "Jude", 1), ("Rev", "re", "Revelation", 22),
]

EXPECTED_BOOKS = 66
EXPECTED_CHAPTERS = 1189
EXPECTED_VERSES = 31102
MAX_VERSES_PER_CHAPTER = 176

MAGIC = b"EC02"
HEADER_WINDOW_SIZE = 0x54   # big-endian u32: uncompressed bytes per window
HEADER_WINDOW_COUNT = 0x58  # big-endian u32: number of windows
HEADER_OFFSETS = 0x5C       # count + 1 big-endian u32 file offsets
LZW_MAX_BITS = 16
LZW_CLEAR = 256


class ConvertError(Exception):
    pass


def unlzw(data, max_bits=LZW_MAX_BITS):
    """Decode one block-mode LZW stream as written by compress(1)."""
    out = bytearray()
    prefix = [0] * (1 << max_bits)
    suffix = bytearray(1 << max_bits)
    for i in range(256):
        suffix[i] = i
    n_bits = 9
    max_code = (1 << n_bits) - 1
    free_ent = LZW_CLEAR + 1
    total_bits = len(data) * 8
    bit_pos = 0
    group_start = 0  # compress(1) reads codes in groups of n_bits bytes
    old_code = -1
    fin_char = 0

    def skip_to_group_end(pos, start, bits):
        group_bits = bits * 8
        return start + ((pos - start + group_bits - 1) // group_bits) * group_bits

    while True:
        if free_ent > max_code and n_bits < max_bits:
            bit_pos = skip_to_group_end(bit_pos, group_start, n_bits)
            group_start = bit_pos
            n_bits += 1
            max_code = (1 << n_bits) - 1 if n_bits < max_bits else (1 << max_bits)
        if bit_pos + n_bits > total_bits:
            break
        chunk = int.from_bytes(data[bit_pos >> 3:(bit_pos >> 3) + 4], "little")
        code = (chunk >> (bit_pos & 7)) & ((1 << n_bits) - 1)
        bit_pos += n_bits
        if old_code == -1:
            if code > 255:
                raise ConvertError("LZW stream starts with code %d" % code)
            old_code = fin_char = code
            out.append(code)
            continue
        if code == LZW_CLEAR:
            bit_pos = skip_to_group_end(bit_pos, group_start, n_bits)
            group_start = bit_pos
            n_bits = 9
            max_code = (1 << n_bits) - 1
            free_ent = LZW_CLEAR + 1
            old_code = -1
            continue
        in_code = code
        stack = bytearray()
        if code >= free_ent:
            if code > free_ent:
                raise ConvertError("LZW code %d beyond the table (%d)" % (code, free_ent))
            stack.append(fin_char)
            code = old_code
        while code >= 256:
            stack.append(suffix[code])
            code = prefix[code]
        fin_char = code
        stack.append(fin_char)
        stack.reverse()
        out += stack
        if free_ent < (1 << max_bits):
            prefix[free_ent] = old_code
            suffix[free_ent] = fin_char
            free_ent += 1
        old_code = in_code
    return bytes(out)


def decode_bible_data(raw):
    if not raw.startswith(MAGIC):
        raise ConvertError("not an EC02 compressed data file")
    window_size, = struct.unpack_from(">I", raw, HEADER_WINDOW_SIZE)
    count, = struct.unpack_from(">I", raw, HEADER_WINDOW_COUNT)
    offsets = struct.unpack_from(">%dI" % (count + 1), raw, HEADER_OFFSETS)
    if offsets[-1] != len(raw):
        raise ConvertError("window table ends at %d, file has %d bytes" % (offsets[-1], len(raw)))
    text = bytearray()
    for i in range(count):
        window = unlzw(raw[offsets[i]:offsets[i + 1]])
        if i + 1 < count and len(window) != window_size:
            raise ConvertError("window %d decodes to %d bytes, expected %d" % (i, len(window), window_size))
        text += window
    return text.decode("ascii")


VERSE_LINE = re.compile(r"^([1-3]?[A-Za-z]+)(\d+):(\d+) (.*)$")


def clean_verse(text):
    # The source has a handful of doubled and trailing blanks; keep single ones.
    return re.sub(r" {2,}", " ", text).strip()


def build_books(text):
    lines = text.split("\n")
    if not lines[0].startswith("Holy Bible"):
        raise ConvertError("unexpected title line: %r" % lines[0])
    code_to_index = {code: i for i, (code, _, _, _) in enumerate(BOOKS)}
    chapters = [[] for _ in BOOKS]
    last_index = 0
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        m = VERSE_LINE.match(line)
        if not m:
            raise ConvertError("line %d is not a verse: %r" % (number, line[:60]))
        code, chapter, verse, body = m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)
        if code not in code_to_index:
            raise ConvertError("line %d: unknown book code %r" % (number, code))
        index = code_to_index[code]
        if index < last_index:
            raise ConvertError("line %d: book %s out of canonical order" % (number, code))
        last_index = index
        book = chapters[index]
        if chapter == len(book) + 1:
            book.append([])
        if chapter != len(book):
            raise ConvertError("line %d: %s chapter %d out of order" % (number, code, chapter))
        if verse != len(book[-1]) + 1:
            raise ConvertError("line %d: %s %d:%d out of order" % (number, code, chapter, verse))
        book[-1].append(clean_verse(body))
    return [
        {"abbrev": slug, "name": name, "chapters": chapters[i]}
        for i, (_, slug, name, _) in enumerate(BOOKS)
    ]


def check_counts(books):
    if len(books) != EXPECTED_BOOKS:
        raise ConvertError("%d books, expected %d" % (len(books), EXPECTED_BOOKS))
    chapter_total = 0
    verse_total = 0
    for (code, _, name, expected_chapters), book in zip(BOOKS, books):
        if len(book["chapters"]) != expected_chapters:
            raise ConvertError("%s has %d chapters, expected %d" % (name, len(book["chapters"]), expected_chapters))
        for number, chapter in enumerate(book["chapters"], start=1):
            if not 1 <= len(chapter) <= MAX_VERSES_PER_CHAPTER:
                raise ConvertError("%s %d has %d verses" % (name, number, len(chapter)))
            if any(not verse for verse in chapter):
                raise ConvertError("%s %d has an empty verse" % (name, number))
        chapter_total += len(book["chapters"])
        verse_total += sum(len(c) for c in book["chapters"])
    if chapter_total != EXPECTED_CHAPTERS:
        raise ConvertError("%d chapters, expected %d" % (chapter_total, EXPECTED_CHAPTERS))
    if verse_total != EXPECTED_VERSES:
        raise ConvertError("%d verses, expected %d" % (verse_total, EXPECTED_VERSES))
    return chapter_total, verse_total


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default="/usr/lib/bible.data")
    parser.add_argument("--out", default=os.path.join(root, "data", "bible", "kjv.json"))
    args = parser.parse_args()
    try:
        with open(args.source, "rb") as f:
            raw = f.read()
        books = build_books(decode_bible_data(raw))
        chapters, verses = check_counts(books)
    except (OSError, ConvertError, struct.error, UnicodeDecodeError) as e:
        print("convert-kjv: %s" % e, file=sys.stderr)
        return 1
    text = json.dumps(books, ensure_ascii=False, separators=(",", ":"))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, args.out)
    print("convert-kjv: %d books, %d chapters, %d verses, %d bytes -> %s"
          % (len(books), chapters, verses, len(text.encode("utf-8")), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())

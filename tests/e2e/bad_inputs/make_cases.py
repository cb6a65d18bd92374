#!/usr/bin/env python3
"""Writes the known-bad input cases of this folder, one directory per case.

Each case directory holds:
  args          the command line after the program's name, one argument a line
  input         the list the program reads (plus any TAG files the case needs)
  expected      first line: the exit status; every further line is a text that
                must appear in standard output, or in standard error when the
                line begins with "err:" (UTF-8 here, compared as Shift-JIS;
                a backslash followed by n stands for a line end)
  expected.out  optional: the bytes of the file named "output" after the text
                comment block of the output kind (text outputs only)

Run it once from anywhere; it rewrites the case directories beside it. The
generated files are kept in the tree, so the tests never need Python.
"""

import os
import random
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def header(file_count, record_count, table=b""):
    h = le16(file_count) + le16(record_count) + b"VROOK_LIST\0\0" + table
    assert len(h) <= 2000
    return h + b"\0" * (2000 - len(h))


def entry(name):
    return name + b"\0" + le16(0) + le32(2000)


def record(file_number, text, location):
    return le16(file_number) + text[:83].ljust(83, b"\0") + le32(location)


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def case(name, args, input_bytes, status, lines=(), output=None, extra=None):
    d = os.path.join(HERE, name)
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    with open(os.path.join(d, "args"), "w", encoding="utf-8") as f:
        f.write("\n".join(args) + "\n")
    with open(os.path.join(d, "input"), "wb") as f:
        f.write(input_bytes)
    with open(os.path.join(d, "expected"), "w", encoding="utf-8") as f:
        f.write("\n".join([str(status)] + list(lines)) + "\n")
    if output is not None:
        with open(os.path.join(d, "expected.out"), "wb") as f:
            f.write(output)
    for file_name, content in (extra or {}).items():
        with open(os.path.join(d, file_name), "wb") as f:
            f.write(content)


TTT = ["TTT", "input", "output"]
ITT = ["ITT", "input", "output"]
TTI = ["TTI", "input", "output"]
TBT = ["TBT", "input", "output"]

READ_ERROR = "err:読み込みエラーが発生しました."
BAD_BATCH_LIST = "err:一括検索リストの書式に誤りがあります."
SUCCESS = "err:おまちどおさまでした."

# A batch search list as TBT writes it for one entry A.TXT<5>:x.
GOOD = header(1, 1, entry(b"A.TXT")) + record(1, b"x", 5)

# Headers cut short. One byte (0x01, no NUL) is no batch search list at all but
# a text TAG list of one line; from 14 bytes on the magic stands at offset 4 and
# the header cannot be read whole.
case("header_truncated_0_bytes", TTT, b"", 4, [READ_ERROR])
case("header_truncated_1_byte", TTT, GOOD[:1], 0, [SUCCESS], output=b"\x01\r\n")
case("header_truncated_14_bytes", TTT, GOOD[:14], 4, [READ_ERROR], output=b"")
case("header_truncated_15_bytes", TTT, GOOD[:15], 4, [READ_ERROR], output=b"")
case("header_truncated_1999_bytes", TTT, GOOD[:1999], 4, [READ_ERROR], output=b"")

# Counts and tables that cannot be trusted.
case("file_count_negative", TTT, header(-1, 1) + record(0, b"a", 1), 15, [BAD_BATCH_LIST], output=b"")
case("file_count_101", TTT, header(101, 1) + record(0, b"a", 1), 15, [BAD_BATCH_LIST], output=b"")
hundred = b"".join(entry(b"F%02d.TXT" % i) for i in range(100))
case("file_count_100", TTT,
     header(100, 2, hundred) + record(100, b"last", 1) + record(1, b"first", 2), 0, [SUCCESS],
     output=crlf(b"F99.TXT <0000001> :last", b"F00.TXT <0000002> :first"))

runaway = bytearray(header(1, 1))
runaway[16:2000] = b"N" * (2000 - 16)
case("table_name_without_nul", TTT, bytes(runaway) + record(1, b"a", 1), 15, [BAD_BATCH_LIST], output=b"")

# A name whose NUL stands at offset p needs bytes p + 1 to p + 6 for its time and
# first record offset: p = 1994 runs one byte past the header, p = 1993 fits.
def long_name_header(nul_at):
    h = bytearray(header(1, 1))
    h[16:nul_at] = b"N" * (nul_at - 16)
    h[nul_at] = 0
    return bytes(h)

case("table_name_trailer_past_header", TTT, long_name_header(1994) + record(1, b"a", 1), 15,
     [BAD_BATCH_LIST], output=b"")
case("table_name_trailer_fits", TTT, long_name_header(1993) + record(1, b"a", 1), 0,
     [SUCCESS, "00001 " + "N" * 50], output=crlf(b"N" * 1977 + b" <0000001> :a"))

one_file = header(1, 3, entry(b"A.TXT"))
case("file_number_above_file_count", TTT,
     one_file + record(1, b"a", 1) + record(2, b"b", 2) + record(1, b"c", 3), 15,
     [BAD_BATCH_LIST, "00001 A.TXT"], output=crlf(b"A.TXT <0000001> :a"))
case("file_number_negative", TTT,
     one_file + record(1, b"a", 1) + record(0xFFFF, b"b", 2) + record(1, b"c", 3), 15,
     [BAD_BATCH_LIST, "00001 A.TXT"], output=crlf(b"A.TXT <0000001> :a"))
case("record_count_more_than_present", TTT,
     header(1, 10, entry(b"A.TXT")) + record(1, b"a", 1) + record(0, b"b", 2), 4,
     [READ_ERROR, "00002 LIST_JUMP"], output=crlf(b"A.TXT <0000001> :a", b"LIST_JUMP <0000002> :b"))

# NUL bytes among the first 2000 bytes of a text list.
case("text_tag_list_with_nul", TTT, crlf(b"A.TXT(1):a") + b"B.TXT(2):b\0c\r\\n", 15, [BAD_BATCH_LIST])
case("text_index_with_nul", ITT, crlf(b"KEY = A.TXT (1)") + b"K2 = B\0.TXT\r\\n", 10,
     ["err:バイナリインデックスファイルを指定して下さい."])

# A binary index is read from offset 4104 on; its table is never looked at.
rng = random.Random(20260101)
garbage = bytes(rng.randrange(256) for _ in range(4102))
case("binary_index_garbage_table", ITT,
     b"\0\0" + garbage + b"\0KEY=A.TXT (0000001)\r\n\0K2=B.TXT <0000002>\r\n\0", 0,
     [SUCCESS, "00002 B.TXT"], output=crlf(b"A.TXT (0000001) :KEY ", b"B.TXT <0000002> :K2 "))
case("binary_index_shorter_than_table", ITT, b"\0\0KEY=A.TXT (1)\r\\n", 0, [SUCCESS], output=b"")

# Lines without a line end, and NUL bytes inside lines past the first 2000 bytes
# (where detection does not look): the text of such a line ends at the NUL.
filler = b";" * 1997 + b"\r\n"
case("index_nul_inside_line_and_no_line_end", ITT,
     filler + b"K1=A.TXT (1)\0junk\r\n" + b"K2=B.TXT (2)", 0, [SUCCESS, "00002 B.TXT"],
     output=crlf(b"A.TXT (0000001) :K1", b"B.TXT (0000002) :K2"))
case("tag_nul_inside_line_and_no_line_end", TTT,
     filler + b"A.TXT(1):a\0junk\r\n" + b"\0\0B.TXT(2):b", 0, [SUCCESS, "00002 B.TXT"],
     output=crlf(b"A.TXT (0000001) :a", b"B.TXT (0000002) :b"))

# Lines of 2500 bytes come in two pieces, 1999 bytes and the remaining 501; the
# second piece is parsed as a line of its own.
case("overlong_tag_line", TTT,
     b"A.TXT(1):" + b"x" * 2489 + b"\r\n" + b"B.TXT(3):z", 0,
     [SUCCESS, "00002 " + "x" * 50],
     output=crlf(b"A.TXT (0000001) :" + b"x" * 1990, b"x" * 499, b"B.TXT (0000003) :z"))
case("overlong_index_line", ITT,
     b"KEY=A.TXT (1) " + b"y" * 2484 + b"\r\n" + b"Z=B.TXT (3)\r\\n", 0,
     ["   ERORR:00002（コマンド不正）" + "y" * 45 + "\\n", SUCCESS],
     output=crlf(b"A.TXT (0000001) :KEY  " + b"y" * 1985, b"B.TXT (0000003) :Z "))

# Odd Shift-JIS in keys of a text index: a lead byte that is the last byte of
# the text is copied alone; a double-byte character never straddles the 20th
# byte of the key, and its trail byte is never upper-cased.
pad = lambda key: key + b" " * (20 - len(key))
case("sjis_lone_lead_byte_at_line_end", TTI,
     b"A.TXT(1):abc\x81\r\n" + b"A.TXT(2):de\x81", 0, [SUCCESS],
     output=crlf(pad(b"ABC\x81") + b" = A.TXT (0000001)", pad(b"DE\x81") + b" = A.TXT (0000002)"))
case("sjis_lead_byte_at_key_byte_20", TTI,
     crlf(b"A.TXT(1):abcdefghijklmnopqrs\x82\xa0tail", b"A.TXT(2):abcdefghijklmnopqr\x82\x61x"), 0,
     [SUCCESS],
     output=crlf(pad(b"ABCDEFGHIJKLMNOPQRS") + b" = A.TXT (0000001) :\x82\xa0tail",
                 b"ABCDEFGHIJKLMNOPQR\x82\x61 = A.TXT (0000002) :x"))

# Per-line reports: the line is skipped and the run goes on.
case("tag_unclosed_bracket", TTT, crlf(b"A.TXT(12:comment", b"  B.TXT<5:x", b"C.TXT(3):ok"), 0,
     ["   ERORR:00001（行番号不正）A.TXT\\n", "   ERORR:00002（行番号不正）  B.TXT\\n", SUCCESS],
     output=crlf(b"C.TXT (0000003) :ok"))
case("index_line_without_equals", ITT, crlf(b"KEY comment", b"KEY2", b"K3 = A.TXT (1)"), 0,
     ["   ERORR:00001（コマンド不正）KEY\\n", "   ERORR:00002（コマンド不正）KEY2\\n", SUCCESS],
     output=crlf(b"A.TXT (0000001) :K3 "))
case("tag_number_above_32_bits", TTT,
     crlf(b"A.TXT(4294967296):x", b"B.TXT 4294967296", b"C.TXT(4294967295):y"), 0,
     ["   ERORR:00001（行番号不正）A.TXT\\n", "   ERORR:00002（行番号不正）B.TXT\\n", SUCCESS],
     output=crlf(b"C.TXT (4294967295) :y"))
case("index_number_above_32_bits", ITT, crlf(b"K=A.TXT <4294967296>", b"L=A.TXT <4294967295>"), 0,
     ["   ERORR:00001（行番号不正）K\\n", SUCCESS], output=crlf(b"A.TXT <4294967295> :L "))

# Limits of the TAG file table of a batch search list written by TBT.
case("tbt_tag_file_name_81_bytes", TBT, crlf(b"n" * 80 + b":x", b"n" * 81 + b":y"), 16,
     ["00001 " + "N" * 50, "err:TAGﾌｧｲﾙ名<< " + "N" * 81 + " >>が無効です."])
case("tbt_100_tag_files", TBT, crlf(*[b"F%03d.TXT:x" % i for i in range(1, 101)]), 11,
     ["00099 F099.TXT", "err:ＴＡＧファイルが多すぎます."])

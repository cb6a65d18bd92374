// Text TAG list and index lines parsed where they lie in the input's buffer,
// beside the same lines read into the line buffer and parsed there: both must
// give the same entries, the same refusals and the same places, whatever the
// lines hold and wherever they fall in the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/text_line.h"
#include "parse/index_list_reader.h"
#include "parse/list_reader.h"
#include "parse/tag_list_reader.h"
#include "parse/text_lines.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/scratch_dir.h"

namespace qev {
namespace {

using qevtest::hex;

// What a reader gave for one line: the result, where it stands, the entry.
struct Seen {
    EntryStatus status;
    ExitCode code;
    Refusal refusal;
    std::uint32_t line;
    std::uint64_t offset;
    bool ended;
    std::string tagFile;
    std::string keyText;
    bool hasLocation;
    std::uint32_t location;
    std::uint16_t kind;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "status " << static_cast<int>(s.status) << " code " << s.code << " refusal "
               << static_cast<int>(s.refusal) << " line " << s.line
               << " offset " << s.offset << " ended " << s.ended << " name " << hex(s.tagFile) << " text "
               << hex(s.keyText) << " location " << s.hasLocation << "/" << s.location << "/" << s.kind;
}

Seen seen(const ListReader& reader, EntryRead read, const Entry& entry) {
    Seen s{read.status, read.code, read.refusal, reader.currentLine, reader.lineOffset, reader.lineEnded, "", "", false, 0, 0};
    if (read.status == EntryStatus::Entry) {
        s.tagFile = entry.tagFile;
        s.keyText = entry.keyText;
        s.hasLocation = entry.locationText[0] != '\0';
        s.location = entry.location;
        s.kind = entry.locationKind;
    }
    return s;
}

// The lines as the line buffer gives them, one by one.
EntryRead nextLineInLineBuffer(ListReader& reader, Entry& entry) {
    for (;;) {
        EntryRead read = readTextLine(reader);
        if (read.status != EntryStatus::Entry) return read;
        read = reader.kind == IndexList ? parseIndexLine(reader, entry) : parseTagLine(reader, entry);
        if (read.status != EntryStatus::Skipped) return read;
    }
}

struct Reading {
    std::vector<Seen> items;
    std::size_t inPlace = 0;  // entries parsed in place
};

Reading readList(const std::string& path, ListKind kind, bool inPlace) {
    Reading reading;
    auto reader = std::make_unique<ListReader>();
    if (!openListReader(*reader, path.c_str())) {
        ADD_FAILURE() << "cannot open " << path;
        return reading;
    }
    reader->kind = kind;
    for (;;) {
        Entry entry;
        const EntryRead read = inPlace ? nextEntry(*reader, entry) : nextLineInLineBuffer(*reader, entry);
        reading.items.push_back(seen(*reader, read, entry));
        // A line parsed in place leaves the line buffer alone.
        const auto at = reinterpret_cast<std::uintptr_t>(entry.tagFile);
        const auto buffer = reinterpret_cast<std::uintptr_t>(reader->lineBuffer);
        if (inPlace && read.status == EntryStatus::Entry && (at < buffer || at >= buffer + sizeof reader->lineBuffer))
            ++reading.inPlace;
        if (inPlace && read.status == EntryStatus::Entry && entry.nameLengthKnown) {
            EXPECT_EQ(entry.tagFileLength, std::strlen(entry.tagFile)) << hex(entry.tagFile);
        }
        if (inPlace && read.status == EntryStatus::Entry && entry.lengthsKnown) {
            EXPECT_TRUE(entry.nameLengthKnown);
            EXPECT_EQ(entry.keyTextLength, std::strlen(entry.keyText)) << hex(entry.keyText);
        }
        if (read.status == EntryStatus::End || read.status == EntryStatus::Failed) break;
    }
    closeListReader(*reader);
    return reading;
}

std::string sized(const std::string& head, std::size_t size) {
    // A line of exactly `size` bytes, CR LF included: `head` and x's.
    return head + std::string(size - head.size() - 2, 'x') + "\r\n";
}

// Lines of every kind that the line reader and the parsers tell apart, as
// TAG list lines and as index lines.
std::string awkwardLines() {
    const std::string lines[] = {
        "KEY = A.TXT (1)\r\n",
        "KEY                  = DOC020.TXT (0004944) :rest of it\r\n",
        "KEY=A.TXT(2)more\r\n",
        "KEY\t=\tA.TXT\t<3>\t:\tx\r\n",
        "KEY = A.TXT(4)::two\r\n",
        "KEY = A.TXT(5) rest\r\n",
        "KEY = A.TXT(6)\r\n",
        " KEY = A:B(7)\r\n",
        "KEY = A.TXT:no location\r\n",
        "KEY = A.TXT\r\n",
        "KEY = A.TXT 8\r\n",
        ">KEY = A.TXT (9)\r\n",
        "$KEY = A.TXT (9)\r\n",
        "KEY A.TXT (10)\r\n",
        "KEY =\r\n",
        "KEY = \r\n",
        "KEY\r\n",
        "= A.TXT (11)\r\n",
        "KEY = A.TXT (12x)\r\n",
        "KEY = A.TXT (4294967296)\r\n",
        "KEY = A.TXT (1\r\n",
        "\x8c\x9f\x8d\xf5 = \x83\x65.TXT (13) :\x93\xfa\r\n",
        std::string("KEY = A.TXT (14) :a\0b\r\n", 24),
        "KEY = A.TXT (15) :x\ry\r\n",
        "KEY = A.TXT (16)\n",
        "A.TXT(1):a\r\n",
        "FILE.TXT (12) : comment\r\n",
        "FILE.TXT\t<1234>\t:\tx\r\n",
        " \tLEAD.TXT(5):x\r\n",
        "A:FILE.TXT(3)\r\n",
        "A:B:Z\r\n",
        "NAME.TXT:comment only\r\n",
        "NAME.TXT\r\n",
        "NAME.TXT 12 bare\r\n",
        "(7)no name\r\n",
        "\bBACK.TXT(8):b\r\n",
        "E.TXT()\r\n",
        "D.TXT(123456789)\r\n",
        "D.TXT(1234567890)\r\n",
        "D.TXT<4294967295>\r\n",
        "D.TXT(4294967296)\r\n",
        "D.TXT(12>\r\n",
        "D.TXT(1x)\r\n",
        "D.TXT(12)(13)\r\n",
        "D.TXT(12)::two colons\r\n",
        "A.VERY.LONG.NAME.OF.A.TAG.FILE.IN.A.FOLDER.TXT(42):long name\r\n",
        "\x83\x65\x83\x58\x83\x67.TXT(9):\x93\xfa\x96\x7b\x8c\xea\r\n",
        "; a comment\r\n",
        "\r\n",
        "   \r\n",
        // NUL bytes: at a line start, in a name, in a comment.
        std::string("\0\0N.TXT(2):after nul\r\n", 22),
        std::string("N\0M.TXT(3)\r\n", 12),
        std::string("N.TXT(4):a\0b\r\n", 14),
        // Ctrl-Z inside a line; at a line start it ends the list (below).
        "Z.TXT(5):\x1a\r\n",
        // Lone CR and LF alone.
        "C.TXT(6):x\ry\r\n",
        "C.TXT\r(6)\r\n",
        "C.TXT(7)\r\r\n",
        "L.TXT(7):lf\n",
        "L.TXT(8)\n",
        "\n",
        // Long lines: a whole line of 1999 bytes, and those the line reader cuts into pieces.
        sized("S.TXT(1):", 1998),
        sized("S.TXT(2):", 1999),
        sized("S.TXT(3):", 2000),
        sized("S.TXT(4):", 2001),
        sized("S.TXT(5):", 3999),
        "S.TXT(6):" + std::string(1988, 'x') + "\n",
        "S.TXT(7):" + std::string(1989, 'x') + "\n",
    };
    std::string all;
    for (const std::string& line : lines) all += line;
    return all;
}

TEST(LinesInPlace, AgreeWithTheLineBufferOnEveryKindOfLine) {
    qevtest::ScratchDir dir;
    qevtest::ConsoleCapture console;
    const std::string lines = awkwardLines();
    // The lines wherever they fall against the end of the 64 KiB read
    // buffer: after a filler of whole lines of `before` bytes in all.
    const std::size_t shifts[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 1000, 1998, 1999, 2000, 2001};
    std::size_t inPlace = 0;
    for (std::size_t offset = 0; offset < lines.size() + 2100; offset += 97) {
        const std::size_t before = kStreamBufferSize - offset % (lines.size() + 2100);
        std::string list;
        while (list.size() + 100 < before) list += "F.TXT(1):filler\r\n";
        list += sized("F.TXT(2):", before - list.size());
        list += lines;
        for (std::size_t shift : shifts) list += sized("G.TXT(3):", 20 + shift % 60) + lines.substr(shift % 50);
        list += "L.TXT(9):last line";
        dir.write("list.tgl", list);
        for (ListKind kind : {TagList, IndexList}) {
            const Reading general = readList(dir.file("list.tgl"), kind, false);
            const Reading fast = readList(dir.file("list.tgl"), kind, true);
            ASSERT_EQ(fast.items.size(), general.items.size()) << "filler " << before;
            for (std::size_t i = 0; i < fast.items.size(); ++i)
                ASSERT_EQ(fast.items[i], general.items[i]) << "kind " << kind << ", filler " << before << ", item " << i;
            inPlace += fast.inPlace;
        }
    }
    EXPECT_GT(inPlace, 0u) << "no line was parsed in place";

    // A Ctrl-Z at a line start ends the list either way.
    dir.write("list.tgl", "A.TXT(1):a\r\n\x1a" "B.TXT(2):b\r\nC.TXT(3):c\r\n");
    for (ListKind kind : {TagList, IndexList}) {
        const Reading general = readList(dir.file("list.tgl"), kind, false);
        const Reading fast = readList(dir.file("list.tgl"), kind, true);
        EXPECT_EQ(fast.items, general.items);
        EXPECT_EQ(fast.items.size(), 2u);
    }
}

void expectSameEntry(const Entry& entry, const Entry& expected) {
    EXPECT_EQ(std::string(entry.tagFile), expected.tagFile);
    EXPECT_EQ(std::string(entry.keyText), expected.keyText);
    EXPECT_EQ(entry.locationText[0] != '\0', expected.locationText[0] != '\0');
    EXPECT_EQ(entry.location, expected.location);
    EXPECT_EQ(entry.locationKind, expected.locationKind);
}

TEST(TagLineInPlace, GivesTheLineParsersEntryOrLeavesTheLineAlone) {
    // Each line ends in CR LF and holds no other CR, LF or NUL, as the
    // in-place parser takes lines.
    const std::string lines[] = {
        "A.TXT(1):a\r\n", "FILE.TXT (12) : comment\r\n", "F.TXT<0000012> :x\r\n", "A:B(1)\r\n", "A:B:Z\r\n",
        "X\r\n", ":\r\n", "(\r\n", "(5\r\n", "(5)\r\n", "<5>\r\n", "N <5> \r\n", "N  (5)\t:\t\r\n",
        "N (5) x\r\n", "N (x)\r\n", "N 5\r\n", "N\t(999999999)\r\n", "N\t(0999999999)\r\n", ";(5)\r\n",
        "  ;(5)\r\n", "SIXTEEN.BYTES.TX(1)\r\n", "SEVENTEEN.BYTES.T(1)\r\n", "FIFTEEN.BYTES.T(1)\r\n",
        "A:LONG.NAME.WITH.A.DRIVE.AND.MORE.THAN.THIRTY.TWO.BYTES(77):y\r\n", "N(1)::\r\n", "N(1): :\r\n",
        // Locations with room after them, of every count of digits.
        "N():comment\r\n", "N(7):comment\r\n", "N(0000012):comment\r\n", "N(1234567):comment\r\n",
        "N(12345678):comment\r\n", "N(123456789):comment\r\n", "N(4294967295):comment\r\n",
        "N(4294967296):comment\r\n", "N<90817263>:comment\r\n", "N(12/34):comment\r\n", "N(12:34):comment\r\n",
        "N(12\x82\xa0):comment\r\n", "N(12 ):comment\r\n",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(hex(text));
        std::vector<char> general(text.begin(), text.end());
        general.push_back('\0');
        std::vector<char> inPlace(text.begin(), text.end());
        Entry expected;
        const EntryRead result = parseTagText(general.data(), expected);
        Entry entry;
        if (!parseTagTextInPlace(inPlace.data(), inPlace.size(), entry)) {
            EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), text) << "the line is left as it was";
            EXPECT_FALSE(entry.lengthsKnown);
            continue;
        }
        ASSERT_EQ(result.status, EntryStatus::Entry);
        expectSameEntry(entry, expected);
        EXPECT_TRUE(entry.lengthsKnown);
        EXPECT_EQ(entry.tagFileLength, std::strlen(entry.tagFile));
        EXPECT_EQ(entry.keyTextLength, std::strlen(entry.keyText));
    }
}

TEST(IndexLineInPlace, GivesTheLineParsersEntryOrLeavesTheLineAlone) {
    const std::string lines[] = {
        "KEY = A.TXT (1)\r\n", "KEY = A.TXT (1) :rest\r\n", "KEY=A.TXT(1)rest\r\n", "KEY = A.TXT(1):\r\n",
        "KEY = A.TXT(1) \t:x\r\n", "KEY\t=\tA.TXT\t<0000012>\r\n", "KEY  =  A:B(3)\r\n", "KEY = A:B:C(3)\r\n",
        "  KEY = N(12345678):comment\r\n", "KEY = N(123456789):comment\r\n", "KEY = N(1234567890)\r\n",
        "KEY = N()\r\n", "KEY = N(1>\r\n", "KEY = N 5\r\n", "KEY = N\r\n", "KEY = N:x\r\n", "KEY =\r\n",
        "KEY = \r\n", "KEY\r\n", "KEY X = N(1)\r\n", ">KEY = N(1)\r\n", "$KEY = N(1)\r\n", "; = N(1)\r\n",
        "=N(1)\r\n", "A.LONG.KEY.OF.MORE.THAN.SIXTEEN.BYTES = A.LONG.NAME.OF.MORE.THAN.SIXTEEN(1):r\r\n",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(hex(text));
        std::vector<char> general(text.begin(), text.end());
        general.push_back('\0');
        std::vector<char> inPlace(text.begin(), text.end());
        char expectedText[kIndexTextSize] = {};
        char madeText[kIndexTextSize] = {};
        Entry expected;
        const EntryRead result = parseIndexText(general.data(), expectedText, expected);
        Entry entry;
        if (!parseIndexTextInPlace(inPlace.data(), inPlace.size(), madeText, entry)) {
            EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), text) << "the line is left as it was";
            EXPECT_EQ(madeText[0], '\0');
            continue;
        }
        ASSERT_EQ(result.status, EntryStatus::Entry);
        expectSameEntry(entry, expected);
        EXPECT_TRUE(entry.nameLengthKnown);
        EXPECT_FALSE(entry.lengthsKnown);
        EXPECT_EQ(entry.tagFileLength, std::strlen(entry.tagFile));
    }
}

}  // namespace
}  // namespace qev

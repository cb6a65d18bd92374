// A list read entry by entry through nextEntry, as a caller other than the
// run reads it: where each entry stands, refused lines collected without a
// word on the console, and a pipe that is read once, its detection bytes
// included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/text_line.h"
#include "parse/list_reader.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/scratch_dir.h"

namespace qev {
namespace {

using qevtest::hex;

// One result of nextEntry as a test sees it.
struct Item {
    EntryStatus status;
    ExitCode code;
    std::uint32_t line;
    std::uint64_t offset;
    std::string text;  // the entry's text TAG line, without its CR LF
    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << "{status " << static_cast<int>(item.status) << ", code " << item.code << ", line " << item.line
               << ", offset " << item.offset << ", " << hex(item.text) << "}";
}

// Every result of a reader started on `kind`, up to and including its end.
std::vector<Item> readAll(ListReader& reader, ListKind kind) {
    std::vector<Item> items;
    EXPECT_EQ(startListReader(reader, kind), kSuccess);
    for (int guard = 0; guard < 10000; ++guard) {
        Entry entry;
        EntryRead read = nextEntry(reader, entry);
        Item item{read.status, read.code, reader.currentLine, reader.lineOffset, ""};
        if (read.status == EntryStatus::Entry) {
            formatTextTagLine(entry, item.text);
            item.text.resize(item.text.size() - 2);
        }
        items.push_back(item);
        if (read.status == EntryStatus::End || read.status == EntryStatus::Failed) break;
    }
    return items;
}

constexpr EntryStatus kEntry = EntryStatus::Entry;
constexpr EntryStatus kRefused = EntryStatus::Refused;
constexpr EntryStatus kEnd = EntryStatus::End;

TEST(ListReader, TextTagListEntriesAndRefusalsWhereTheyStand) {
    qevtest::ScratchDir dir;
    dir.write("list.tgl", "; comment\r\nA.TXT(1):a\r\nA.TXT(x)\r\n\r\nB.TXT<7>b\nC.TXT");
    auto reader = std::make_unique<ListReader>();
    qevtest::ConsoleCapture console;
    ASSERT_TRUE(openListReader(*reader, dir.file("list.tgl").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 2, 11, "A.TXT (0000001) :a"},
        {kRefused, kInvalidLineNumber, 3, 23, ""},
        {kEntry, 0, 5, 35, "B.TXT <0000007> :b"},
        {kEntry, 0, 6, 45, "C.TXT"},
        {kEnd, 0, 7, 45, ""},
    };
    EXPECT_EQ(readAll(*reader, TagList), expected);
    EXPECT_FALSE(reader->lineEnded) << "the last line has no line end";
    EXPECT_EQ(console.out(), "") << "a refusal is the caller's to tell";
    closeListReader(*reader);
}

TEST(ListReader, BrokenLinesOfAUtf8ListAreRefusedWhereTheyStand) {
    // A byte that is no UTF-8, and a character (U+00E9) that Shift-JIS lacks.
    qevtest::ScratchDir dir;
    dir.write("list.tgl", "A.TXT(1):a\n\xFF.TXT(2)\nB.TXT(3):caf\xC3\xA9\nC.TXT(4):c\n");
    auto reader = std::make_unique<ListReader>();
    reader->lines.utf8 = true;
    qevtest::ConsoleCapture console;
    ASSERT_TRUE(openListReader(*reader, dir.file("list.tgl").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 1, 0, "A.TXT (0000001) :a"},
        {kRefused, kBrokenLine, 2, 11, ""},
        {kRefused, kBrokenLine, 3, 20, ""},
        {kEntry, 0, 4, 35, "C.TXT (0000004) :c"},
        {kEnd, 0, 5, 35, ""},
    };
    EXPECT_EQ(readAll(*reader, TagList), expected);
    EXPECT_EQ(console.out() + console.err(), "") << "a refusal is the caller's to tell";
    closeListReader(*reader);
}

TEST(ListReader, BinaryIndexLinesStandAtTheirOffsets) {
    std::string table(4104, '\0');
    table[4] = 0x09;  // slot 1 holds 4105, the first group
    table[5] = 0x10;
    const std::string lines = std::string(1, '\0') + "A=X.TXT (0000001)\r\n" + std::string(1, '\0') +
                              "AB=Y.TXT <0000002>\r\n" + std::string(1, '\0');
    qevtest::ScratchDir dir;
    dir.write("list.bdx", table + lines);
    auto reader = std::make_unique<ListReader>();
    ASSERT_TRUE(openListReader(*reader, dir.file("list.bdx").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 1, 4105, "X.TXT (0000001) :A "},
        {kEntry, 0, 2, 4125, "Y.TXT <0000002> :AB "},
        {kEnd, 0, 3, 4125, ""},
    };
    EXPECT_EQ(readAll(*reader, IndexList), expected);
    EXPECT_TRUE(reader->binary);
    EXPECT_EQ(reader->indexTableSize, 4104u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader->indexTable), 4104), table);
    closeListReader(*reader);
}

TEST(ListReader, AFailureStays) {
    // A binary TAG list header that announces a record the file does not hold.
    std::string header = std::string("\0\0\1\0VROOK_LIST\0", 15);
    header.resize(2000, '\0');
    qevtest::ScratchDir dir;
    dir.write("short.kgl", header + std::string(88, 'x'));
    auto reader = std::make_unique<ListReader>();
    ASSERT_TRUE(openListReader(*reader, dir.file("short.kgl").c_str()));
    ASSERT_EQ(startListReader(*reader, TagList), kSuccess);
    Entry entry;
    const EntryRead failed{.status = EntryStatus::Failed, .code = kReadError};
    EXPECT_EQ(nextEntry(*reader, entry), failed);
    EXPECT_EQ(nextEntry(*reader, entry), failed);
    closeListReader(*reader);
}

TEST(ListReader, APipeIsReadOnceWithItsDetectionBytes) {
    // A text index of more than one buffer, handed over in small pieces.
    std::string list;
    for (int i = 0; i < 5000; ++i) list += "K" + std::to_string(i) + " = F.TXT (" + std::to_string(i) + ")\r\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < list.size(); at += 37)
            if (::write(ends[1], list.data() + at, std::min<std::size_t>(37, list.size() - at)) < 0) break;
        ::close(ends[1]);
    });
    auto reader = std::make_unique<ListReader>();
    attachListReader(*reader, ends[0]);
    ASSERT_EQ(readListHead(*reader), kSuccess);
    EXPECT_EQ(reader->headSize, 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader->head), 2000), list.substr(0, 2000));
    const std::vector<Item> items = readAll(*reader, IndexList);
    writer.join();
    ASSERT_EQ(items.size(), 5001u);
    EXPECT_EQ(items.front(), (Item{kEntry, 0, 1, 0, "F.TXT (0000000) :K0 "}));
    EXPECT_EQ(items[4999].text, "F.TXT (0004999) :K4999 ");
    EXPECT_EQ(items.back().status, kEnd);
    closeListReader(*reader);
}

}  // namespace
}  // namespace qev

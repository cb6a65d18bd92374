// The entry writer: text TAG lines, text index lines, TAG records with their
// TagFileTable, and work records, each read back from the file written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/list_form.h"
#include "formats/work_record.h"
#include "output/entry_writer.h"
#include "support/writer_fixture.h"

namespace qev {
namespace {

using qevtest::hex;
using qevtest::readLe16;
using qevtest::readLe32;

// An entry whose strings live in the case itself, writable as the writer needs.
struct EntryText {
    std::string tagFile;
    // An empty string here means the entry has no location. The number written comes from
    // `location`, so the text " " with location 0 still gives <0000000>.
    std::string locationText;
    // 0 is a line number, written in parentheses; 1 is a pointer, written in angle brackets.
    std::uint16_t locationKind = 0;
    std::uint32_t location = 0;
    // The comment of a TAG line; in index output the key is taken from its front and the remainder
    // becomes the comment.
    std::string keyText;
};

// The entry only borrows the strings, so `text` must outlive every use of the entry. The writer
// changes the bytes in place, cutting CRs and upper-casing names, so a text that has been written
// may no longer read as it was set up.
void pointEntryAt(Entry& entry, EntryText& text) {
    entry.tagFile = text.tagFile.data();
    entry.locationText = text.locationText.data();
    entry.locationKind = text.locationKind;
    entry.location = text.location;
    entry.keyText = text.keyText.data();
}

// A writer test: a scratch directory, a silent console, the writer's records
// with the output (and the work file) open.
class WriterTest : public ::testing::Test {
protected:
    // Both files are opened whatever the flags say, because closeAndRead closes both. A failed
    // ASSERT leaves only this function, not the test that called it.
    void open(std::uint16_t modeFlags) {
        state->writer.modeFlags = modeFlags;
        ASSERT_TRUE(openOutput(state->writer.output, "out", platform::OpenMode::WriteNew));
        ASSERT_TRUE(openOutput(state->writer.workFile, "work", platform::OpenMode::WriteNew));
    }
    ExitCode write(EntryText& text) {
        pointEntryAt(state->entry, text);
        return writeEntry(state->writer, state->entry);
    }
    // The files are closed before reading so that everything written has reached them. Both are
    // closed whichever one is read, so call this once for each open.
    std::string closeAndRead(const char* name = "out") {
        EXPECT_EQ(closeOutput(state->writer.output), kSuccess);
        EXPECT_EQ(closeOutput(state->writer.workFile), kSuccess);
        return qevtest::readFile(name);
    }

    // Declared first, so the directory is made before the writer records and removed after they
    // are gone.
    qevtest::ScratchDir scratch{true};
    qevtest::ConsoleCapture console;
    std::unique_ptr<qevtest::WriterRecords> state = qevtest::makeWriter();
};

struct LineCase {
    const char* name;
    EntryText entry;
    std::string line;
    // False for index lines with an empty key: they are written with ";" in the key column but do
    // not raise the entry count.
    bool counted = true;
};

// The cases are taken by value because the writer needs strings it may change. Each case gets its
// own directory, console and writer, so nothing carries over from one to the next.
void checkLines(std::uint16_t modeFlags, std::vector<LineCase> cases) {
    for (LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        qevtest::ScratchDir scratch(true);
        qevtest::ConsoleCapture console;
        auto state = qevtest::makeWriter();
        state->writer.modeFlags = modeFlags;
        // Starting at 10 rather than 0 shows that the writer adds to the count: 11 after a counted
        // line, still 10 after one that is not.
        state->writer.entryCount = 10;
        ASSERT_TRUE(openOutput(state->writer.output, "out", platform::OpenMode::WriteNew));
        pointEntryAt(state->entry, c.entry);
        EXPECT_EQ(writeEntry(state->writer, state->entry), kSuccess);
        ASSERT_EQ(closeOutput(state->writer.output), kSuccess);
        std::string written = qevtest::readFile("out");
        EXPECT_EQ(written, c.line) << "got      " << hex(written) << "\nexpected " << hex(c.line);
        EXPECT_EQ(state->writer.entryCount, c.counted ? 11u : 10u);
    }
}

// Locations are padded to seven digits and grow beyond that: 12 gives 0000012, 12345678 stays as
// it is. Name and comment each end at their first CR, so "text\r\nmore" leaves "text". The colon
// appears only when there is a comment.
TEST(EntryWriter, TextTagLines) {
    checkLines(0, {
        {"line number and comment", {"DOC.TXT", "12", 0, 12, "hello world"}, "DOC.TXT (0000012) :hello world\r\n"},
        {"pointer of 8 digits, no comment", {"DOC.TXT", "1", 1, 12345678, ""}, "DOC.TXT <12345678>\r\n"},
        {"largest pointer", {"F", "1", 1, 4294967295u, "c"}, "F <4294967295> :c\r\n"},
        {"location 0", {"F", " ", 1, 0, ""}, "F <0000000>\r\n"},
        {"no location, comment", {"DOC.TXT", "", 0, 99, "note"}, "DOC.TXT :note\r\n"},
        {"no location, no comment", {"DOC.TXT", "", 1, 99, ""}, "DOC.TXT\r\n"},
        {"CRs cut", {"DOC.TXT\r\n", "3", 0, 3, "text\r\nmore"}, "DOC.TXT (0000003) :text\r\n"},
        {"comment kept as it is", {"doc.txt", "3", 0, 3, "  Mixed \t"}, "doc.txt (0000003) :  Mixed \t\r\n"},
        {"empty name", {"", "", 0, 0, "x"}, " :x\r\n"},
    });
}

// The key skips leading blanks, ends at a blank, a tab or 20 bytes, and is padded to 20. What
// ended it stays with the rest, hence " : world" for "hello world". A double-byte character is
// never split: with its lead byte at byte 20 the key stops at 19 bytes and one blank fills the
// column.
TEST(EntryWriter, TextIndexLines) {
    const std::string pad15(15, ' ');
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string nineteen = "ABCDEFGHIJKLMNOPQRS";
    checkLines(kOutputIndex, {
        {"key and rest", {"DOC.TXT", "12", 0, 12, "hello world"}, "HELLO" + pad15 + " = DOC.TXT (0000012) : world\r\n"},
        {"key of 20 bytes", {"DOC.TXT", "12", 0, 12, twenty}, twenty + " = DOC.TXT (0000012)\r\n"},
        {"key longer than 20 bytes", {"F", "", 0, 0, twenty + "UV more"}, twenty + " = F :UV more\r\n"},
        {"lead byte at byte 20", {"F", "", 0, 0, nineteen + "\x82\xA0 x"}, nineteen + "  = F :\x82\xA0 x\r\n"},
        {"double-byte character ending at byte 20", {"F", "", 0, 0, "ABCDEFGHIJKLMNOPQR\x82\xA0Z"},
         "ABCDEFGHIJKLMNOPQR\x82\xA0 = F :Z\r\n"},
        {"lower case upper-cased", {"F", "1", 1, 5, "abc"}, "ABC" + std::string(17, ' ') + " = F <0000005>\r\n"},
        {"trail bytes in a to z unchanged", {"F", "", 0, 0, "a\x83\x61\x83\x7A" "b"},
         "A\x83\x61\x83\x7A" "B" + std::string(14, ' ') + " = F\r\n"},
        {"lead byte as the last byte", {"F", "", 0, 0, "ab\x82"}, "AB\x82" + std::string(17, ' ') + " = F\r\n"},
        {"leading blanks skipped, tab ends the key", {"F", "", 0, 0, " \t key\tz"},
         "KEY" + std::string(17, ' ') + " = F :\tz\r\n"},
        {"CRs cut", {"F\r\n", "", 0, 0, "key\r\n"}, "KEY" + std::string(17, ' ') + " = F\r\n"},
        {"rest keeps its case", {"F", "", 0, 0, "key Some Words"}, "KEY" + std::string(17, ' ') + " = F : Some Words\r\n"},
        {"empty key", {"DOC.TXT", "12", 0, 12, ""}, ";" + std::string(19, ' ') + " = DOC.TXT (0000012)\r\n", false},
        {"blanks only", {"DOC.TXT", "", 0, 0, "  \t "}, ";" + std::string(19, ' ') + " = DOC.TXT\r\n", false},
        {"empty key, rest after a blank", {"DOC.TXT", "", 0, 0, "\r\n"}, ";" + std::string(19, ' ') + " = DOC.TXT\r\n",
         false},
    });
}

// The TagFileTable entry at `at` in the header: name, fileTime, firstRecordOffset.
struct TableEntry {
    std::string name;
    std::uint16_t fileTime;
    std::uint32_t firstRecordOffset;
};

// The name ends at its zero byte, followed by two bytes of time and four of offset, so an entry
// takes the name's length plus 7. DOC.TXT at 16 puts the next entry at 16 + 14 = 30.
TableEntry tableEntryAt(const std::string& file, std::size_t at) {
    std::string name = file.c_str() + at;
    return {name, readLe16(file, at + name.size() + 1), readLe32(file, at + name.size() + 3)};
}

class BinaryTagWriter : public WriterTest {
protected:
    // With 2000 bytes written first, record k, counted from 0, begins at 2000 + 89 * k, which is
    // what the offsets in the table refer to.
    void SetUp() override {
        open(kOutputBinary);
        // The run driver's placeholder header comes first.
        ASSERT_EQ(writeOutput(state->writer.output, std::string(2000, '\0').data(), 2000), kSuccess);
    }
    // The file with the finished header in front, as the run driver leaves it.
    std::string finishedFile() {
        // The writer builds the header in memory, while the file still holds the zeros from SetUp.
        // The size check matters: on a shorter file, replace would lengthen it to 2000 bytes and
        // hide the missing ones.
        std::string file = closeAndRead();
        if (file.size() >= 2000) file.replace(0, 2000, reinterpret_cast<const char*>(state->writer.outputHeader), 2000);
        return file;
    }
    // Both counts are read from the header in memory, so a test can check them while the output is
    // still open.
    std::uint16_t fileCount() const { return readLe16(header(), 0); }
    std::uint16_t recordCount() const { return readLe16(header(), 2); }
    std::string header() const { return std::string(reinterpret_cast<const char*>(state->writer.outputHeader), 2000); }
};

// Three entries but two files: the second entry reuses file 1 and keeps that file's first offset.
// Texts of 83 bytes or more fill the field with no zero byte after them.
TEST_F(BinaryTagWriter, NamesMatchedWithoutRegardToCase) {
    std::vector<EntryText> entries = {
        {"doc.txt", "1", 1, 100, "first"},
        {"DOC.TXT", "7", 0, 7, std::string(83, 'L') + "tail"},  // a line number is stored as 0
        {"memo.txt", "", 1, 55, std::string(82, 'K')},            // no location: 0
    };
    for (EntryText& e : entries) ASSERT_EQ(write(e), kSuccess);
    EXPECT_EQ(std::string(state->entry.tagFile), "MEMO.TXT");  // upper-cased in place
    EXPECT_EQ(state->writer.entryCount, 3u);

    std::string file = finishedFile();
    ASSERT_EQ(file.size(), 2000u + 3 * 89);
    EXPECT_EQ(fileCount(), 2);
    EXPECT_EQ(recordCount(), 3);
    TableEntry first = tableEntryAt(file, 16);
    TableEntry second = tableEntryAt(file, 16 + 7 + 1 + 6);
    EXPECT_EQ(first.name, "DOC.TXT");
    EXPECT_EQ(first.fileTime, 0);  // no such file
    EXPECT_EQ(first.firstRecordOffset, 2000u);
    EXPECT_EQ(second.name, "MEMO.TXT");
    // MEMO.TXT first appears in the third record: 2000 + 2 * 89 = 2178.
    EXPECT_EQ(second.firstRecordOffset, 2178u);

    const struct {
        std::uint16_t fileNumber;
        std::string text;
        std::uint32_t location;
    } records[] = {
        {1, "first" + std::string(78, '\0'), 100},
        {1, std::string(83, 'L'), 0},
        {2, std::string(82, 'K') + '\0', 0},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        // A record is 89 bytes: file number in 2, text in 83 padded with zeros, location in 4.
        std::string record = file.substr(2000 + 89 * i, 89);
        EXPECT_EQ(readLe16(record, 0), records[i].fileNumber);
        EXPECT_EQ(record.substr(2, 83), records[i].text) << hex(record.substr(2, 83));
        EXPECT_EQ(readLe32(record, 85), records[i].location);
    }
}

TEST_F(BinaryTagWriter, TrailBytesAreFoldedWhenNamesAreMatched) {
    // 0x83 0x61 and 0x83 0x41 are two different characters, but names are
    // matched with every byte from A to Z taken as a to z.
    std::vector<EntryText> entries = {
        {"\x83\x61.TXT", "1", 1, 1, ""},
        {"\x83\x41.txt", "1", 1, 2, ""},
        {"\x83\x62.TXT", "1", 1, 3, ""},
    };
    for (EntryText& e : entries) ASSERT_EQ(write(e), kSuccess);
    std::string file = finishedFile();
    ASSERT_EQ(file.size(), 2000u + 3 * 89);
    EXPECT_EQ(fileCount(), 2);
    // The table keeps the first spelling. Its trail byte 0x61 is not upper-cased, although
    // matching treats it as equal to 0x41.
    EXPECT_EQ(tableEntryAt(file, 16).name, "\x83\x61.TXT");
    EXPECT_EQ(tableEntryAt(file, 16 + 6 + 7).name, "\x83\x62.TXT");
    EXPECT_EQ(readLe16(file, 2000), 1);
    EXPECT_EQ(readLe16(file, 2089), 1);
    EXPECT_EQ(readLe16(file, 2178), 2);
}

// Such records carry file number 0 and add nothing to the table, yet they are counted and keep
// their pointer.
TEST_F(BinaryTagWriter, ListJumpInAnyCaseNamesNoFile) {
    std::vector<EntryText> entries = {
        {"LIST_JUMP", "1", 1, 10, "a"},
        {"list_jump", "1", 1, 20, "b\r\n"},  // the text is stored as it is, CR LF included
        {"List_Jump\r\n", "1", 1, 30, "c"},
    };
    for (EntryText& e : entries) ASSERT_EQ(write(e), kSuccess);
    EXPECT_STREQ(state->entry.tagFile, "LIST_JUMP");
    std::string file = finishedFile();
    ASSERT_EQ(file.size(), 2000u + 3 * 89);
    EXPECT_EQ(fileCount(), 0);
    EXPECT_EQ(recordCount(), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(readLe16(file, 2000 + 89 * i), 0) << "record " << i + 1;
        EXPECT_EQ(readLe32(file, 2000 + 89 * i + 85), 10u * (i + 1)) << "record " << i + 1;
    }
    EXPECT_EQ(file.substr(2000 + 89 + 2, 83), "b\r\n" + std::string(80, '\0')) << hex(file.substr(2091, 83));
}

// Sets the file's modification time to today's date at the given local time.
void touchAt(const char* path, int hour, int minute, int second) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies, so the local hour asked for is
    // the one the file gets.
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

// The lookup handles backslashes, another letter case and a %NAME% variable, but the table keeps
// the name as listed, only upper-cased, with the variable unexpanded. A file that is not found
// gets time 0 and is still accepted.
TEST_F(BinaryTagWriter, FileTimeIsThePackedLocalTimeOfTheLastWrite) {
    std::filesystem::create_directory("sub");
    qevtest::writeFile("tag.txt", "x\r\n");
    qevtest::writeFile("sub/Other.Txt", "y\r\n");
    touchAt("tag.txt", 13, 47, 59);
    touchAt("sub/Other.Txt", 7, 5, 42);
    qevtest::writeFile("sub/third.txt", "z\r\n");
    touchAt("sub/third.txt", 23, 59, 58);
    std::vector<EntryText> entries = {
        {"tag.txt", "1", 1, 0, ""},
        {"SUB\\OTHER.TXT", "1", 1, 0, ""},
        {"missing.txt", "1", 1, 0, ""},
        {"%QEV_UNIT_DIR%\\third.txt", "1", 1, 0, ""},
    };
    // %QEV_UNIT_DIR% names the directory "sub".
    auto savedEnvironment = platform::ops().environment;
    platform::ops().environment = [](const char* name) -> const char* {
        return std::string(name) == "QEV_UNIT_DIR" ? "sub" : platform::systemOps().environment(name);
    };
    // EXPECT rather than ASSERT, so that a failure cannot leave the test before the environment
    // function is put back.
    for (EntryText& e : entries) EXPECT_EQ(write(e), kSuccess);
    platform::ops().environment = savedEnvironment;
    std::string file = finishedFile();
    ASSERT_EQ(fileCount(), 4);
    std::size_t at = 16;
    // Hour << 11, minute << 5 and seconds halved: 13:47:59 is 26624 + 1504 + 29 = 28157. The odd
    // second is lost.
    const std::uint16_t expected[] = {13 << 11 | 47 << 5 | 29, 7 << 11 | 5 << 5 | 21, 0, 23 << 11 | 59 << 5 | 29};
    const char* names[] = {"TAG.TXT", "SUB\\OTHER.TXT", "MISSING.TXT", "%QEV_UNIT_DIR%\\THIRD.TXT"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tableEntryAt(file, at).name, names[i]);
        TableEntry entry = tableEntryAt(file, at);
        EXPECT_EQ(entry.fileTime, expected[i]) << entry.name;
        EXPECT_EQ(entry.firstRecordOffset, 2000u + 89 * i) << entry.name;
        at += entry.name.size() + 7;
    }
}

// Only the count of files can cause this refusal: the 99 short names take 9 * 9 + 90 * 10 = 981
// bytes, so the next entry would begin at 997, far below 1800.
TEST_F(BinaryTagWriter, HundredthTagFileIsRefused) {
    std::vector<EntryText> entries;
    for (int i = 1; i <= 100; ++i) entries.push_back({"F" + std::to_string(i), "1", 1, 0, ""});
    for (int i = 0; i < 99; ++i) ASSERT_EQ(write(entries[i]), kSuccess) << entries[i].tagFile;
    EntryText again = {"f1", "1", 1, 0, ""};
    EXPECT_EQ(write(again), kSuccess);  // a known file is still accepted
    EXPECT_EQ(fileCount(), 99);
    EXPECT_EQ(write(entries[99]), kTooManyTagFiles);
    EXPECT_EQ(state->writer.entryCount, 100u);
    // 99 files plus the repeated one make 100 records; the refused entry wrote nothing.
    EXPECT_EQ(closeAndRead().size(), 2000u + 100 * 89);
}

TEST_F(BinaryTagWriter, NameOfEightyBytesIsTheLongest) {
    EntryText eighty = {std::string(80, 'n'), "1", 1, 0, ""};
    EntryText eightyOne = {std::string(81, 'm'), "1", 1, 0, ""};
    EXPECT_EQ(write(eighty), kSuccess);
    EXPECT_EQ(tableEntryAt(header(), 16).name, std::string(80, 'N'));
    // The refusal comes before anything is recorded, so both counts stay at 1.
    EXPECT_EQ(write(eightyOne), kInvalidTagFileName);
    EXPECT_STREQ(state->entry.tagFile, std::string(81, 'M').c_str());  // the name the exit message shows
    EXPECT_EQ(fileCount(), 1);
    EXPECT_EQ(recordCount(), 1);
}

TEST_F(BinaryTagWriter, NoEntryBeginsBeyondOffset1800) {
    // Twenty entries of 87 bytes and one of 44 bring the next start to exactly 1800.
    std::vector<EntryText> entries;
    // The last letter runs from A to T, making twenty different names of 80 bytes. 16 + 20 * 87 +
    // 44 = 1800.
    for (int i = 0; i < 20; ++i) entries.push_back({std::string(79, 'A') + static_cast<char>('A' + i), "1", 1, 0, ""});
    entries.push_back({std::string(37, 'B'), "1", 1, 0, ""});
    entries.push_back({std::string(80, 'C'), "1", 1, 0, ""});  // begins at 1800, ends at 1886
    for (EntryText& e : entries) ASSERT_EQ(write(e), kSuccess) << e.tagFile.size();
    EXPECT_EQ(state->writer.outputTable.nameAt[21], 1800);
    // The next start is 1800 + 87 = 1887, so even a one-byte name is refused.
    EntryText beyond = {"D", "1", 1, 0, ""};
    EXPECT_EQ(write(beyond), kTooManyTagFiles);
    EntryText beyondAndTooLong = {std::string(81, 'E'), "1", 1, 0, ""};
    EXPECT_EQ(write(beyondAndTooLong), kTooManyTagFiles);  // the start is checked before the length
    EXPECT_EQ(fileCount(), 22);
    EXPECT_EQ(recordCount(), 22);
}

TEST_F(BinaryTagWriter, RecordCountStopsAt32767) {
    // The count is little-endian, 0x7FFE. Setting it directly saves writing 32766 records, and
    // LIST_JUMP keeps the file table out of the test.
    state->writer.outputHeader[2] = 0xFE;  // 32766 records so far
    state->writer.outputHeader[3] = 0x7F;
    EntryText entry = {"LIST_JUMP", "1", 1, 0, ""};
    EXPECT_EQ(write(entry), kSuccess);
    EXPECT_EQ(recordCount(), 32767);
    EXPECT_EQ(write(entry), kTooManyRecords);
    EXPECT_EQ(recordCount(), 32767);
    EXPECT_EQ(closeAndRead().size(), 2000u + 89);
}

// A work record holds the name, a zero byte, the opening bracket of the location, four bytes of
// location, the text, CR LF and a zero byte. The name loses its CR LF but keeps its case, and the
// output file and the header's record count stay untouched.
TEST_F(WriterTest, WorkDumpSendsEveryEntryToTheWorkFile) {
    for (std::uint16_t flags : {std::uint16_t{0}, kOutputIndex, kOutputBinary, std::uint16_t(kOutputIndex | kOutputBinary)}) {
        SCOPED_TRACE("mode flags " + std::to_string(flags));
        qevtest::ScratchDir inner(true);
        state = qevtest::makeWriter();
        // The round with both flags leaves workDump off, showing that the two flags together also
        // send entries to the work file.
        state->writer.workDump = flags != (kOutputIndex | kOutputBinary);
        open(flags);
        EntryText entry = {"doc.txt\r\n", "12", 0, 12, "Hello"};
        ASSERT_EQ(write(entry), kSuccess);
        EXPECT_STREQ(state->entry.tagFile, "doc.txt");
        EXPECT_EQ(state->writer.entryCount, 1u);
        EXPECT_EQ(readLe16(std::string(reinterpret_cast<const char*>(state->writer.outputHeader), 4), 2), 0);
        EXPECT_EQ(closeAndRead("out"), "");
        // The length is given because the literal contains zero bytes: 7 + 1 + 1 + 4 + 5 + 2 + 1 =
        // 21.
        std::string expected("doc.txt\0(\x0C\0\0\0Hello\r\n\0", 21);
        std::string work = qevtest::readFile("work");
        EXPECT_EQ(work, expected) << "got      " << hex(work) << "\nexpected " << hex(expected);
    }
}

TEST_F(WriterTest, RunningCountShowsTheNameWithoutLeadingBackspaces) {
    open(0);
    EntryText entry = {"\b\bDOC.TXT", "", 0, 0, ""};
    EntryText longName = {std::string(60, 'x'), "", 0, 0, ""};
    console.clear();
    ASSERT_EQ(write(entry), kSuccess);
    ASSERT_EQ(write(longName), kSuccess);
    // The cursor is saved, the count and name are shown, the rest of the line is erased and the
    // cursor goes back. The name is cut to 50 bytes here.
    std::string expected = "\x1b[s00001 DOC.TXT\x1b[0K\x1b[u\x1b[s00002 " + std::string(50, 'x') + "\x1b[0K\x1b[u";
    EXPECT_EQ(console.out(), expected) << hex(console.out());
    // The shortening is for the screen only: the file gets the backspaces and all 60 bytes.
    EXPECT_EQ(closeAndRead(), "\b\bDOC.TXT\r\n" + std::string(60, 'x') + "\r\n");
}

}  // namespace
}  // namespace qev

// convertLocation with TAG files in a scratch directory: line numbers to
// file pointers and back through the LineTable, which files are read and how
// often, and what an entry looks like when its TAG file cannot be read.
#include "locate/location_converter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/console_texts.h"
#include "support/scratch_dir.h"

namespace {

using qev::kFilePointer;
using qev::kLineNumber;
using qevtest::hex;
using qevtest::runningCounts;

// Every path the converter opens, in order.
std::vector<std::string>& opened() {
    // The list outlives a single test, as the replaced open is a plain function with no fixture to
    // write to; SetUp empties it.
    static std::vector<std::string> paths;
    return paths;
}

int recordingOpen(const char* path, qev::platform::OpenMode mode) {
    // The path is noted before the open is tried, so failed opens count too, and it is the
    // spelling finally chosen on disk, not the one in the entry.
    opened().emplace_back(path);
    return qev::platform::systemOps().open(path, mode);
}

std::map<std::string, std::string>& variables() {
    // These stand in for the environment, so a %NAME% in a TAG file name expands to what the test
    // put here and not to what the machine has set.
    static std::map<std::string, std::string> table;
    return table;
}

const char* fakeEnvironment(const char* name) {
    auto found = variables().find(name);
    // An unset variable gives null, as getenv does. The returned text belongs to the map and stays
    // valid until that variable is changed or the map is cleared.
    return found == variables().end() ? nullptr : found->second.c_str();
}

// What the converter works on: the entry and the records it keeps.
struct Converting {
    qev::Entry entry;
    qev::LocationState location;
};

// The three-line file: two letters and CR LF each.
const std::string kThreeLines = "ab\r\ncd\r\nef\r\n";

// Each test writes its files, converts one entry at a time through convert, toPointer or toLine,
// and then looks at three traces: the entry, the paths opened and the console text. The location
// state lives as long as the test, so tables and counts carry over from one conversion to the
// next.
class ConvertLocation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // Both tables are static, so paths and variables of an earlier test would otherwise still
        // be here and upset the counts.
        opened().clear();
        variables().clear();
        qev::platform::ops().open = recordingOpen;
        qev::platform::ops().environment = fakeEnvironment;
        state = std::make_unique<Converting>();
        state->entry.keyText = noText;
    }

    // Sets up the entry and converts it. `digits` empty means no location.
    qev::ExitCode convert(const std::string& name, std::uint16_t kind, std::uint32_t location,
                          qev::ConversionOption conversion, const char* digits = "1") {
        // snprintf cuts a name that is too long without failing, and the test would then run on
        // another name than the one it states.
        EXPECT_LT(name.size(), sizeof tagFile);
        std::snprintf(tagFile, sizeof tagFile, "%s", name.c_str());
        // The text only tells whether the entry has a location at all; the number converted is
        // `location`, so the default "1" need not agree with it.
        std::snprintf(locationText, sizeof locationText, "%s", digits);
        // The entry only points at the fixture's buffers, so the next call to convert overwrites
        // the texts that an earlier result showed.
        state->entry.tagFile = tagFile;
        state->entry.locationText = locationText;
        state->entry.locationKind = kind;
        state->entry.location = location;
        return qev::convertLocation(state->entry, conversion, state->location);
    }

    // Line number -> file pointer; the pointer, or ~0 after a failure.
    std::uint32_t toPointer(const std::string& name, std::uint32_t line) {
        qev::ExitCode code = convert(name, kLineNumber, line, qev::Pointer);
        EXPECT_EQ(code, qev::kSuccess) << name << " line " << line;
        // The kind is checked with the value because an entry that could not be converted also
        // returns kSuccess, with its kind and number unchanged.
        EXPECT_EQ(state->entry.locationKind, kFilePointer) << name << " line " << line;
        return code == qev::kSuccess ? state->entry.location : ~0u;
    }

    // File pointer -> line number.
    std::uint32_t toLine(const std::string& name, std::uint32_t pointer) {
        qev::ExitCode code = convert(name, kFilePointer, pointer, qev::Line);
        EXPECT_EQ(code, qev::kSuccess) << name << " pointer " << pointer;
        EXPECT_EQ(state->entry.locationKind, kLineNumber) << name << " pointer " << pointer;
        return code == qev::kSuccess ? state->entry.location : ~0u;
    }

    qevtest::ScratchDir dir{true};
    qevtest::ConsoleCapture console;  // keeps the running counts off the test's output
    // Held by pointer so that a test can swap in a fresh state and start again with no tables and
    // no counts, as the budget test does for each case.
    std::unique_ptr<Converting> state;
    char noText[1] = {};  // the entry's empty comment
    char tagFile[2048] = {};
    char locationText[16] = {};
};

TEST_F(ConvertLocation, ThreeLineFileBothWays) {
    dir.write("T.TXT", kThreeLines);
    struct Case {
        std::uint16_t kind;
        std::uint32_t location;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kLineNumber, 0, 0},           {kLineNumber, 1, 0},
        {kLineNumber, 2, 4},           {kLineNumber, 3, 8},
        {kLineNumber, 4, 12},          {kLineNumber, 5, 12},
        {kLineNumber, 100, 12},        {kLineNumber, 0x80000000u, 12},
        {kLineNumber, 0xFFFFFFFFu, 12}, {kFilePointer, 0, 1},
        {kFilePointer, 3, 1},          {kFilePointer, 4, 2},
        {kFilePointer, 7, 2},          {kFilePointer, 8, 3},
        {kFilePointer, 11, 3},         {kFilePointer, 12, 4},
        {kFilePointer, 13, 4},         {kFilePointer, 1000, 4},
        {kFilePointer, 0x7FFFFFFFu, 4}, {kFilePointer, 0x80000000u, 4},
        {kFilePointer, 0xFFFFFFFFu, 4},
    };
    for (const Case& c : cases) {
        const bool line = c.kind == kLineNumber;
        std::uint32_t got = line ? toPointer("T.TXT", c.location) : toLine("T.TXT", c.location);
        EXPECT_EQ(got, c.expected) << (line ? "line " : "pointer ") << c.location;
        // Conversion changes only the kind and the number. Whoever needs the new digits must make
        // them from `location`, as the text still holds the old ones.
        EXPECT_STREQ(state->entry.locationText, "1") << "the digits are left as written";
    }
    EXPECT_EQ(opened().size(), 1u) << "the file is read once for all entries";
}

TEST_F(ConvertLocation, ConsoleWhileMeasuringAFile) {
    dir.write("T.TXT", kThreeLines);
    console.clear();
    ASSERT_EQ(toPointer("T.TXT", 2), 4u);
    const std::string reading = "\xcc\xa7\xb2\xd9\x8d\x73\x8f\xee\x95\xf1\x8e\xe6\x93\xbe\x92\x86...";
    const std::string progress = "\x1b[2K\x1b[80D\x1b[5m   \xc3\xde\xb0\xc0\x89\xf0\x90\xcd\x92\x86...\x1b[m  ";
    // The text is one opening message, one running count for each table entry from 1 on, and one
    // closing message. Three lines give four counts, because the end of the file is counted as an
    // entry too. Each count saves the cursor position and restores it, so the next one is written
    // over it.
    std::string expected = reading;
    for (const char* count : {"00001", "00002", "00003", "00004"})
        expected += std::string("\x1b[s") + count + " \x1b[0K\x1b[u";
    expected += progress;
    EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out(), 300) << "\nexpected " << hex(expected, 300);
    EXPECT_EQ(console.err(), "");

    // The captured text accumulates, so it has to be emptied before checking that a lookup in a
    // held table is silent.
    console.clear();
    ASSERT_EQ(toPointer("T.TXT", 3), 8u);
    EXPECT_EQ(console.out(), "") << "a table already held prints nothing";

    // A file that cannot be opened still gets the opening and the closing message, with no count
    // between them.
    ASSERT_EQ(convert("MISSING.TXT", kLineNumber, 2, qev::Pointer), qev::kSuccess);
    EXPECT_EQ(console.out(), reading + progress) << hex(console.out(), 300);
}

struct FileShape {
    const char* name;
    std::string bytes;
    // Entry k is where line k starts, entry 0 repeats entry 1, and the last entry is the file's
    // size. Even an empty file therefore has lineCount 1.
    std::vector<std::uint32_t> table;  // entries 0 to lineCount
};

// For each file: every line number converts to its table entry (numbers
// beyond lineCount to the last one), and every file pointer to the line that
// holds it (pointers from the end on to lineCount).
TEST_F(ConvertLocation, LinesOfEveryShape) {
    // A line is cut after 1999 bytes, and the rest counts as further lines. 2500 letters and CR LF
    // give starts at 0 and 1999, and then 2502. With 1998 letters the CR is the 1999th byte, so
    // the LF alone becomes a line from 1999 to 2000; with 1997 letters the LF is the 1999th byte
    // and the line stays whole.
    const FileShape shapes[] = {
        {"empty file", "", {0, 0}},
        {"one byte", "x", {0, 0, 1}},
        {"three CR LF lines", kThreeLines, {0, 0, 4, 8, 12}},
        {"LF-only lines", "a\nbb\nccc\n", {0, 0, 2, 5, 9}},
        {"last line without a line end", "a\r\nbc", {0, 0, 3, 5}},
        {"empty lines", "\r\n\r\n", {0, 0, 2, 4}},
        {"CR alone ends no line", "a\rb\r\n", {0, 0, 5}},
        {"NUL and Ctrl-Z are ordinary bytes", std::string("a\0b\r\n\x1a\r\nc", 9), {0, 0, 5, 8, 9}},
        {"line of 2500 bytes", std::string(2500, 'x') + "\r\ny\r\n", {0, 0, 1999, 2502, 2505}},
        {"line of 5000 bytes", std::string(5000, 'x') + "\r\n", {0, 0, 1999, 3998, 5002}},
        {"line of 1998 bytes and CR LF", std::string(1998, 'x') + "\r\n", {0, 0, 1999, 2000}},
        {"line of 1997 bytes and CR LF", std::string(1997, 'x') + "\r\nz", {0, 0, 1999, 2000}},
    };
    int fileNumber = 0;
    for (const FileShape& shape : shapes) {
        // Every shape needs a name of its own, since a table already held under the name would be
        // used in place of the new bytes.
        const std::string name = "F" + std::to_string(fileNumber++) + ".TXT";
        dir.write(name, shape.bytes);
        const std::uint32_t lineCount = static_cast<std::uint32_t>(shape.table.size() - 1);
        // Two numbers past lineCount are tried as well, to show that they stop at the last entry.
        for (std::uint32_t line = 0; line <= lineCount + 2; ++line) {
            std::uint32_t want = shape.table[std::min(line, lineCount)];
            EXPECT_EQ(toPointer(name, line), want) << shape.name << ": line " << line << " of " << hex(shape.bytes);
        }
        for (std::uint32_t pointer = 0; pointer <= shape.bytes.size() + 2; ++pointer) {
            // The answer is the last line that starts at or before the pointer. This plain scan
            // goes through the whole table so that it shares no shortcut with the converter. With
            // starts 0, 4, 8 and 12, pointer 7 gives 2 and pointer 14 gives 4.
            std::uint32_t want = 1;
            for (std::uint32_t k = 1; k <= lineCount; ++k)
                if (shape.table[k] <= pointer) want = k;
            EXPECT_EQ(toLine(name, pointer), want) << shape.name << ": pointer " << pointer << " of " << hex(shape.bytes);
        }
    }
    EXPECT_EQ(opened().size(), std::size(shapes)) << "each file is read once";
}

TEST_F(ConvertLocation, FileOfMoreThan65000Lines) {
    // More lines than a 16-bit number can count, so a line number or table index cut to 16 bits
    // would give wrong starts.
    const std::uint32_t lines = 70000;
    std::string bytes;
    std::vector<std::uint32_t> start(lines + 2, 0);
    for (std::uint32_t k = 1; k <= lines; ++k) {
        start[k] = static_cast<std::uint32_t>(bytes.size());
        bytes += std::string(k % 13, static_cast<char>('a' + k % 26)) + (k % 2 ? "\r\n" : "\n");
    }
    start[lines + 1] = static_cast<std::uint32_t>(bytes.size());
    dir.write("BIG.TXT", bytes);

    for (std::uint32_t k = 0; k <= lines + 1; ++k) ASSERT_EQ(toPointer("BIG.TXT", k), start[k]) << "line " << k;
    EXPECT_EQ(toPointer("BIG.TXT", lines + 2), bytes.size());
    EXPECT_EQ(toPointer("BIG.TXT", 1000000), bytes.size());
    for (std::uint32_t k = 1; k <= lines; ++k) {
        // The first and the last byte of each line are the two places where a search that is off
        // by one would land in the neighbouring line.
        ASSERT_EQ(toLine("BIG.TXT", start[k]), k) << "first byte of line " << k;
        ASSERT_EQ(toLine("BIG.TXT", start[k + 1] - 1), k) << "last byte of line " << k;
    }
    EXPECT_EQ(toLine("BIG.TXT", static_cast<std::uint32_t>(bytes.size())), lines + 1);
    EXPECT_EQ(opened().size(), 1u);
}

// A TAG file of more than 2 GiB, served by a replaced read: one long line
// that comes back in pieces of 1999 bytes, and a LF as its last byte.
constexpr std::uint64_t kHugeSize = 0x80000000ull + 3000;

struct HugeFile {
    int fd = -1;
    std::uint64_t at = 0;
    // The size is part of the state so that a test can choose a larger file before it is opened.
    std::uint64_t size = kHugeSize;
};

HugeFile& huge() {
    static HugeFile file;
    return file;
}

long hugeRead(int fd, void* buffer, std::size_t size) {
    HugeFile& file = huge();
    // Only the descriptor noted by hugeOpen gets made-up bytes; other files are still read from
    // disk.
    if (fd != file.fd) return qev::platform::systemOps().read(fd, buffer, size);
    std::uint64_t left = file.size - file.at;
    // At the end this makes the size 0, and the read returns 0, the usual sign for the end of a
    // file.
    if (size > left) size = static_cast<std::size_t>(left);
    std::memset(buffer, 'x', size);
    file.at += size;
    // The LF is written only by the read that reaches the end. The check for size > 0 keeps a
    // further read at the end from writing in front of the buffer.
    if (size > 0 && file.at == file.size) static_cast<char*>(buffer)[size - 1] = '\n';
    return static_cast<long>(size);
}

int hugeOpen(const char* path, qev::platform::OpenMode mode) {
    // The real open of the empty file supplies a valid descriptor, which the other platform calls
    // can use as usual.
    int fd = recordingOpen(path, mode);
    // A new open starts again at byte 0 but keeps the size the test has set.
    if (std::strcmp(path, "HUGE.TXT") == 0) huge() = {fd, 0, huge().size};
    return fd;
}

TEST_F(ConvertLocation, PointersOf2To31AndMore) {
    dir.write("HUGE.TXT", "");  // the real file is empty; its bytes come from hugeRead
    qev::platform::ops().open = hugeOpen;
    qev::platform::ops().read = hugeRead;
    // Division rounded up: 2147486648 bytes make 1074280 full pieces of 1999 and one of 928, so
    // 1074281. The end of the file adds one more entry to lineCount.
    const std::uint32_t pieces = static_cast<std::uint32_t>((kHugeSize + 1998) / 1999);
    const std::uint32_t lineCount = pieces + 1;
    // The size is above 2 GiB but still below 4 GiB, so it fits 32 unsigned bits without loss.
    const std::uint32_t size = static_cast<std::uint32_t>(kHugeSize);

    // 0x7FFFFFFF and 0x80000000 are neighbouring bytes of the same line, 1074279. Signed
    // arithmetic would tear them apart, the second one becoming negative.
    EXPECT_EQ(toLine("HUGE.TXT", 0x7FFFFFFFu), 0x7FFFFFFFu / 1999 + 1);
    EXPECT_EQ(toLine("HUGE.TXT", 0x80000000u), 0x80000000u / 1999 + 1);
    EXPECT_EQ(toLine("HUGE.TXT", size - 1), pieces);
    EXPECT_EQ(toLine("HUGE.TXT", size), lineCount);
    EXPECT_EQ(toLine("HUGE.TXT", 0xFFFFFFFFu), lineCount);
    EXPECT_EQ(toPointer("HUGE.TXT", pieces), (pieces - 1) * 1999u);
    EXPECT_EQ(toPointer("HUGE.TXT", lineCount), size);
    EXPECT_EQ(toPointer("HUGE.TXT", 0xFFFFFFFFu), size);
    EXPECT_EQ(opened().size(), 1u);
    // The state is static, so it is put back to its defaults for the next test that uses it.
    huge() = {};
}

// In a file of more than 4 GiB every pointer converts to the line that holds
// it, and a line that starts at or past 4 GiB has no pointer: its entry stays
// as it is and is counted.
TEST_F(ConvertLocation, LinesThatStartPast4GiBStayLineNumbers) {
    dir.write("HUGE.TXT", "");
    // This must be set before the first conversion opens the file, as hugeOpen takes over the size
    // it finds.
    huge().size = 0x100000000ull + 3000;  // pieces of 1999 bytes
    qev::platform::ops().open = hugeOpen;
    qev::platform::ops().read = hugeRead;
    // Piece 2148558 starts at 2148557 * 1999 = 4294965443, still below 4 GiB. The next one would
    // start at 4294967442, which is 146 bytes too far for 32 bits.
    const std::uint32_t lastBelow = static_cast<std::uint32_t>(0xFFFFFFFFull / 1999 + 1);  // starts below 4 GiB
    EXPECT_EQ(toLine("HUGE.TXT", 0xFFFFFFFFu), lastBelow);
    EXPECT_EQ(toPointer("HUGE.TXT", lastBelow), (lastBelow - 1) * 1999u);
    EXPECT_EQ(state->location.unconvertedCount, 0u);
    // The greatest line number stands for the end of the file, which lies past 4 GiB as well. It
    // is therefore left alone too, and not replaced by the number of the last line.
    for (std::uint32_t line : {lastBelow + 1, lastBelow + 2, 0xFFFFFFFFu}) {
        EXPECT_EQ(convert("HUGE.TXT", kLineNumber, line, qev::Pointer), qev::kSuccess) << line;
        EXPECT_EQ(state->entry.locationKind, kLineNumber);
        EXPECT_EQ(state->entry.location, line);
    }
    // Only the three refused entries are counted; the two conversions before them left the count
    // at 0.
    EXPECT_EQ(state->location.unconvertedCount, 3u);
    EXPECT_EQ(state->location.firstUnconvertedName, "HUGE.TXT");
    // The table stays in use although some of its lines have no pointer, so the file is not
    // measured again for them.
    EXPECT_EQ(opened().size(), 1u);
    huge() = {};
}

TEST_F(ConvertLocation, MissingFileLeavesTheEntryAndIsTriedAgain) {
    struct Case {
        std::uint16_t kind;
        std::uint32_t location;
        qev::ConversionOption conversion;
    };
    const Case cases[] = {{kLineNumber, 3, qev::Pointer}, {kFilePointer, 5, qev::Line}};
    std::size_t tries = 0;
    for (const Case& c : cases) {
        // The second round shows that a failed open leaves nothing behind: neither a table nor a
        // note that the file is missing.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(convert("NOFILE.TXT", c.kind, c.location, c.conversion), qev::kSuccess);
            EXPECT_EQ(state->entry.locationKind, c.kind);
            EXPECT_EQ(state->entry.location, c.location);
            EXPECT_STREQ(state->entry.tagFile, "NOFILE.TXT");
            EXPECT_EQ(opened().size(), ++tries) << "every entry tries to open the file again";
        }
    }
    // Once the file is there, the next entry reads it.
    dir.write("nofile.txt", kThreeLines);
    EXPECT_EQ(toPointer("NOFILE.TXT", 2), 4u);
    EXPECT_EQ(opened().size(), tries + 1);
}

// An empty name never matches the table held, not even before any file
// was read: it is looked for like any other name.
TEST_F(ConvertLocation, EmptyNameIsNeverTakenForTheTableHeld) {
    // With this variable set to nothing, the name %E% is not empty as written but becomes so once
    // it is expanded.
    variables()["E"] = "";
    EXPECT_EQ(convert("", kLineNumber, 2, qev::Pointer), qev::kSuccess);
    EXPECT_EQ(state->entry.location, 2u);
    dir.write("T.TXT", kThreeLines);
    ASSERT_EQ(toPointer("T.TXT", 2), 4u);
    EXPECT_EQ(convert("%E%", kFilePointer, 5, qev::Line), qev::kSuccess);
    EXPECT_EQ(state->entry.location, 5u);
    // One open each for the empty name, T.TXT and the expanded empty name.
    EXPECT_EQ(opened().size(), 3u);
}

long failingRead(int, void*, std::size_t) { return -1; }

TEST_F(ConvertLocation, ReadFailureEndsWithFourAndIsTriedAgain) {
    dir.write("T.TXT", kThreeLines);
    qev::platform::ops().read = failingRead;
    // A file that opens but cannot be read ends with an error code, unlike a missing file, which
    // leaves the entry as it is and returns kSuccess.
    EXPECT_EQ(convert("T.TXT", kLineNumber, 2, qev::Pointer), qev::kReadError);
    EXPECT_EQ(state->entry.locationKind, kLineNumber);
    EXPECT_EQ(state->entry.location, 2u);
    qev::platform::ops().read = qev::platform::systemOps().read;
    // The second open shows that no partly built table was kept from the failed read. With one,
    // this result could be wrong.
    EXPECT_EQ(toPointer("T.TXT", 2), 4u);
    EXPECT_EQ(opened().size(), 2u);
}

// The line starts of `bytes` read line by line, at most 1999 bytes a read:
// entries 1 to lineCount of its table.
std::vector<std::uint32_t> lineStartsByReads(const std::string& bytes) {
    std::vector<std::uint32_t> starts{0, 0};
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The scan stops after a LF, after 1999 bytes or at the end of the data, whichever comes
        // first. The LF belongs to the line it ends.
        std::size_t end = at;
        while (end < bytes.size() && end - at < 1999 && (end == at || bytes[end - 1] != '\n')) ++end;
        at = end;
        // The end of one line is the start of the next, so the last value pushed is the file's
        // size.
        starts.push_back(static_cast<std::uint32_t>(at));
    }
    return starts;
}

// Reads of a measured file that return short pieces of random size and
// fail once `failAt` bytes have been given.
struct ChoppyReads {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random{20261220};
    std::uint64_t given = 0;
    // The greatest value means that no read fails until a test sets a limit.
    std::uint64_t failAt = UINT64_MAX;
};

ChoppyReads& choppy() {
    static ChoppyReads reads;
    return reads;
}

long choppyRead(int fd, void* buffer, std::size_t size) {
    ChoppyReads& reads = choppy();
    if (reads.given >= reads.failAt) return -1;
    // About one read in three asks for the full size and the others for 1 to 70000 bytes, so
    // pieces end anywhere: within a line, or between a CR and its LF.
    std::size_t want = reads.random() % 3 == 0 ? size : 1 + reads.random() % 70000;
    // The piece is also cut at `failAt`, so exactly that many bytes are given before the failure.
    // What is left is at least 1 here, as the check above has returned otherwise, and so the cut
    // cannot look like the end of the file.
    want = std::min({want, size, static_cast<std::size_t>(reads.failAt - reads.given)});
    long n = qev::platform::systemOps().read(fd, buffer, want);
    if (n > 0) reads.given += static_cast<std::uint64_t>(n);
    return n;
}

// Generated files of short lines, long lines and lines of about the limit,
// LF and CR LF, read in pieces of every size: the table and the running
// counts are those of reading the file line by line. A read that fails
// midway leaves the counts of the lines begun in the bytes read.
TEST_F(ConvertLocation, GeneratedFilesReadInPiecesGiveTheTablesOfLineReads) {
    const std::string reading = "\xcc\xa7\xb2\xd9\x8d\x73\x8f\xee\x95\xf1\x8e\xe6\x93\xbe\x92\x86...";
    const std::string& progress = qevtest::kAnalysisProgress;
    std::mt19937 random(1220);
    qev::platform::ops().read = choppyRead;
    for (int file = 0; file < 12; ++file) {
        std::string bytes;
        const std::size_t target = 1 + random() % 300000;
        while (bytes.size() < target) {
            const unsigned shape = random() % 10;
            // Six in ten lines are shorter than 60 bytes, three have 1990 to 2009 bytes, around
            // the cut at 1999, and one has up to 8999 bytes and is cut several times.
            std::size_t length = shape < 6 ? random() % 60 : shape < 9 ? 1990 + random() % 20 : random() % 9000;
            bytes += std::string(length, static_cast<char>('a' + random() % 26));
            // About one line in twenty gets no line end and runs into the next one, or leaves the
            // file without a final LF.
            if (random() % 20 != 0) bytes += random() % 2 ? "\r\n" : "\n";
        }
        const std::string name = "G" + std::to_string(file) + ".TXT";
        dir.write(name, bytes);
        const std::vector<std::uint32_t> starts = lineStartsByReads(bytes);
        const auto lineCount = static_cast<std::uint32_t>(starts.size() - 1);

        // The bytes given are counted per file, and seeding by file number gives each file a
        // pattern of pieces that does not depend on the files before it.
        choppy() = {};
        choppy().random.seed(static_cast<unsigned>(file));
        console.clear();
        // The first of these lookups measures the file and the others use the table, so the
        // console text checked below must hold one series of counts.
        for (std::uint32_t line = 1; line <= lineCount; ++line)
            ASSERT_EQ(toPointer(name, line), starts[line]) << name << " line " << line;
        EXPECT_EQ(toPointer(name, lineCount + 1), bytes.size()) << name;
        EXPECT_TRUE(console.out() == reading + runningCounts(1, lineCount) + progress)
            << name << ": the counts of its " << lineCount << " lines";
        for (std::uint32_t pointer = 0; pointer < bytes.size(); pointer += 1 + random() % 500) {
            const auto line = static_cast<std::uint32_t>(std::upper_bound(starts.begin() + 1, starts.end(), pointer) -
                                                         (starts.begin() + 1));
            ASSERT_EQ(toLine(name, pointer), line) << name << " pointer " << pointer;
        }

        // The same file again, failing midway.
        const std::string failing = "F" + name;
        dir.write(failing, bytes);
        choppy() = {};
        // The limit is below the file's size, so the failure comes before the last byte has been
        // given; 0 makes the very first read fail.
        choppy().failAt = random() % bytes.size();
        console.clear();
        EXPECT_EQ(convert(failing, kLineNumber, 1, qev::Pointer), qev::kReadError) << failing;
        // A line counts as begun when its start is not past the bytes given, even if none of its
        // own bytes arrived. With starts 0, 4 and 8, a failure after 4 or 5 bytes gives two
        // counts.
        const auto begun = static_cast<std::uint32_t>(
            std::upper_bound(starts.begin() + 1, starts.end(), static_cast<std::uint32_t>(choppy().failAt)) -
            (starts.begin() + 1));
        EXPECT_TRUE(console.out() == reading + runningCounts(1, begun) + progress)
            << failing << " failing after " << choppy().failAt << " bytes: " << hex(console.out().substr(0, 200));
    }
    qev::platform::ops().read = qev::platform::systemOps().read;
}

TEST_F(ConvertLocation, EntriesThatNeedNoConversionReadNothing) {
    dir.write("T.TXT", kThreeLines);
    // The file exists so that a conversion would succeed if LIST_JUMP were treated as a file name.
    dir.write("LIST_JUMP", kThreeLines);
    struct Case {
        const char* name;
        const char* tagFile;
        std::uint16_t kind;
        std::uint32_t location;
        qev::ConversionOption conversion;
        const char* digits;
    };
    // Three things stop a conversion: no location, the name LIST_JUMP, and a kind that already is
    // the one asked for or no conversion asked. In the last group the numbers are not checked
    // against the file, so 999999 stays although T.TXT has three lines, and a missing file goes
    // unnoticed.
    const Case cases[] = {
        {"no location, to pointer", "T.TXT", kLineNumber, 2, qev::Pointer, ""},
        {"no location, to line", "T.TXT", kFilePointer, 5, qev::Line, ""},
        {"LIST_JUMP line number", "LIST_JUMP", kLineNumber, 2, qev::Pointer, "2"},
        {"LIST_JUMP file pointer", "LIST_JUMP", kFilePointer, 5, qev::Line, "5"},
        {"no conversion, line", "T.TXT", kLineNumber, 2, qev::None, "2"},
        {"no conversion, pointer", "T.TXT", kFilePointer, 5, qev::None, "5"},
        {"line asked, line given beyond the end", "T.TXT", kLineNumber, 999999, qev::Line, "999999"},
        {"pointer asked, pointer given beyond the end", "T.TXT", kFilePointer, 999999, qev::Pointer, "999999"},
        {"missing file, line asked for a line", "NOFILE.TXT", kLineNumber, 2, qev::Line, "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.tagFile, c.kind, c.location, c.conversion, c.digits), qev::kSuccess) << c.name;
        EXPECT_EQ(state->entry.locationKind, c.kind) << c.name;
        EXPECT_EQ(state->entry.location, c.location) << c.name;
        EXPECT_STREQ(state->entry.locationText, c.digits) << c.name;
        EXPECT_STREQ(state->entry.tagFile, c.tagFile) << c.name;
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(opened().empty()) << "opened " << opened().front();
    EXPECT_TRUE(state->location.lineTables.tables.empty());
}

TEST_F(ConvertLocation, LowerCaseListJumpIsAFileName) {
    // Only the upper-case spelling is special. In lower case an open is tried, and the entry
    // remains unconverted because no such file exists yet.
    EXPECT_EQ(convert("list_jump", kLineNumber, 2, qev::Pointer), qev::kSuccess);
    EXPECT_EQ(opened().size(), 1u) << "list_jump was not looked for";
    dir.write("list_jump", kThreeLines);
    EXPECT_EQ(toPointer("list_jump", 2), 4u);
    // The mixed spelling finds the table that the line before has built, which is why the count
    // stays at two opens.
    EXPECT_EQ(toLine("List_Jump", 9), 3u);
    EXPECT_EQ(opened().size(), 2u);
}

TEST_F(ConvertLocation, SpellingsOfOneNameShareATable) {
    dir.write("doc.txt", kThreeLines);
    dir.write("other.txt", "x\r\n");
    // With this, %D%.txt expands to doc.txt. Names are compared after expansion and without regard
    // to letter case, so the four spellings below meet in one table.
    variables()["D"] = "doc";
    EXPECT_EQ(toPointer("doc.txt", 2), 4u);
    EXPECT_EQ(toPointer("DOC.TXT", 3), 8u);
    EXPECT_EQ(toLine("Doc.Txt", 5), 2u);
    EXPECT_EQ(toLine("%D%.txt", 9), 3u);
    EXPECT_EQ(opened().size(), 1u) << "doc.txt was read more than once";
    EXPECT_EQ(toPointer("OTHER.TXT", 2), 3u);
    // Going back to the first file after another was measured shows that its table was kept and
    // not replaced.
    EXPECT_EQ(toPointer("doc.txt", 2), 4u);
    EXPECT_EQ(opened().size(), 2u) << "each file is read once";
}

TEST_F(ConvertLocation, ExactUpperCaseSpellingIsReadWhenBothExist) {
    dir.write("doc.txt", "x\r\n");
    dir.write("DOC.TXT", kThreeLines);
    // The name is looked up in upper case, so DOC.TXT is the exact match even though the entry is
    // spelt like the other file. Pointer 8 can only come from the three-line file; the one-line
    // file would give 3.
    EXPECT_EQ(toPointer("doc.txt", 3), 8u);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0], "DOC.TXT");
}

TEST_F(ConvertLocation, LongNamesAreNeverKept) {
    // 61 bytes and more: the table is built again for every entry.
    const std::string longName = std::string(57, 'n') + ".TXT";
    dir.write(longName, kThreeLines);
    EXPECT_EQ(toPointer(longName, 2), 4u);
    // The same name again costs a second open, as a name of 57 + 4 = 61 bytes is not held.
    EXPECT_EQ(toPointer(longName, 3), 8u);
    EXPECT_EQ(opened().size(), 2u);

    // Exactly 60 bytes is kept.
    const std::string sixty = std::string(56, 's') + ".TXT";
    dir.write(sixty, kThreeLines);
    EXPECT_EQ(toPointer(sixty, 2), 4u);
    EXPECT_EQ(toPointer(sixty, 3), 8u);
    EXPECT_EQ(opened().size(), 3u);

    // An expansion far longer than 500 bytes names the file whole.
    std::string dots;
    // 300 times two bytes put 600 in front of the 60-byte name. The limit applies to the expanded
    // name, so these 660 bytes are not held although the bare name is.
    for (int i = 0; i < 300; ++i) dots += "./";
    variables()["DOTS"] = dots;
    EXPECT_EQ(toLine("%DOTS%" + sixty, 5), 2u);
    EXPECT_EQ(toLine("%DOTS%" + sixty, 9), 3u);
    // Two opens for the 61-byte name, one for the 60-byte name and two for the expanded one.
    EXPECT_EQ(opened().size(), 5u);
    EXPECT_EQ(opened().back(), dots + sixty);
}

TEST_F(ConvertLocation, LongNamesAreKeptWhenAsked) {
    state->location.keepLongNames = true;
    const std::string longName = std::string(57, 'n') + ".TXT";
    dir.write(longName, kThreeLines);
    EXPECT_EQ(toPointer(longName, 2), 4u);
    EXPECT_EQ(toLine(longName, 9), 3u);
    // With the option on, the second conversion is served from the table, where the test above
    // needed another open.
    EXPECT_EQ(opened().size(), 1u);
    // Not upper-cased: another spelling reaches the same file under a name
    // of its own.
    EXPECT_EQ(toPointer(std::string(57, 'N') + ".txt", 2), 4u);
    // The first spelling still has its own table beside that of the second, so this lookup adds no
    // open.
    EXPECT_EQ(toPointer(longName, 3), 8u);
    EXPECT_EQ(opened().size(), 2u);
    // An empty name is never taken for a table held.
    EXPECT_EQ(convert("", kLineNumber, 2, qev::Pointer), qev::kSuccess);
}

// Entries that alternate between files: each file is opened once, and an
// entry whose table is held reads nothing and writes nothing to the console.
TEST_F(ConvertLocation, AlternatingFilesAreEachReadOnce) {
    dir.write("A.TXT", kThreeLines);
    dir.write("B.TXT", "x\r\nyy\r\n");
    // Both files are measured before the read is replaced, so each read counted from here on would
    // be one too many.
    ASSERT_EQ(toPointer("A.TXT", 2), 4u);
    ASSERT_EQ(toPointer("B.TXT", 2), 3u);
    int reads = 0;
    // A lambda that captures something cannot become a plain function pointer, so it reaches the
    // test's count through this static pointer.
    static int* counter = nullptr;
    counter = &reads;
    qev::platform::ops().read = [](int fd, void* buffer, std::size_t size) {
        ++*counter;
        return qev::platform::systemOps().read(fd, buffer, size);
    };
    console.clear();
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::uint32_t location;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"a.txt", kLineNumber, 3, 8}, {"B.TXT", kLineNumber, 3, 7},  {"A.TXT", kFilePointer, 5, 2},
        {"b.txt", kFilePointer, 5, 2}, {"A.TXT", kLineNumber, 9, 12}, {"B.TXT", kFilePointer, 0, 1},
    };
    for (const Case& c : cases) {
        const bool line = c.kind == kLineNumber;
        EXPECT_EQ(line ? toPointer(c.name, c.location) : toLine(c.name, c.location), c.expected) << c.name << " " << c.location;
    }
    EXPECT_EQ(opened().size(), 2u);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(console.out(), "") << hex(console.out(), 300);
    EXPECT_EQ(state->location.lineTables.tables.size(), 2u);
}

// Past the budget the least recently used table is dropped and measured
// again, with its console text, when it is named next; the values stay.
TEST_F(ConvertLocation, PastTheBudgetTheLeastRecentlyUsedTableIsMeasuredAgain) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) dir.write(name, kThreeLines);
    ASSERT_EQ(toPointer("A.TXT", 2), 4u);
    // The three files have the same bytes and names of equal length, so the size of one table
    // serves as the unit for the budgets below.
    const std::size_t oneTable = state->location.lineTables.bytesHeld;
    struct Case {
        const char* name;
        std::size_t tablesThatFit;
        std::vector<const char*> sequence;
        std::vector<const char*> measured;  // after the first A
    };
    // In the first case B is measured beside A, and using A makes B the oldest. C then drops B, A
    // is used again, B drops C, and C drops A, which makes B, C, B, C. With no room at all the
    // newest table is still held, so the first A and the second B are not measured.
    const Case cases[] = {
        {"two tables", 2, {"B", "A", "C", "A", "B", "C"}, {"B", "C", "B", "C"}},
        {"one table, as when only the last file is held", 1, {"B", "A", "A", "C", "B"}, {"B", "A", "C", "B"}},
        {"no room at all still holds the newest", 0, {"A", "B", "B", "A"}, {"B", "A"}},
    };
    const std::string reading = "\xcc\xa7\xb2\xd9\x8d\x73\x8f\xee\x95\xf1\x8e\xe6\x93\xbe\x92\x86...";
    for (const Case& c : cases) {
        // A fresh state drops the tables of the case before; the comment pointer set in SetUp has
        // to be set again with it.
        state = std::make_unique<Converting>();
        state->entry.keyText = noText;
        state->location.lineTables.budget = oneTable * c.tablesThatFit;
        ASSERT_EQ(toPointer("A.TXT", 2), 4u);
        // The first A is measured only to have a table in place, so its open is left out of the
        // record.
        opened().clear();
        std::vector<std::string> measured;
        std::uint32_t line = 0;
        for (const char* letter : c.sequence) {
            const std::string name = std::string(letter) + ".TXT";
            console.clear();
            const std::size_t before = opened().size();
            // The lines go round 1, 2, 3, 4, with pointers 0, 4, 8 and 12, so a table built again
            // is checked at varying places.
            line = line % 4 + 1;
            EXPECT_EQ(toPointer(name, line), (line - 1) * 4u) << c.name << ": " << name;
            // An open during the lookup is the sign that the table was not held. Then the console
            // must start with the measuring text, and otherwise it must be silent.
            if (opened().size() != before) {
                measured.push_back(letter);
                EXPECT_EQ(console.out().rfind(reading, 0), 0u) << c.name << ": " << name << " measured without its text";
            } else {
                EXPECT_EQ(console.out(), "") << c.name << ": " << name;
            }
        }
        EXPECT_EQ(measured, std::vector<std::string>(c.measured.begin(), c.measured.end())) << c.name;
        EXPECT_LE(state->location.lineTables.tables.size(), std::max<std::size_t>(c.tablesThatFit, 1)) << c.name;
    }
}

// A file that cannot be opened is not held: every entry that names it tries
// again, stays as it is, and is counted. Only regular files are read: a
// FIFO, a directory and a device are files that cannot be opened.
TEST_F(ConvertLocation, UnconvertedEntriesAreCounted) {
    dir.write("T.TXT", kThreeLines);
    // Opening a FIFO for reading normally blocks until a writer appears, so a converter that read
    // it like a file could hang here.
    ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
    ASSERT_EQ(::mkdir("DIR", 0755), 0);
    variables()["NULLDEV"] = "/dev/null";
    struct Case {
        const char* name;
        std::uint16_t kind;
        qev::ConversionOption conversion;
        bool counted;
    };
    // Seven of the ten entries are counted. The three others are the two T.TXT entries, which are
    // converted, and the MISSING.TXT line number for which a line number is asked, so that no file
    // is needed.
    const Case cases[] = {
        {"MISSING.TXT\r", kLineNumber, qev::Pointer, true}, {"T.TXT", kLineNumber, qev::Pointer, false},
        {"missing.txt", kFilePointer, qev::Line, true},     {"PIPE", kLineNumber, qev::Pointer, true},
        {"DIR", kFilePointer, qev::Line, true},              {"%NULLDEV%", kLineNumber, qev::Pointer, true},
        {"", kLineNumber, qev::Pointer, true},               {"MISSING.TXT", kLineNumber, qev::Line, false},
        {"T.TXT", kFilePointer, qev::Line, false},           {"MISSING.TXT", kLineNumber, qev::Pointer, true},
    };
    std::uint32_t count = 0;
    for (const Case& c : cases) {
        const qev::ExitCode code = convert(c.name, c.kind, 2, c.conversion);
        if (c.counted) {
            ++count;
            EXPECT_EQ(code, qev::kSuccess) << hex(c.name);
            EXPECT_EQ(state->entry.locationKind, c.kind) << hex(c.name);
            EXPECT_EQ(state->entry.location, 2u) << hex(c.name);
        }
        // The count is compared after every entry, so a wrong step shows at the entry that caused
        // it and cannot be evened out by a later one.
        EXPECT_EQ(state->location.unconvertedCount, count) << hex(c.name);
    }
    // The name comes from the first entry, without its trailing CR, and the later failures do not
    // replace it.
    EXPECT_EQ(state->location.firstUnconvertedName, "MISSING.TXT");
    EXPECT_EQ(state->location.lineTables.tables.size(), 1u) << "only T.TXT is held";
    EXPECT_EQ(std::count(opened().begin(), opened().end(), std::string("MISSING.TXT")), 2) << "missing.txt and the last";
}

}  // namespace

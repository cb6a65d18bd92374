// readLine over real files: line ends kept, LF line ends read as CR LF, NUL
// bytes between lines passed over, Ctrl-Z ending the input only at a line
// start, and long lines coming back in pieces of 1999 bytes; all without a
// seek of the input. readSourceLine over UTF-8 lists: the lines of their
// Shift-JIS form, and broken lines.
#include "scan/line_reader.h"
#include "scan/line_source.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/platform_guard.h"
#include "support/scratch_dir.h"
#include "system/file_stream.h"
#include "system/platform.h"

namespace {

using qevtest::hex;
using qevtest::sjisOf;

struct LineCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;  // what comes back before the end of input
};

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

std::vector<LineCase> lineCases() {
    const std::string x2500(2500, 'x');
    return {
        {"empty file", "", {}},
        {"last line without CR LF", "AB\r\nCD", {"AB\r\n", "CD"}},
        {"NUL NUL A CR LF", bytes("\0\0A\r\n", 5), {"A\r\n"}},
        {"NULs between lines", bytes("A\r\n\0\0\0B\r\n", 9), {"A\r\n", "B\r\n"}},
        {"NUL at the end of the file", bytes("A\r\n\0", 4), {"A\r\n"}},
        {"only NULs", std::string(5, '\0'), {}},
        {"NUL inside a line ends its text", bytes("AB\0CD\r\nE\r\n", 10), {"AB", "E\r\n"}},
        {"Ctrl-Z at a line start ends the input", "A\r\n\x1a" "B\r\nC\r\n", {"A\r\n"}},
        {"Ctrl-Z as the first byte", "\x1a" "A\r\n", {}},
        {"Ctrl-Z after NULs", bytes("\0\0\x1a" "A\r\n", 6), {}},
        {"Ctrl-Z inside a line is a byte", "A\x1a" "B\r\nC\r\n", {"A\x1a" "B\r\n", "C\r\n"}},
        {"empty line", "\r\n\r\nA", {"\r\n", "\r\n", "A"}},
        {"LF line ends read as CR LF", "A\nBB\n\nC", {"A\r\n", "BB\r\n", "\r\n", "C"}},
        {"LF-only empty line first", "\nA\n", {"\r\n", "A\r\n"}},
        {"LF and CR LF mixed", "A\r\nB\nC\r\n", {"A\r\n", "B\r\n", "C\r\n"}},
        {"CR alone does not end a line", "A\rB\r\n", {"A\rB\r\n"}},
        {"CR alone, then an LF end", "A\rB\n", {"A\rB\r\n"}},
        {"CR alone at the end of the file", "A\nB\r", {"A\r\n", "B\r"}},
        {"NUL then LF is an empty line", bytes("\0\n", 2), {"\r\n"}},
        {"NUL inside an LF line", bytes("AB\0C\nD\n", 7), {"AB", "D\r\n"}},
        {"Ctrl-Z after an LF line", "A\n\x1a" "B\n", {"A\r\n"}},
        {"2500-byte line", x2500 + "\r\n", {std::string(1999, 'x'), std::string(501, 'x') + "\r\n"}},
        {"1999 bytes and CR LF", std::string(1999, 'y') + "\r\nZ", {std::string(1999, 'y'), "\r\n", "Z"}},
        {"1998 bytes and CR LF split between CR and LF", std::string(1998, 'y') + "\r\n",
         {std::string(1998, 'y') + "\r", "\n"}},
        {"1997 bytes and CR LF fit", std::string(1997, 'y') + "\r\n", {std::string(1997, 'y') + "\r\n"}},
        {"1997 bytes and LF fit with their CR", std::string(1997, 'y') + "\n", {std::string(1997, 'y') + "\r\n"}},
        {"1998 bytes and LF: the CR fills the piece, the LF comes next", std::string(1998, 'y') + "\nZ\n",
         {std::string(1998, 'y') + "\r", "\n", "Z\r\n"}},
        {"1999 bytes and LF", std::string(1999, 'y') + "\nZ", {std::string(1999, 'y'), "\r\n", "Z"}},
        {"2500-byte line and LF", x2500 + "\n", {std::string(1999, 'x'), std::string(501, 'x') + "\r\n"}},
        {"NUL, 1997 bytes and LF", bytes("\0", 1) + std::string(1997, 'y') + "\n", {std::string(1997, 'y') + "\r\n"}},
        {"high bytes kept", "\x83\x5c\xb1\xff\r\n", {"\x83\x5c\xb1\xff\r\n"}},
    };
}

// The broken lines of a UTF-8 list come back as this and their text.
const std::string kBroken = "broken: ";

// Reads `file` through readLine, or as a UTF-8 list through readSourceLine,
// filling the stream `capacity` bytes at a time; returns the lines and
// leaves the last result in *last.
std::vector<std::string> readAll(const qevtest::ScratchDir& dir, const std::string& file, qev::LineRead* last,
                                 std::size_t capacity = qev::kStreamBufferSize, bool utf8 = false) {
    dir.write("list.txt", file);
    qev::InputFile input;
    std::vector<std::string> lines;
    int fd = qev::platform::ops().open(dir.file("list.txt").c_str(), qev::platform::OpenMode::Read);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open the list";
        *last = qev::LineRead::Failed;
        return lines;
    }
    qev::attachInput(input, fd, capacity);
    qev::LineSource source;
    source.utf8 = utf8;
    // The input is never set back, so that a pipe reads as a file does: a
    // seek the system would have to make fails here.
    qevtest::OpsGuard noSeek;
    qev::platform::ops().seek = [](int, long long, qev::platform::SeekFrom) -> long long { return -1; };
    char buffer[qev::kLineBufferSize];
    for (int guard = 0; guard < 100000; ++guard) {
        std::memset(buffer, 'Q', sizeof buffer);  // a missing NUL would show as Q
        *last = utf8 ? qev::readSourceLine(input, source, buffer) : qev::readLine(input, buffer);
        if (*last != qev::LineRead::Line) break;
        lines.emplace_back((source.broken ? kBroken : "") + std::string(buffer, strnlen(buffer, sizeof buffer)));
    }
    qev::closeInput(input);
    return lines;
}

bool isAscii(const std::string& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Each case is read with the stream's own buffer and with buffers of one and
// three bytes, so that every CR and LF also meets the end of a buffer. An
// ASCII file read as a UTF-8 list gives the same lines: it is its own
// Shift-JIS form.
TEST(ReadLine, EdgesOfLines) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (bool utf8 : {false, true})
    for (std::size_t capacity : {qev::kStreamBufferSize, std::size_t{1}, std::size_t{3}}) {
        for (const LineCase& c : lineCases()) {
            if (utf8 && !isAscii(c.file)) continue;
            qev::LineRead last = qev::LineRead::Line;
            std::vector<std::string> lines = readAll(dir, c.file, &last, capacity, utf8);
            std::string label = std::string(c.name) + " (buffer " + std::to_string(capacity) + (utf8 ? ", UTF-8" : "") + ")";
            EXPECT_EQ(last, qev::LineRead::End) << label << ": file " << hex(c.file);
            ASSERT_EQ(lines.size(), c.lines.size()) << label << ": file " << hex(c.file);
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i], c.lines[i]) << label << ": line " << i << " is " << hex(lines[i])
                                                << ", expected " << hex(c.lines[i]);
        }
    }
}

// The file with a CR put before every LF that has none.
std::string crLfForm(const std::string& file) {
    std::string out;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) out += '\r';
        out += file[i];
    }
    return out;
}

// The lines a file of CR LF line ends gives, read straight from the bytes:
// pieces up to an LF or of 1999 bytes, a NUL at a piece start passed over by
// one byte, a Ctrl-Z there ending the input, a NUL inside ending the text.
std::vector<std::string> linesOfCrLfFile(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find('\n', at);
        std::size_t size = end == std::string::npos ? file.size() - at : end - at + 1;
        if (size > qev::kLineBufferSize - 1) size = qev::kLineBufferSize - 1;
        if (file[at] == 26) break;
        if (file[at] == '\0') {
            ++at;
            continue;
        }
        std::string piece = file.substr(at, size);
        lines.push_back(piece.substr(0, piece.find('\0')));
        at += size;
    }
    return lines;
}

// The bytes in hex with runs of one byte shortened, "1998*61 0a 0d": the
// random files are long lines of one letter.
std::string runs(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = 1;
        while (i + n < bytes.size() && bytes[i + n] == bytes[i]) ++n;
        if (!out.empty()) out += ' ';
        if (n > 3) out += std::to_string(n) + "*";
        out += hex(bytes.substr(i, n > 3 ? 1 : n));
        i += n;
    }
    return out;
}

// Random lists with LF, CR LF and lone CR line ends, lines around the length
// of the line buffer, NUL and Ctrl-Z bytes: each gives exactly the lines of
// its CR LF form, and the CR LF form the lines its bytes hold.
TEST(ReadLine, LfListsGiveTheLinesOfTheirCrLfForm) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::mt19937 random(20261220);
    const std::string ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", std::string(1, '\0'), "\x1a", ""};
    for (int round = 0; round < 300; ++round) {
        std::string file;
        int lineCount = static_cast<int>(random() % 6);
        for (int i = 0; i < lineCount; ++i) {
            std::size_t length = random() % 2 == 0 ? random() % 8 : 1990 + random() % 15;
            file += std::string(length, static_cast<char>('a' + i));
            file += ends[random() % (sizeof ends / sizeof ends[0])];
        }
        const std::string crLf = crLfForm(file);
        const std::vector<std::string> expected = linesOfCrLfFile(crLf);
        std::size_t capacity = round % 3 == 0 ? qev::kStreamBufferSize : 1 + random() % 2100;
        const std::string* forms[] = {&file, &crLf};
        for (const std::string* form : forms)
        for (bool utf8 : {false, true}) {
            qev::LineRead last = qev::LineRead::Line;
            std::vector<std::string> lines = readAll(dir, *form, &last, capacity, utf8);
            EXPECT_EQ(last, qev::LineRead::End);
            EXPECT_EQ(lines, expected) << "round " << round << (form == &file ? ", as written" : ", CR LF form")
                                       << (utf8 ? ", as UTF-8" : "") << ", buffer " << capacity
                                       << ": file " << runs(*form);
        }
    }
}

// A UTF-8 list gives the lines that its Shift-JIS form (made here with
// iconv) gives through readLine: Japanese text, half-width katakana, LF and
// CR LF, the byte order mark skipped, and lines longer than the line buffer
// and than the stream's buffer, whose pieces are cut from their Shift-JIS
// bytes (a double-byte character may then fall across two pieces, as it
// does in the Shift-JIS file).
TEST(ReadSourceLine, Utf8ListsGiveTheLinesOfTheirShiftJisForm) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string kanji;
    for (int i = 0; i < 1500; ++i) kanji += "二";
    std::string huge;
    for (int i = 0; i < 4000; ++i) huge += "資料ﾃﾞｰﾀ";  // 72 000 bytes
    const std::string files[] = {
        "docs\\readme.txt(2):二行目\n資料\\議事.txt(1):決定\r\n",
        "KEY = ﾃﾞｰﾀ.TXT (3) ｶﾀｶﾅ\r\nｷｰ = 表示.TXT <12>\n",
        "\xEF\xBB\xBF" "先頭(1):印\n次(2)\n",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\r\n",
        "A" + kanji + "\n",                           // 3001 bytes in Shift-JIS
        kanji + "\r\n" + kanji + kanji,             // the last without a line end
        std::string(1997, 'y') + "二\n",              // the CR falls past the piece
        std::string(1998, 'y') + "二\r\n",
        huge + "\n" + huge,                            // beyond the stream's buffer
        std::string("\0\0二\n\x1a" "後\n", 11),      // NUL and Ctrl-Z at a line start
        "前\n\0\0",
        "二\x1a三\r\n",                               // a Ctrl-Z inside a line is a byte
    };
    for (const std::string& file : files) {
        std::string sjisForm;
        const bool bom = file.rfind("\xEF\xBB\xBF", 0) == 0;
        ASSERT_TRUE(qevtest::convertBytes("UTF-8", "CP932", file.substr(bom ? 3 : 0), &sjisForm)) << hex(file, 200);
        qev::LineRead last = qev::LineRead::Line;
        const std::vector<std::string> expected = readAll(dir, sjisForm, &last);
        for (std::size_t capacity : {qev::kStreamBufferSize, std::size_t{1}, std::size_t{7}}) {
            std::vector<std::string> lines = readAll(dir, file, &last, capacity, true);
            EXPECT_EQ(last, qev::LineRead::End);
            EXPECT_EQ(lines, expected) << "buffer " << capacity << ": file " << hex(file, 200);
        }
    }
}

// Random UTF-8 lists of one-, two- and three-byte characters, with every kind
// of line end, NUL and Ctrl-Z bytes, and lines whose Shift-JIS form is about
// as long as the line buffer: each gives the lines of its Shift-JIS form.
TEST(ReadSourceLine, RandomUtf8ListsGiveTheLinesOfTheirShiftJisForm) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::mt19937 random(20261221);
    const std::string pieces[] = {"a", "Z", "二", "表", "ｱ", "ﾞ", "\r", "\n", "\r\n", std::string(1, '\0'), "\x1a"};
    const std::size_t pieceCount = sizeof pieces / sizeof pieces[0];
    for (int round = 0; round < 200; ++round) {
        std::string file;
        const int lineCount = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < lineCount; ++i) {
            // Mostly one kind of character, so that the Shift-JIS length is
            // near the buffer's for some lines.
            const std::string& body = pieces[random() % 6];
            const std::size_t length = random() % 2 == 0 ? random() % 6 : 990 + random() % 1020;
            for (std::size_t k = 0; k < length; ++k) file += random() % 50 == 0 ? pieces[random() % pieceCount] : body;
            file += pieces[6 + random() % 3];
        }
        std::string sjisForm;
        ASSERT_TRUE(qevtest::convertBytes("UTF-8", "CP932", file, &sjisForm));
        qev::LineRead last = qev::LineRead::Line;
        const std::vector<std::string> expected = readAll(dir, sjisForm, &last);
        const std::size_t capacity = round % 2 == 0 ? qev::kStreamBufferSize : 1 + random() % 3000;
        std::vector<std::string> lines = readAll(dir, file, &last, capacity, true);
        EXPECT_EQ(last, qev::LineRead::End);
        EXPECT_EQ(lines, expected) << "round " << round << ", buffer " << capacity << ": file " << hex(file, 120);
    }
}

// A line that is not UTF-8, or holds a character that Shift-JIS lacks, comes
// back once, marked broken, with the Shift-JIS of its text up to the first
// byte that does not convert; the lines around it are read as usual.
TEST(ReadSourceLine, BrokenLinesComeBackMarkedWithTheirTextAsFarAsItConverts) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string longText(2500, 'z');
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a byte that is no UTF-8", "A(1)\nbad\xFF rest\r\nB(2)\n",
         {"A(1)\r\n", kBroken + "bad", "B(2)\r\n"}},
        {"a character Shift-JIS lacks", "一\n表示\xF0\x9F\x98\x80x\n", {sjisOf("一") + "\r\n", kBroken + sjisOf("表示")}},
        {"a surrogate", "A\xED\xA0\x80\n", {kBroken + "A"}},
        {"an overlong form", "\xC0\xAFZ\n", {kBroken}},
        {"cut at the end of the file", "A\n決\xE5\xAE", {"A\r\n", kBroken + sjisOf("決")}},
        {"a mark that is not first", "A\n\xEF\xBB\xBF" "B\n", {"A\r\n", kBroken}},
        {"broken after the mark", "\xEF\xBB\xBF" "x\x80\n", {kBroken + "x"}},
        {"a broken line longer than the buffer is one line", longText + "\xFF\nA\n",
         {kBroken + longText.substr(0, 1999), "A\r\n"}},
        {"a CR before the broken byte is shown", "ab\r\xFF\r\n", {kBroken + "ab\r"}},
    };
    for (const Case& c : cases) {
        for (std::size_t capacity : {qev::kStreamBufferSize, std::size_t{1}}) {
            qev::LineRead last = qev::LineRead::Line;
            std::vector<std::string> lines = readAll(dir, c.file, &last, capacity, true);
            EXPECT_EQ(last, qev::LineRead::End) << c.name;
            ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ": file " << hex(c.file, 40);
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i], c.lines[i]) << c.name << ": line " << i << " is " << hex(lines[i], 40);
        }
    }
}

TEST(ReadLine, EndOfInputRepeats) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("list.txt", "A");
    qev::InputFile input;
    ASSERT_TRUE(qev::openInput(input, dir.file("list.txt").c_str()));
    char buffer[qev::kLineBufferSize];
    EXPECT_EQ(qev::readLine(input, buffer), qev::LineRead::Line);
    EXPECT_EQ(qev::readLine(input, buffer), qev::LineRead::End);
    EXPECT_EQ(qev::readLine(input, buffer), qev::LineRead::End);
    qev::closeInput(input);
}

// NUL bytes that straddle the end of the 64 KiB read buffer are still passed
// over one at a time, and the line after them comes back whole.
TEST(ReadLine, NulsAcrossTheReadBuffer) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string file;
    while (file.size() + 1000 < qev::kStreamBufferSize - 3) file += std::string(998, 'a') + "\r\n";
    std::size_t filler = qev::kStreamBufferSize - 3 - file.size();
    file += std::string(filler - 2, 'b') + "\r\n";
    const std::size_t linesBefore = file.size() / 1000 + 1;
    file += std::string(7, '\0');  // bytes 65533 to 65539
    file += "TAIL\r\n";
    qev::LineRead last = qev::LineRead::Line;
    std::vector<std::string> lines = readAll(dir, file, &last);
    EXPECT_EQ(last, qev::LineRead::End);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), "TAIL\r\n") << hex(lines.back());
}

long failingRead(int, void*, std::size_t) { return -1; }

TEST(ReadLine, ReadFailureGivesMinusTwo) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("list.txt", "A\r\n");
    qev::InputFile input;
    ASSERT_TRUE(qev::openInput(input, dir.file("list.txt").c_str()));
    char buffer[qev::kLineBufferSize];
    {
        qevtest::OpsGuard guard;
        qev::platform::ops().read = failingRead;
        EXPECT_EQ(qev::readLine(input, buffer), qev::LineRead::Failed);
    }
    qev::closeInput(input);

    // A UTF-8 list whose line cannot be read whole fails as well.
    ASSERT_TRUE(qev::openInput(input, dir.file("list.txt").c_str()));
    qev::LineSource source;
    source.utf8 = true;
    {
        qevtest::OpsGuard guard;
        qev::platform::ops().read = failingRead;
        EXPECT_EQ(qev::readSourceLine(input, source, buffer), qev::LineRead::Failed);
    }
    qev::closeInput(input);
}

}  // namespace

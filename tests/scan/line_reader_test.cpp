// readLine over real files: line ends kept, LF line ends read as CR LF, NUL
// bytes between lines passed over, Ctrl-Z ending the input only at a line
// start, and long lines coming back in pieces of 1999 bytes; all without a
// seek of the input.
#include "scan/line_reader.h"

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

// Reads `file` through readLine, filling the stream `capacity` bytes at a
// time; returns the lines and leaves the last result in *last.
std::vector<std::string> readAll(const qevtest::ScratchDir& dir, const std::string& file, qev::LineRead* last,
                                 std::size_t capacity = qev::kStreamBufferSize) {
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
    // The input is never set back, so that a pipe reads as a file does: a
    // seek the system would have to make fails here.
    qevtest::OpsGuard noSeek;
    qev::platform::ops().seek = [](int, long long, qev::platform::SeekFrom) -> long long { return -1; };
    char buffer[qev::kLineBufferSize];
    for (int guard = 0; guard < 100000; ++guard) {
        std::memset(buffer, 'Q', sizeof buffer);  // a missing NUL would show as Q
        *last = qev::readLine(input, buffer);
        if (*last != qev::LineRead::Line) break;
        lines.emplace_back(buffer, strnlen(buffer, sizeof buffer));
    }
    qev::closeInput(input);
    return lines;
}

// Each case is read with the stream's own buffer and with buffers of one and
// three bytes, so that every CR and LF also meets the end of a buffer.
TEST(ReadLine, EdgesOfLines) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (std::size_t capacity : {qev::kStreamBufferSize, std::size_t{1}, std::size_t{3}}) {
        for (const LineCase& c : lineCases()) {
            qev::LineRead last = qev::LineRead::Line;
            std::vector<std::string> lines = readAll(dir, c.file, &last, capacity);
            std::string label = std::string(c.name) + " (buffer " + std::to_string(capacity) + ")";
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
        for (const std::string* form : forms) {
            qev::LineRead last = qev::LineRead::Line;
            std::vector<std::string> lines = readAll(dir, *form, &last, capacity);
            EXPECT_EQ(last, qev::LineRead::End);
            EXPECT_EQ(lines, expected) << "round " << round << (form == &file ? ", as written" : ", CR LF form")
                                       << ", buffer " << capacity << ": file " << runs(*form);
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
}

}  // namespace

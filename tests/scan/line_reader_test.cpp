// readLine over real files: line ends kept, NUL bytes between lines passed
// over, Ctrl-Z ending the input only at a line start, and long lines coming
// back in pieces of 1999 bytes.
#include "scan/line_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/file_stream.h"
#include "run/platform.h"
#include "run/scratch.h"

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
        {"LF-only lines", "A\nBB\n\nC", {"A\n", "BB\n", "\n", "C"}},
        {"CR alone does not end a line", "A\rB\r\n", {"A\rB\r\n"}},
        {"2500-byte line", x2500 + "\r\n", {std::string(1999, 'x'), std::string(501, 'x') + "\r\n"}},
        {"1999 bytes and CR LF", std::string(1999, 'y') + "\r\nZ", {std::string(1999, 'y'), "\r\n", "Z"}},
        {"1998 bytes and CR LF split between CR and LF", std::string(1998, 'y') + "\r\n",
         {std::string(1998, 'y') + "\r", "\n"}},
        {"1997 bytes and CR LF fit", std::string(1997, 'y') + "\r\n", {std::string(1997, 'y') + "\r\n"}},
        {"high bytes kept", "\x83\x5c\xb1\xff\r\n", {"\x83\x5c\xb1\xff\r\n"}},
    };
}

// Reads `file` through openInput and readLine; returns the lines and leaves
// the last result in *last.
std::vector<std::string> readAll(const qevtest::ScratchDir& dir, const std::string& file, int* last) {
    dir.write("list.txt", file);
    qev::InputFile input;
    std::vector<std::string> lines;
    if (!qev::openInput(input, dir.file("list.txt").c_str())) {
        ADD_FAILURE() << "cannot open the list";
        *last = -99;
        return lines;
    }
    char buffer[qev::kLineBufferSize];
    for (int guard = 0; guard < 100000; ++guard) {
        std::memset(buffer, 'Q', sizeof buffer);  // a missing NUL would show as Q
        *last = qev::readLine(input, buffer);
        if (*last != qev::kLineRead) break;
        lines.emplace_back(buffer, strnlen(buffer, sizeof buffer));
    }
    qev::closeInput(input);
    return lines;
}

TEST(ReadLine, EdgesOfLines) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (const LineCase& c : lineCases()) {
        int last = 0;
        std::vector<std::string> lines = readAll(dir, c.file, &last);
        EXPECT_EQ(last, qev::kEndOfInput) << c.name << ": file " << hex(c.file);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ": file " << hex(c.file);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << c.name << ": line " << i << " is " << hex(lines[i]) << ", expected "
                                            << hex(c.lines[i]);
    }
}

TEST(ReadLine, EndOfInputRepeats) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("list.txt", "A");
    qev::InputFile input;
    ASSERT_TRUE(qev::openInput(input, dir.file("list.txt").c_str()));
    char buffer[qev::kLineBufferSize];
    EXPECT_EQ(qev::readLine(input, buffer), qev::kLineRead);
    EXPECT_EQ(qev::readLine(input, buffer), qev::kEndOfInput);
    EXPECT_EQ(qev::readLine(input, buffer), qev::kEndOfInput);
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
    int last = 0;
    std::vector<std::string> lines = readAll(dir, file, &last);
    EXPECT_EQ(last, qev::kEndOfInput);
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
        EXPECT_EQ(qev::readLine(input, buffer), qev::kReadFailed);
    }
    qev::closeInput(input);
}

}  // namespace

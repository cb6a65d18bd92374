// One index line at a time through parseIndexLine: the forms of a line, the
// keys that take no location, and the lines refused with a report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/run_state_fixture.h"
#include "parse/index_list_reader.h"

namespace qev {
namespace {

using qevtest::ConsoleCapture;
using qevtest::hex;
using qevtest::kInvalidCommandText;
using qevtest::kInvalidLineNumberText;
using qevtest::lineReport;

void putLine(RunState& state, const std::string& line) {
    ASSERT_LT(line.size(), sizeof state.reader.lineBuffer);
    std::memset(state.reader.lineBuffer, 0, sizeof state.reader.lineBuffer);
    std::memcpy(state.reader.lineBuffer, line.data(), line.size());
}

constexpr std::uint16_t kUntouched = 9;

struct AcceptedLine {
    const char* name;
    std::string line;
    std::string keyText;
    std::string tagFile;
    bool hasLocation;
    std::uint32_t location;
    std::uint16_t locationKind;
};

TEST(IndexLine, FormsOfALine) {
    const AcceptedLine cases[] = {
        {"paren", "KEY = FILE.TXT (12)\r\n", "KEY \r\n", "FILE.TXT", true, 12, 0},
        {"written by the builder", "KEY=FILE.TXT (0000012)\r\n", "KEY \r\n", "FILE.TXT", true, 12, 0},
        {"pointer and comment", "KEY = FILE.TXT <123> comment\r\n", "KEY  comment\r\n", "FILE.TXT", true, 123, 1},
        {"paren colon", "KEY = FILE.TXT (12):comment\r\n", "KEY comment\r\n", "FILE.TXT", true, 12, 0},
        {"paren blank colon", "KEY = FILE.TXT (12) : comment\r\n", "KEY  : comment\r\n", "FILE.TXT", true, 12, 0},
        {"glued text dropped", "KEY = FILE.TXT (12)xyz comment\r\n", "KEY  comment\r\n", "FILE.TXT", true, 12, 0},
        {"bare number", "KEY = FILE.TXT 12 comment\r\n", "KEY  comment\r\n", "FILE.TXT", true, 12, 0},
        {"no location", "KEY = FILE.TXT\r\n", "KEY", "FILE.TXT\r\n", false, 0, 0},
        {"name colon", "KEY = FILE.TXT:comment\r\n", "KEY comment\r\n", "FILE.TXT", false, 0, 0},
        {"drive", "KEY = A:FILE.TXT(1)\r\n", "KEY \r\n", "A:FILE.TXT", true, 1, 0},
        {"dollar key", "$TITLE = some text (x)\r\n", "$TITLE", "some text (x)\r\n", false, 0, kUntouched},
        {"empty key", "= FILE.TXT (1)\r\n", " \r\n", "FILE.TXT", true, 1, 0},
        // Beyond the basic forms.
        {"angle key", ">NAME = other text <1>\r\n", ">NAME", "other text <1>\r\n", false, 0, kUntouched},
        {"key ending last line", "KEY=", "KEY", "", false, 0, 0},
        {"builder pointer line", "KEY=DOC\\A.TXT <0004711>\r\n", "KEY \r\n", "DOC\\A.TXT", true, 4711, 1},
        {"leading blanks and tabs", " \tKEY\t=\tFILE.TXT (2)\r\n", "KEY \r\n", "FILE.TXT", true, 2, 0},
        {"largest location", "KEY = F (4294967295)\r\n", "KEY \r\n", "F", true, 4294967295u, 0},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const AcceptedLine& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        state->entry = Entry{};
        state->entry.locationKind = kUntouched;
        state->entry.location = 77;
        ASSERT_EQ(parseIndexLine(state->reader, state->entry), kLineReady);
        EXPECT_EQ(std::string(state->entry.keyText), c.keyText) << hex(state->entry.keyText);
        EXPECT_EQ(std::string(state->entry.tagFile), c.tagFile) << hex(state->entry.tagFile);
        EXPECT_EQ(state->entry.locationText[0] != '\0', c.hasLocation) << hex(state->entry.locationText);
        EXPECT_EQ(state->entry.location, c.location);
        EXPECT_EQ(state->entry.locationKind, c.locationKind);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

TEST(IndexLine, CommentAndEmptyLinesAreSkippedSilently) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"comment with equals", "; KEY = FILE.TXT (1)\r\n"},
        {"comment after blanks", " \t;KEY=FILE.TXT\r\n"},
        {"empty", "\r\n"},
        {"blanks and tabs", "  \t \r\n"},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        EXPECT_EQ(parseIndexLine(state->reader, state->entry), kSkipLine);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

TEST(IndexLine, RefusedLineIsReportedWithItsKey) {
    const struct {
        const char* name;
        std::string line;
        const std::string& message;
        std::string shown;
    } cases[] = {
        {"key alone", "KEY\r\n", kInvalidCommandText, "KEY"},
        {"key and comment", "KEY comment\r\n", kInvalidCommandText, "KEY"},
        {"nothing after equals", "KEY =\r\n", kInvalidCommandText, "KEY"},
        {"blanks after equals", "KEY \t= \t \r\n", kInvalidCommandText, "KEY"},
        {"key alone without line end", "KEY", kInvalidCommandText, "KEY"},
        {"leading blanks shown", "  KEY\r\n", kInvalidCommandText, "  KEY"},
        {"long key cut at 45 bytes", std::string(50, 'K') + "\r\n", kInvalidCommandText, std::string(45, 'K')},
        {"double equals", "KEY == FILE.TXT (1)\r\n", kInvalidLineNumberText, "KEY"},
        {"blanks in brackets", "KEY = FILE.TXT ( 1 )\r\n", kInvalidLineNumberText, "KEY"},
        {"no closing bracket", "KEY = FILE.TXT (12\r\n", kInvalidLineNumberText, "KEY"},
        {"sign in pointer", "KEY = FILE.TXT <-5>\r\n", kInvalidLineNumberText, "KEY"},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        state->reader.currentLine = 12;
        console.clear();
        EXPECT_EQ(parseIndexLine(state->reader, state->entry), kSkipLine);
        std::string expected = lineReport("00012", c.message, c.shown);
        EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out()) << "\nexpected " << hex(expected);
    }
}

}  // namespace
}  // namespace qev

// One text TAG list line at a time through parseTagLine: the forms a line
// may take, the lines that are skipped without a word, and the lines that
// are refused with a report on standard output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/run_state_fixture.h"
#include "parse/tag_list_reader.h"

namespace qev {
namespace {

using qevtest::ConsoleCapture;
using qevtest::hex;
using qevtest::kInvalidLineNumberText;
using qevtest::lineReport;

void putLine(RunState& state, const std::string& line) {
    ASSERT_LT(line.size(), sizeof state.reader.lineBuffer);
    std::memset(state.reader.lineBuffer, 0, sizeof state.reader.lineBuffer);
    std::memcpy(state.reader.lineBuffer, line.data(), line.size());
}

struct AcceptedLine {
    const char* name;
    std::string line;
    std::string tagFile;
    bool hasLocation;
    std::uint32_t location;
    std::uint16_t locationKind;
    std::string keyText;
};

TEST(TagLine, FormsOfALine) {
    const AcceptedLine cases[] = {
        {"paren colon", "FILE.TXT(12):comment\r\n", "FILE.TXT", true, 12, 0, "comment"},
        {"blanks around", "FILE.TXT (12) : comment\r\n", "FILE.TXT", true, 12, 0, " comment"},
        {"paren glued", "FILE.TXT(12)comment\r\n", "FILE.TXT", true, 12, 0, "comment"},
        {"paren two colons", "FILE.TXT(12)::comment\r\n", "FILE.TXT", true, 12, 0, ":comment"},
        {"pointer", "FILE.TXT<1234>comment\r\n", "FILE.TXT", true, 1234, 1, "comment"},
        {"bare blank", "FILE.TXT 12 comment\r\n", "FILE.TXT", true, 12, 0, "comment"},
        {"bare colon", "FILE.TXT 12:comment\r\n", "FILE.TXT", true, 12, 0, "comment"},
        {"bare alone", "FILE.TXT 12\r\n", "FILE.TXT", true, 12, 0, ""},
        {"name colon", "FILE.TXT:comment\r\n", "FILE.TXT", false, 0, 0, "comment"},
        {"name two colons", "FILE.TXT::comment\r\n", "FILE.TXT", false, 0, 0, "comment"},
        {"blank colon", "FILE.TXT :comment\r\n", "FILE.TXT", true, 0, 0, "comment"},
        {"name alone", "FILE.TXT\r\n", "FILE.TXT", false, 0, 0, ""},
        {"drive", "A:FILE.TXT(3)\r\n", "A:FILE.TXT", true, 3, 0, ""},
        {"drive then colon", "A:B:Z\r\n", "A:B", false, 0, 0, "Z"},
        {"empty parens", "FILE.TXT()\r\n", "FILE.TXT", true, 0, 0, ""},
        // Beyond the basic forms.
        {"leading zeros", "FILE.TXT(0012)\r\n", "FILE.TXT", true, 12, 0, ""},
        {"second bracket is comment", "FILE.TXT(12)(13)\r\n", "FILE.TXT", true, 12, 0, "(13)"},
        {"two bare numbers", "FILE.TXT 1 2\r\n", "FILE.TXT", true, 1, 0, "2"},
        {"largest location", "FILE.TXT<4294967295>\r\n", "FILE.TXT", true, 4294967295u, 1, ""},
        {"leading blanks and tab", " \tFILE.TXT(5):x\r\n", "FILE.TXT", true, 5, 0, "x"},
        {"tab before number", "FILE.TXT\t7\tnote\r\n", "FILE.TXT", true, 7, 0, "note"},
        {"LF alone after bracket", "FILE.TXT(12)\n", "FILE.TXT", true, 12, 0, "\n"},
        {"last line without line end", "FILE.TXT(12):x", "FILE.TXT", true, 12, 0, "x"},
        {"last line bare number", "FILE.TXT 12", "FILE.TXT", true, 12, 0, ""},
        {"blanks only without line end", "   ", "", false, 0, 0, ""},
        {"comment keeps its case and blanks", "F.TXT(1):  Mixed Case \r\n", "F.TXT", true, 1, 0, "  Mixed Case "},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const AcceptedLine& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        state->entry = Entry{};
        state->entry.locationKind = 9;
        std::uint32_t before = state->reader.currentLine;
        ASSERT_EQ(parseTagLine(state->analysis()), kLineReady);
        EXPECT_EQ(state->reader.currentLine, before + 1);
        EXPECT_EQ(std::string(state->entry.tagFile), c.tagFile) << hex(state->entry.tagFile);
        EXPECT_EQ(state->entry.locationText[0] != '\0', c.hasLocation) << hex(state->entry.locationText);
        EXPECT_EQ(state->entry.location, c.location);
        EXPECT_EQ(state->entry.locationKind, c.locationKind);
        EXPECT_EQ(std::string(state->entry.keyText), c.keyText) << hex(state->entry.keyText);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

TEST(TagLine, CommentAndEmptyLinesAreSkippedSilentlyButCounted) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"blanks and tabs", " \t  \r\n"},
        {"empty", "\r\n"},
        {"comment", ";FILE.TXT(12):not an entry\r\n"},
        {"comment after blanks", "  \t; x\r\n"},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        std::uint32_t before = state->reader.currentLine;
        EXPECT_EQ(parseTagLine(state->analysis()), kSkipLine);
        EXPECT_EQ(state->reader.currentLine, before + 1);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

TEST(TagLine, RefusedLocationIsReportedWithTheNameAndSkipped) {
    const std::string longName(60, 'N');
    const struct {
        const char* name;
        std::string line;
        std::uint32_t lineBefore;
        std::string number;  // as the report shows it
        std::string shown;   // the start of the line that the report shows
    } cases[] = {
        {"word as bare number", "FILE.TXT comment text\r\n", 0, "00001", "FILE.TXT"},
        {"blanks in brackets", "FILE.TXT( 12 )\r\n", 41, "00042", "FILE.TXT"},
        {"no closing bracket", "FILE.TXT(12\r\n", 6, "00007", "FILE.TXT"},
        {"no closing angle", "FILE.TXT<12)\r\n", 6, "00007", "FILE.TXT"},
        {"plus sign", "FILE.TXT(+12)\r\n", 0, "00001", "FILE.TXT"},
        {"minus sign", "FILE.TXT(-1)\r\n", 0, "00001", "FILE.TXT"},
        {"above 32 bits", "FILE.TXT(4294967296)\r\n", 0, "00001", "FILE.TXT"},
        {"bare number then LF alone", "FILE.TXT 12\n", 0, "00001", "FILE.TXT"},
        {"leading blanks shown", "  FILE.TXT(x)\r\n", 0, "00001", "  FILE.TXT"},
        {"long name cut at 45 bytes", longName + "(1\r\n", 0, "00001", longName.substr(0, 45)},
        {"line number past five digits", "FILE.TXT(z)\r\n", 123455, "123456", "FILE.TXT"},
    };
    auto state = qevtest::makeState();
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*state, c.line);
        state->reader.currentLine = c.lineBefore;
        console.clear();
        EXPECT_EQ(parseTagLine(state->analysis()), kSkipLine);
        std::string expected = lineReport(c.number, kInvalidLineNumberText, c.shown);
        EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out()) << "\nexpected " << hex(expected);
    }
}

TEST(TagLine, LineAfterARefusedLineIsParsedAsUsual) {
    auto state = qevtest::makeState();
    ConsoleCapture console;
    putLine(*state, "FILE.TXT(12\r\n");
    ASSERT_EQ(parseTagLine(state->analysis()), kSkipLine);
    putLine(*state, "NEXT.TXT(3):ok\r\n");
    ASSERT_EQ(parseTagLine(state->analysis()), kLineReady);
    EXPECT_STREQ(state->entry.tagFile, "NEXT.TXT");
    EXPECT_EQ(state->entry.location, 3u);
    EXPECT_STREQ(state->entry.keyText, "ok");
    EXPECT_EQ(state->reader.currentLine, 2u);
}

}  // namespace
}  // namespace qev

// One index line at a time through parseIndexLine: the forms of a line, the
// keys that take no location, and the lines refused, with a report when the
// reader prints its refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parse/index_list_reader.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/console_texts.h"
#include "support/list_reader_fixture.h"

namespace qev {
namespace {

using qevtest::ConsoleCapture;
using qevtest::hex;
using qevtest::kInvalidCommandText;
using qevtest::kInvalidLineNumberText;
using qevtest::lineReport;

using qevtest::kEntry;
using qevtest::kSkipped;
using qevtest::putLine;

// Preset in entry.locationKind before each parse. It differs from the 0 and 1 that a parsed line
// gives, so a row expecting it back proves that the parser wrote no kind for that line: the two
// rows whose key starts with "$" or ">".
constexpr std::uint16_t kUntouched = 9;

// One line that must parse, with the entry fields it must leave. The rows cover what may stand
// between the file name and the comment, as each form moves the point where the name ends and the
// rest of the line begins.
struct AcceptedLine {
    const char* name;
    std::string line;
    // The key, one blank and whatever followed the location, line end included. "KEY = FILE.TXT
    // <123> comment" therefore has two blanks, one put in and one from the line, while a colon
    // glued to the bracket is dropped and "(12):comment" gives "KEY comment". With neither
    // location nor colon it is the bare key.
    std::string keyText;
    // The line end stays in the name when nothing after the name cuts it off: "KEY = FILE.TXT"
    // gives the name with its CR LF.
    std::string tagFile;
    // Checked against the location text being non-empty, not against the number, so an absent
    // location and a location of 0 stay apart.
    bool hasLocation;
    std::uint32_t location;
    // 0 for a number in parentheses or without brackets, 1 for one in angle brackets.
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
    auto reader = std::make_unique<ListReader>();
    // With reports on, a refusal would print, so the empty console checked after the loop also
    // covers warnings about lines that are accepted.
    reader->reportRefusals = true;
    ConsoleCapture console;
    for (const AcceptedLine& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*reader, c.line);
        Entry entry;
        entry.locationKind = kUntouched;
        // No row expects 77, so a parser that left the field alone would fail. Even the rows
        // without a location expect 0 here, the "$" and ">" keys included.
        entry.location = 77;
        // Stops the test at the first line not accepted, as the fields below mean nothing without
        // an entry.
        ASSERT_EQ(parseIndexLine(*reader, entry), kEntry);
        EXPECT_EQ(std::string(entry.keyText), c.keyText) << hex(entry.keyText);
        EXPECT_EQ(std::string(entry.tagFile), c.tagFile) << hex(entry.tagFile);
        EXPECT_EQ(entry.locationText[0] != '\0', c.hasLocation) << hex(entry.locationText);
        EXPECT_EQ(entry.location, c.location);
        EXPECT_EQ(entry.locationKind, c.locationKind);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

// The semicolon decides before the equals sign does: "; KEY = FILE.TXT (1)" would otherwise be a
// valid line. Blanks and tabs may stand before it.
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
    auto reader = std::make_unique<ListReader>();
    reader->reportRefusals = true;
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*reader, c.line);
        Entry entry;
        EXPECT_EQ(parseIndexLine(*reader, entry), kSkipped);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

// Two kinds of refusal are told apart: no equals sign, or nothing but blanks after it, is
// NoEquals; a name followed by something that is no valid location is BadLocation.
TEST(IndexLine, RefusedLineIsReportedWithItsKey) {
    const struct {
        const char* name;
        std::string line;
        const std::string& message;
        Refusal why;
        // The part of the line that the report quotes: leading blanks and the first word, cut at
        // 45 bytes, so a key of 50 K's shows 45 of them.
        std::string shown;
    } cases[] = {
        {"key alone", "KEY\r\n", kInvalidCommandText, Refusal::NoEquals, "KEY"},
        {"key and comment", "KEY comment\r\n", kInvalidCommandText, Refusal::NoEquals, "KEY"},
        {"nothing after equals", "KEY =\r\n", kInvalidCommandText, Refusal::NoEquals, "KEY"},
        {"blanks after equals", "KEY \t= \t \r\n", kInvalidCommandText, Refusal::NoEquals, "KEY"},
        {"key alone without line end", "KEY", kInvalidCommandText, Refusal::NoEquals, "KEY"},
        {"leading blanks shown", "  KEY\r\n", kInvalidCommandText, Refusal::NoEquals, "  KEY"},
        {"long key cut at 45 bytes", std::string(50, 'K') + "\r\n", kInvalidCommandText, Refusal::NoEquals, std::string(45, 'K')},
        {"double equals", "KEY == FILE.TXT (1)\r\n", kInvalidLineNumberText, Refusal::BadLocation, "KEY"},
        {"blanks in brackets", "KEY = FILE.TXT ( 1 )\r\n", kInvalidLineNumberText, Refusal::BadLocation, "KEY"},
        {"no closing bracket", "KEY = FILE.TXT (12\r\n", kInvalidLineNumberText, Refusal::BadLocation, "KEY"},
        {"sign in pointer", "KEY = FILE.TXT <-5>\r\n", kInvalidLineNumberText, Refusal::BadLocation, "KEY"},
    };
    auto reader = std::make_unique<ListReader>();
    ConsoleCapture console;
    // The result must be the same in both passes; reportRefusals changes only whether the console
    // gets a report.
    for (const bool printed : {true, false}) {
        reader->reportRefusals = printed;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line) + (printed ? ", printed" : ", collected"));
            putLine(*reader, c.line);
            // The parser is called without the line reader, so the line number is set by hand; the
            // report shows it as 00012.
            reader->currentLine = 12;
            // Drops the report of the case before, which would otherwise be compared together with
            // this one.
            console.clear();
            Entry entry;
            EXPECT_EQ(parseIndexLine(*reader, entry), refused(c.why));
            std::string expected = printed ? lineReport("00012", c.message, c.shown) : "";
            EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out()) << "\nexpected " << hex(expected);
        }
    }
}

}  // namespace
}  // namespace qev

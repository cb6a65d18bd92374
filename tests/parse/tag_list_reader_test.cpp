// One text TAG list line at a time through parseTagLine: the forms a line
// may take, the lines that are skipped without a word, and the lines that
// are refused, with a report on standard output when the reader prints its
// refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parse/tag_list_reader.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/console_texts.h"
#include "support/list_reader_fixture.h"

namespace qev {
namespace {

using qevtest::ConsoleCapture;
using qevtest::hex;
using qevtest::kInvalidLineNumberText;
using qevtest::lineReport;

using qevtest::kEntry;
using qevtest::kSkipped;
using qevtest::putLine;
// Expected for every row of the last test, whether refusals are printed or not, so one value
// serves both passes.
const EntryRead kRefused14 = refused(Refusal::BadLocation);

// A line that must parse as an entry, with the fields expected from it. A location of 0 differs
// from none: "FILE.TXT()" expects 0 with hasLocation true, "FILE.TXT:comment" expects 0 with
// hasLocation false.
struct AcceptedLine {
    const char* name;
    std::string line;
    std::string tagFile;
    bool hasLocation;
    std::uint32_t location;
    // 1 for a number in angle brackets; 0 for one in parentheses, for a bare number and for a line
    // with no location.
    std::uint16_t locationKind;
    // The comment without its CR LF. An LF with no CR before it is kept, so "FILE.TXT(12)\n"
    // expects "\n" here.
    std::string keyText;
};

// After a closing bracket one colon is dropped and a second belongs to the comment:
// "(12)::comment" leaves ":comment". Directly after the name both go: "FILE.TXT::comment" leaves
// "comment". In "A:B:Z" the drive's colon stays in the name and the second one splits the line
// into "A:B" and "Z".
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
    auto reader = std::make_unique<ListReader>();
    // Printing is on, so a refusal reported by mistake reaches the console and fails the check
    // after the loop.
    reader->reportRefusals = true;
    ConsoleCapture console;
    for (const AcceptedLine& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*reader, c.line);
        Entry entry;
        // No row expects 9, so a parse that leaves the kind untouched fails, even where 0 is the
        // right answer.
        entry.locationKind = 9;
        ASSERT_EQ(parseTagLine(*reader, entry), kEntry);
        EXPECT_EQ(std::string(entry.tagFile), c.tagFile) << hex(entry.tagFile);
        // Checked through the text, since the number alone cannot tell an absent location from an
        // empty one.
        EXPECT_EQ(entry.locationText[0] != '\0', c.hasLocation) << hex(entry.locationText);
        EXPECT_EQ(entry.location, c.location);
        EXPECT_EQ(entry.locationKind, c.locationKind);
        EXPECT_EQ(std::string(entry.keyText), c.keyText) << hex(entry.keyText);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

// The line end matters: blanks followed by CR LF are skipped here, while "   " with no line end
// counts as an entry with an empty name in FormsOfALine.
TEST(TagLine, CommentAndEmptyLinesAreSkippedSilently) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"blanks and tabs", " \t  \r\n"},
        {"empty", "\r\n"},
        {"comment", ";FILE.TXT(12):not an entry\r\n"},
        {"comment after blanks", "  \t; x\r\n"},
    };
    auto reader = std::make_unique<ListReader>();
    reader->reportRefusals = true;
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line));
        putLine(*reader, c.line);
        Entry entry;
        EXPECT_EQ(parseTagLine(*reader, entry), kSkipped);
    }
    EXPECT_EQ(console.out(), "") << hex(console.out());
}

// The report shows the line only as far as the name, with any leading blanks and at most 45 bytes.
// "FILE.TXT 12\n" is refused because the LF clings to the bare number; after a bracket the same LF
// would pass as comment text.
TEST(TagLine, RefusedLocationIsReportedWithTheNameAndSkipped) {
    const std::string longName(60, 'N');
    const struct {
        const char* name;
        std::string line;
        // Shown with at least five digits: 42 becomes "00042", while 123456 keeps all six.
        std::uint32_t lineNumber;
        std::string number;  // as the report shows it
        std::string shown;   // the start of the line that the report shows
    } cases[] = {
        {"word as bare number", "FILE.TXT comment text\r\n", 1, "00001", "FILE.TXT"},
        {"blanks in brackets", "FILE.TXT( 12 )\r\n", 42, "00042", "FILE.TXT"},
        {"no closing bracket", "FILE.TXT(12\r\n", 7, "00007", "FILE.TXT"},
        {"no closing angle", "FILE.TXT<12)\r\n", 7, "00007", "FILE.TXT"},
        {"plus sign", "FILE.TXT(+12)\r\n", 1, "00001", "FILE.TXT"},
        {"minus sign", "FILE.TXT(-1)\r\n", 1, "00001", "FILE.TXT"},
        {"above 32 bits", "FILE.TXT(4294967296)\r\n", 1, "00001", "FILE.TXT"},
        {"bare number then LF alone", "FILE.TXT 12\n", 1, "00001", "FILE.TXT"},
        {"leading blanks shown", "  FILE.TXT(x)\r\n", 1, "00001", "  FILE.TXT"},
        {"long name cut at 45 bytes", longName + "(1\r\n", 1, "00001", longName.substr(0, 45)},
        {"line number past five digits", "FILE.TXT(z)\r\n", 123456, "123456", "FILE.TXT"},
    };
    auto reader = std::make_unique<ListReader>();
    ConsoleCapture console;
    // The same rows run twice: the refusal returned must not depend on the setting, only whether a
    // report is printed.
    for (const bool printed : {true, false}) {
        reader->reportRefusals = printed;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + hex(c.line) + (printed ? ", printed" : ", collected"));
            putLine(*reader, c.line);
            reader->currentLine = c.lineNumber;
            // Empties the capture so that the check below sees the report of this row alone.
            console.clear();
            Entry entry;
            EXPECT_EQ(parseTagLine(*reader, entry), kRefused14);
            std::string expected = printed ? lineReport(c.number, kInvalidLineNumberText, c.shown) : "";
            EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out()) << "\nexpected " << hex(expected);
        }
    }
}

}  // namespace
}  // namespace qev

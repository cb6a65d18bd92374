// Lists written with LF line ends: every mode, with and without a location
// conversion, gives byte for byte the output, console text and exit status of
// the same list with CR LF line ends. The lists hold every kind of line the
// readers know (entries, comments, empty and blank lines, refused lines, a
// line longer than the line buffer, one whose CR fills the buffer, a last line
// without a line end), and the TAG files keep their own line ends.
#include "harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Lines joined by LF, the last one without a line end.
Bytes joinedByLf(const std::vector<Bytes>& lines) {
    Bytes text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return text;
}

// The same list with a CR before each of its LF line ends.
Bytes withCrLf(const Bytes& lfList) {
    Bytes text;
    for (char c : lfList) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

const Bytes kDecided = "\x8c\x88\x92\xe8";  // 決定 in Shift-JIS

const std::vector<Bytes> kTagLines = {
    "DOC.TXT(2):second line",
    "DOC.TXT(3)",
    "DOC.TXT 3",
    "DOC.TXT<9> pointer " + kDecided,
    "DOCS\\UNIX.TXT(2):" + kDecided,
    "; a comment (1)",
    "",
    "  \t ",
    "DOC.TXT:no location",
    "DOC.TXT(9",
    "DOC.TXT comment",
    "docs\\unix.txt<5>",
    // Longer than the line buffer: the second piece is a line of its own.
    "DOC.TXT(1):" + repeat('c', 1988) + ":tail",
    // CR and LF fall into two pieces: their CR fills the line buffer.
    ";" + repeat('y', 1997),
    "DOC.TXT(2):" + repeat('z', 1987),
    "DOC.TXT(1):last",
};

const std::vector<Bytes> kIndexLines = {
    "KEY = DOC.TXT (2)",
    "POINTER = DOC.TXT <9> rest of " + kDecided,
    "NOLOCATION = DOC.TXT",
    "UNIX = DOCS\\UNIX.TXT (2)",
    "; comment = DOC.TXT (1)",
    "",
    "  \t ",
    "KEY",
    "KEY =",
    "KEY = DOC.TXT (9",
    "$NAME = text",
    ">NAME = text",
    "  " + kDecided + " = docs\\unix.txt <5>",
    ";" + repeat('x', 2500),
    "ONE = DOC.TXT (1) " + repeat('r', 1980),  // its CR fills the line buffer
    "LAST = DOC.TXT (1)",
};

TEST(LineEnds, LfListsConvertAsTheirCrLfForm) {
    const Bytes tagList = joinedByLf(kTagLines);
    const Bytes indexList = joinedByLf(kIndexLines);
    Scratch scratch;
    scratch.write("DOC.TXT", "first\r\nsecond\r\nthird\r\n");
    scratch.mkdir("DOCS");
    scratch.write("DOCS/UNIX.TXT", "one\ntwo\nthree\n");
    scratch.touch("DOC.TXT", 1589723131);
    scratch.touch("DOCS/UNIX.TXT", 1589723132);
    for (const char* mode : {"TTT", "TTI", "TBT", "TBI", "ITT", "ITI", "IBT", "IBI"}) {
        const Bytes& lfList = mode[0] == 'T' ? tagList : indexList;
        for (const char* option : {"", "-L", "-P"}) {
            std::string label = std::string(mode) + (*option ? " " : "") + option;
            SCOPED_TRACE(label);
            std::vector<std::string> args = {mode, "IN.LST", "OUT.LST"};
            if (*option) args.push_back(option);
            scratch.write("IN.LST", withCrLf(lfList));
            RunResult crLf = scratch.run(args, {"OUT.LST"});
            Bytes crLfOutput = scratch.read("OUT.LST");
            scratch.write("IN.LST", lfList);
            RunResult lf = scratch.run(args, {"OUT.LST"});
            EXPECT_EQ(crLf.status, 0);
            EXPECT_EQ(lf.status, crLf.status);
            expectBytes(label + ": output", crLfOutput, scratch.read("OUT.LST"));
            expectBytes(label + ": stdout", crLf.out, lf.out);
            expectBytes(label + ": stderr", crLf.err, lf.err);
        }
    }
}

// The LF form of a list gives the lines written for its CR LF form: no line
// break inside a comment, a key or a record.
TEST(LineEnds, LfListGivesNoStrayLineBreaks) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("IN.LST", "DOC.TXT(3):x\nDOC.TXT(2)\n\nDOC.TXT 1\n");
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", "-P"});
    EXPECT_EQ(r.status, 0);
    expectBytes("text TAG list", tagListComment() + crlf({"DOC.TXT <0000008> :x", "DOC.TXT <0000004>",
                                                          "DOC.TXT <0000000>"}),
                scratch.read("OUT.TXT"));
    r = scratch.run({"TTI", "IN.LST", "OUT.TXT"}, {"OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("text index",
                indexComment() + crlf({"X                    = DOC.TXT (0000003)",
                                       ";                    = DOC.TXT (0000002)",
                                       ";                    = DOC.TXT (0000001)"}),
                scratch.read("OUT.TXT"));
    r = scratch.run({"TBT", "IN.LST", "OUT.KGL"});
    EXPECT_EQ(r.status, 0);
    Bytes list = scratch.read("OUT.KGL");
    ASSERT_EQ(list.size(), 2000u + 3u * 89u);
    for (size_t record = 0; record < 3; ++record)
        EXPECT_EQ(list.substr(2000 + record * 89 + 2, 83).find('\n'), Bytes::npos) << "record " << record;
}

}  // namespace
}  // namespace e2e

// Line numbers and file pointers converted through the line table of a TAG
// file: the values, when a TAG file is read, the line counts on the console,
// and how the DOS names of TAG files are found on this file system.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace e2e {
namespace {

// Runs TTT with `option` over the list lines; `reads` is the console text of
// the TAG file reads, placed after the progress line and before the count of
// the entry with the same index (empty: no read before that entry).
struct ConversionRun {
    // List lines without line ends; crlf() adds them when the list is written. The index of a line
    // here is also the index into expected, countNames and reads.
    std::vector<Bytes> lines;
    // Output lines that follow the TAG list comment block, one per list line, locations padded to
    // seven digits.
    std::vector<Bytes> expected;
    // The TAG file name as the running count shows it, in the spelling of the list line. It needs
    // an element for each line, since expectConversion indexes it without a size check.
    std::vector<Bytes> countNames;
    // May be shorter than lines: entries past its end expect no read. A single element therefore
    // states that the table built for entry 1 serves the whole list.
    std::vector<Bytes> reads;
};

// The console text of a TAG file that cannot be opened.
Bytes failedRead() { return lineTableStart() + progressLine(); }

// Derives all expected text from `run`: the output file from `expected`, stdout by weaving `reads`
// between the running counts, and the stderr summary from those reads that equal failedRead(). A
// test that lists a failed read thus also demands the matching unconverted counts. `extra` passes
// settings such as the environment; its args and outputs are overwritten here.
void expectConversion(Scratch& scratch, const char* option, const ConversionRun& run,
                      const RunOptions& extra = {}) {
    scratch.write("IN.LST", crlf(run.lines));
    RunOptions options = extra;
    options.args = {"TTT", "IN.LST", "OUT.TXT", option};
    options.outputs = {"IN.LST", "OUT.TXT"};
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    // Every failed read leaves its entry unconverted.
    uint32_t unconverted = 0;
    // Name of the first entry left unconverted, in list order; the summary line quotes it.
    Bytes firstName;
    // Count and name of each file that failed, in order of first failure. Names are compared as
    // spelled, so two spellings of one missing file would make two elements.
    std::vector<std::pair<uint32_t, Bytes>> files;
    for (size_t i = 0; i < run.reads.size(); ++i) {
        // Skips successful reads and the empty elements, which stand for entries before which
        // nothing is read.
        if (run.reads[i] != failedRead()) continue;
        if (unconverted++ == 0) firstName = run.countNames[i];
        auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.second == run.countNames[i]; });
        if (file == files.end()) files.push_back({1, run.countNames[i]});
        else ++file->first;
    }
    // The unconverted lines are expected only if a read failed; otherwise the summary must carry
    // no such text.
    expectBytes("stderr",
                successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT",
                           unconverted > 0 ? unconvertedLine(unconverted, firstName) + unconvertedFileLines(files) : ""),
                r.err);
    expectBytes("output", tagListComment() + crlf(run.expected), scratch.read("OUT.TXT"));
    // The order matters: the text of a read has to come before the count of the entry that caused
    // it, so a table built too early or too late shows up as a difference.
    Bytes out = progressLine();
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (i < run.reads.size()) out += run.reads[i];
        out += runningCount(static_cast<uint32_t>(i + 1), run.countNames[i]);
    }
    out += doneLine(static_cast<uint32_t>(run.lines.size()));
    expectBytes("stdout", out, r.out);
}

// A read of a TAG file of n lines.
Bytes readOf(uint32_t lines) { return lineTableCounts(lines) + progressLine(); }

// Seven digits are a minimum width, not a limit: 4 gives <0000004>, while 4294967295 is printed
// with all ten digits. That longest form takes 12 characters and the terminating NUL, which fits
// the buffer.
Bytes pointer(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "<%07u>", value);
    return text;
}
// Same padding as pointer(), but the parentheses mark a line number.
Bytes lineNumber(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "(%07u)", value);
    return text;
}

// Lines start at 0, 4 and 8 and the file ends at 12, so line n maps to 4 * (n - 1) within the
// file. Both directions are tried at the borders and far outside them.
TEST(Locations, ThreeLinesOfFourBytes) {
    Scratch scratch;
    scratch.write("T.TXT", "ab\r\ncd\r\nef\r\n");

    ConversionRun toPointers;
    const uint32_t linesIn[] = {0, 1, 2, 3, 4, 5, 6, 4294967295u};
    const uint32_t pointersOut[] = {0, 0, 4, 8, 12, 12, 12, 12};
    for (size_t i = 0; i < std::size(linesIn); ++i) {
        toPointers.lines.push_back("T.TXT(" + std::to_string(linesIn[i]) + ")");
        toPointers.expected.push_back("T.TXT " + pointer(pointersOut[i]));
    }
    // With -P an entry that already holds a pointer keeps it, even though 999 lies beyond the 12
    // bytes of the file. An entry without a location gains none.
    toPointers.lines.push_back("T.TXT<999>:already a pointer");
    toPointers.expected.push_back("T.TXT " + pointer(999) + " :already a pointer");
    toPointers.lines.push_back("T.TXT:no location");
    toPointers.expected.push_back("T.TXT :no location");
    // Filled in after the last push_back, because the size is taken from the finished list.
    toPointers.countNames.assign(toPointers.lines.size(), "T.TXT");
    toPointers.reads = {readOf(3)};
    {
        SCOPED_TRACE("line numbers to file pointers");
        expectConversion(scratch, "-P", toPointers);
    }

    ConversionRun toLines;
    for (uint32_t p = 0; p <= 13; ++p) {
        toLines.lines.push_back("T.TXT<" + std::to_string(p) + ">");
        toLines.expected.push_back("T.TXT " + lineNumber(p < 4 ? 1 : p < 8 ? 2 : p < 12 ? 3 : 4));
    }
    for (const char* big : {"2147483648", "4294967295"}) {
        toLines.lines.push_back(std::string("T.TXT<") + big + ">");
        toLines.expected.push_back("T.TXT " + lineNumber(4));
    }
    toLines.lines.push_back("T.TXT(999):already a line");
    toLines.expected.push_back("T.TXT " + lineNumber(999) + " :already a line");
    toLines.countNames.assign(toLines.lines.size(), "T.TXT");
    toLines.reads = {readOf(3)};
    {
        SCOPED_TRACE("file pointers to line numbers");
        expectConversion(scratch, "-L", toLines);
    }
}

TEST(Locations, EmptyTagFile) {
    Scratch scratch;
    scratch.write("E.TXT", "");
    expectConversion(scratch, "-P",
                     {{"E.TXT(0)", "E.TXT(1)", "E.TXT(5)"},
                      {"E.TXT " + pointer(0), "E.TXT " + pointer(0), "E.TXT " + pointer(0)},
                      {"E.TXT", "E.TXT", "E.TXT"},
                      {readOf(0)}});
    expectConversion(scratch, "-L",
                     {{"E.TXT<0>", "E.TXT<7>"},
                      {"E.TXT " + lineNumber(1), "E.TXT " + lineNumber(1)},
                      {"E.TXT", "E.TXT"},
                      {readOf(0)}});
}

// A failure is not remembered: both entries that need a conversion cause a read of their own. The
// third is a pointer already, so under -P it causes none, and the summary counts two entries for
// one file.
TEST(Locations, MissingTagFileLeavesTheLocationAndIsTriedAgain) {
    Scratch scratch;
    expectConversion(scratch, "-P",
                     {{"GONE.TXT(2):a", "GONE.TXT(3):b", "GONE.TXT<4>:c"},
                      {"GONE.TXT " + lineNumber(2) + " :a", "GONE.TXT " + lineNumber(3) + " :b",
                       "GONE.TXT " + pointer(4) + " :c"},
                      {"GONE.TXT", "GONE.TXT", "GONE.TXT"},
                      {failedRead(), failedRead()}});
    expectConversion(scratch, "-L",
                     {{"GONE.TXT<9>:a"}, {"GONE.TXT " + pointer(9) + " :a"}, {"GONE.TXT"},
                      {failedRead()}});
}

TEST(Locations, TagFileIsReadOncePerRun) {
    Scratch scratch;
    scratch.mkdir("SUB");
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("SUB/DOC.TXT", "abc\r\nabc\r\n");
    scratch.write("B.TXT", "a\r\nb\r\n");
    RunOptions env;
    env.env = {{"QEVSUB", "SUB"}};
    {
        SCOPED_TRACE("two spellings of one name");
        expectConversion(scratch, "-P",
                         {{"doc.txt(2)", "DOC.TXT(3)", "Doc.Txt(1)"},
                          {"doc.txt " + pointer(4), "DOC.TXT " + pointer(8), "Doc.Txt " + pointer(0)},
                          {"doc.txt", "DOC.TXT", "Doc.Txt"},
                          {readOf(3)}});
    }
    {
        SCOPED_TRACE("a name reached through an environment variable");
        expectConversion(scratch, "-P",
                         {{"%QEVSUB%\\DOC.TXT(2)", "sub\\doc.txt(3)"},
                          {"%QEVSUB%\\DOC.TXT " + pointer(5), "sub\\doc.txt " + pointer(10)},
                          {"%QEVSUB%\\DOC.TXT", "sub\\doc.txt"},
                          {readOf(2)}},
                         env);
    }
    {
        SCOPED_TRACE("alternating files are each read once");
        // The table of DOC.TXT has to survive the read of B.TXT, since entry 3 needs it again. The
        // last two entries are pointers already and need no table.
        expectConversion(scratch, "-P",
                         {{"DOC.TXT(2)", "B.TXT(2)", "DOC.TXT(3)", "DOC.TXT<1>", "B.TXT<1>"},
                          {"DOC.TXT " + pointer(4), "B.TXT " + pointer(3), "DOC.TXT " + pointer(8),
                           "DOC.TXT " + pointer(1), "B.TXT " + pointer(1)},
                          {"DOC.TXT", "B.TXT", "DOC.TXT", "DOC.TXT", "B.TXT"},
                          {readOf(3), readOf(2)}});
    }
    {
        SCOPED_TRACE("LIST_JUMP names no file, list_jump does");
        // Only the exact upper-case name is special. It stays a line number without a read and
        // without counting as unconverted, while list_jump is looked up as a file, is missing and
        // is counted.
        expectConversion(scratch, "-P",
                         {{"LIST_JUMP(2)", "list_jump(2)"},
                          {"LIST_JUMP " + lineNumber(2), "list_jump " + lineNumber(2)},
                          {"LIST_JUMP", "list_jump"},
                          {"", failedRead()}});
    }
    {
        SCOPED_TRACE("no conversion asked: no file is read");
        scratch.write("IN.LST", crlf({"DOC.TXT(2)", "DOC.TXT<4>"}));
        // Run directly, because expectConversion always passes an option.
        RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT"}, {"OUT.TXT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stdout",
                    progressLine() + runningCount(1, "DOC.TXT") + runningCount(2, "DOC.TXT") +
                        doneLine(2),
                    r.out);
    }
}

TEST(Locations, TagFileOfMoreThan65535LinesConvertsExactly) {
    Scratch scratch;
    const uint32_t lines = 100000;
    scratch.write("BIG.TXT", [&] {
        Bytes text;
        text.reserve(lines * 3);
        for (uint32_t i = 0; i < lines; ++i) text += "x\r\n";
        return text;
    }());
    expectConversion(scratch, "-P",
                     {{"BIG.TXT(65536)", "BIG.TXT(99999)", "BIG.TXT(100000)", "BIG.TXT(100001)",
                       "BIG.TXT(100005)"},
                      {"BIG.TXT " + pointer(196605), "BIG.TXT " + pointer(299994),
                       "BIG.TXT " + pointer(299997), "BIG.TXT " + pointer(300000),
                       "BIG.TXT " + pointer(300000)},
                      {"BIG.TXT", "BIG.TXT", "BIG.TXT", "BIG.TXT", "BIG.TXT"},
                      {readOf(lines)}});
    expectConversion(scratch, "-L",
                     {{"BIG.TXT<3>", "BIG.TXT<196605>", "BIG.TXT<299999>", "BIG.TXT<300000>",
                       "BIG.TXT<4000000000>"},
                      {"BIG.TXT " + lineNumber(2), "BIG.TXT " + lineNumber(65536),
                       "BIG.TXT " + lineNumber(100000), "BIG.TXT " + lineNumber(100001),
                       "BIG.TXT " + lineNumber(100001)},
                      {"BIG.TXT", "BIG.TXT", "BIG.TXT", "BIG.TXT", "BIG.TXT"},
                      {readOf(lines)}});
}

// `pointers` runs at least one element past `lines`, so that each case also checks that the line
// after the last gives the file size.
struct TagFileCase {
    const char* name;
    Bytes content;
    uint32_t lines;                  // lines the table counts
    std::vector<uint32_t> pointers;  // of line numbers 1, 2, ...
};

TEST(Locations, LineEndsAndLongLinesOfTagFiles) {
    const TagFileCase cases[] = {
        {"LF alone", "ab\nab\nab\n", 3, {0, 3, 6, 9, 9}},
        {"last line without line end", "ab\r\nabc", 2, {0, 4, 7, 7}},
        {"line of 5000 bytes", repeat('x', 5000) + "\r\nab\r\n", 4, {0, 1999, 3998, 5002, 5006, 5006}},
        {"CR alone is no line end", "a\rb\r\n\r\n", 2, {0, 5, 7}},
        {"Ctrl-Z and NUL are ordinary bytes", Bytes("a\x1A\r\n\0\0\r\nb", 9), 3, {0, 4, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("T.TXT", c.content);
        ConversionRun run;
        for (size_t i = 0; i < c.pointers.size(); ++i) {
            run.lines.push_back("T.TXT(" + std::to_string(i + 1) + ")");
            run.expected.push_back("T.TXT " + pointer(c.pointers[i]));
            run.countNames.push_back("T.TXT");
        }
        run.reads = {readOf(c.lines)};
        expectConversion(scratch, "-P", run);
    }
}

// DOS names of TAG files: each case builds its files, names one of them in a
// list line with the line number 2, and expects the pointer of line 2 of the
// file that is meant.
struct DosNameCase {
    const char* name;
    std::function<void(Scratch&)> setup;
    Bytes tagFile;
    // Also identifies the file that was opened: files with lines "ab" give 4, those with "a" give
    // 3 and those with "abc" give 5.
    uint32_t pointer;
    std::vector<std::pair<std::string, std::string>> env;
};

TEST(Locations, DosNamesOfTagFilesAreFound) {
    const Bytes fourByteLines = "ab\r\ncd\r\n";
    // In Shift-JIS ソ and 表 end in 0x5C, the backslash. ヂ is 83 61 and ア is 83 41, so changing
    // letter case byte by byte would turn the first into the second.
    const Bytes so = sjis("ソ"), hyo = sjis("表"), dzi = sjis("ヂ"), a = sjis("ア");
    // Where a case creates several candidates, their line lengths differ. For "doc.txt" the
    // expected 3 belongs to Doc.txt, as 'D' sorts before 'd', even though a file spelled exactly
    // like the list entry exists.
    const DosNameCase cases[] = {
        {"backslashes", [&](Scratch& s) { s.mkdir("SUB"); s.write("SUB/DOC.TXT", fourByteLines); },
         "SUB\\DOC.TXT", 4, {}},
        {"another letter case", [&](Scratch& s) { s.mkdir("Sub"); s.write("Sub/Doc.Txt", fourByteLines); },
         "sub\\doc.txt", 4, {}},
        {"letter case in every component",
         [&](Scratch& s) { s.mkdir("Dir1"); s.mkdir("Dir1/dir2"); s.write("Dir1/dir2/File.txt", fourByteLines); },
         "DIR1\\Dir2\\file.TXT", 4, {}},
        {"environment variable", [&](Scratch& s) { s.mkdir("Docs"); s.write("Docs/DOC.TXT", fourByteLines); },
         "%QEVDOCS%\\DOC.TXT", 4, {{"QEVDOCS", "Docs"}}},
        {"environment variable holding backslashes",
         [&](Scratch& s) { s.mkdir("A"); s.mkdir("A/B"); s.write("A/B/DOC.TXT", fourByteLines); },
         "%QEVDOCS%\\DOC.TXT", 4, {{"QEVDOCS", "A\\B"}}},
        {"undefined variable stays in the name",
         [&](Scratch& s) { s.mkdir("%QEVNONE%"); s.write("%QEVNONE%/DOC.TXT", fourByteLines); },
         "%QEVNONE%\\DOC.TXT", 4, {}},
        {"drive letter", [&](Scratch& s) { s.mkdir("D:"); s.write("D:/DOC.TXT", fourByteLines); },
         "D:\\DOC.TXT", 4, {}},
        {"trail byte 0x5C in a file name",
         [&](Scratch& s) { s.mkdir("DIR"); s.write("DIR/" + so + ".TXT", fourByteLines); },
         "DIR\\" + so + ".TXT", 4, {}},
        {"trail byte 0x5C in a directory name",
         [&](Scratch& s) { s.mkdir(hyo); s.write(hyo + "/A.TXT", fourByteLines); },
         hyo + "\\A.TXT", 4, {}},
        {"trail byte 0x5C before a lower-case letter",
         [&](Scratch& s) { s.mkdir("dir"); s.write("dir/" + so + "a.txt", fourByteLines); },
         "dir\\" + so + "a.txt", 4, {}},
        {"trail byte in a to z is no letter",
         [&](Scratch& s) { s.write(dzi + ".TXT", fourByteLines); s.write(a + ".TXT", "a\r\nb\r\n"); },
         dzi + ".TXT", 4, {}},
        {"first match in byte order",
         [&](Scratch& s) { s.write("doc.txt", fourByteLines); s.write("Doc.txt", "a\r\nb\r\n"); },
         "doc.txt", 3, {}},
        {"another spelling of a folder when the first holds no such file",
         [&](Scratch& s) {
             // DOCS/SUB matches letter for letter but lacks the file, so a search that settles on
             // one folder per component would fail. It has to go on to Docs/sub, whose Plan.Txt
             // gives 4.
             for (const char* dir : {"DOCS", "DOCS/SUB", "Docs", "Docs/sub"}) s.mkdir(dir);
             s.write("DOCS/SUB/OTHER.TXT", "a\r\nb\r\n");
             s.write("Docs/sub/Plan.Txt", fourByteLines);
         },
         "DOCS\\SUB\\PLAN.TXT", 4, {}},
        {"exact spelling preferred",
         [&](Scratch& s) {
             // The list names Doc.txt, yet the expected 5 belongs to DOC.TXT: the spelling
             // preferred is the all upper-case one, not the one written in the list.
             s.write("doc.txt", fourByteLines);
             s.write("Doc.txt", "a\r\nb\r\n");
             s.write("DOC.TXT", "abc\r\nabc\r\n");
         },
         "Doc.txt", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        c.setup(scratch);
        RunOptions options;
        options.env = c.env;
        expectConversion(scratch, "-P",
                         {{c.tagFile + "(2):x"}, {c.tagFile + " " + pointer(c.pointer) + " :x"},
                          {c.tagFile}, {readOf(2)}},
                         options);
    }
}

TEST(Locations, BackslashThatIsATrailByteIsNoSeparator) {
    // Only DIR/<ソ> exists; reading 0x5C as a separator would look for a
    // directory named by the lead byte alone.
    Scratch scratch;
    const Bytes so = sjis("ソ");
    scratch.mkdir("DIR");
    // A decoy: a directory named by the lead byte 0x83, holding a file ".TXT". Splitting the name
    // at 0x5C would open it and give 7, the start of its second line, instead of the 4 expected
    // from the real file.
    scratch.mkdir("DIR/" + so.substr(0, 1));
    scratch.write("DIR/" + so.substr(0, 1) + "/.TXT", "wrong\r\nfile\r\n");
    scratch.write("DIR/" + so + ".TXT", "ab\r\ncd\r\n");
    expectConversion(scratch, "-P",
                     {{"DIR\\" + so + ".TXT(2)"}, {"DIR\\" + so + ".TXT " + pointer(4)},
                      {"DIR\\" + so + ".TXT"}, {readOf(2)}});
}

}  // namespace
}  // namespace e2e

// The command line: mode letters, options, file names, the usage text of a
// rejected command line, default input names and derived output names.
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace e2e {
namespace {

// A one-entry text TAG list and a TAG file of three lines of 4 bytes.
const Bytes kOneEntryList = crlf({"DOC.TXT(3):x", "DOC.TXT<5>:y"});
const Bytes kThreeLines = "ab\r\ncd\r\nef\r\n";
const Bytes kTextIndex = crlf({"KEY = DOC.TXT (1)"});

// A command line that must be refused before any file is made.
struct RejectedCase {
    const char* name;
    std::vector<std::string> args;
    // No value means that nothing was typed to blame, while an empty string is an argument that
    // was typed empty. The two give different calls to usageFailure.
    std::optional<Bytes> refused;  // the argument named before the usage text, as typed
};

TEST(CommandLine, RejectedCommandLinesNameTheArgumentAndPrintTheUsageTextWithStatus1) {
    // Covers the mode first, then options, then surplus names. Option letters cannot be joined, so
    // -LP is refused whole. The second Shift-JIS byte of the last case's character is 0x5C, the
    // ASCII backslash, and it must come back unaltered.
    const RejectedCase cases[] = {
        {"no argument", {}, std::nullopt},
        {"empty mode", {""}, ""},
        {"mode of four letters", {"TBIX"}, "TBIX"},
        {"mode of two letters", {"TB"}, "TB"},
        {"mode of one letter", {"T"}, "T"},
        {"unknown input kind", {"XTT"}, "XTT"},
        {"unknown output format", {"TXT"}, "TXT"},
        {"unknown output kind", {"TTX"}, "TTX"},
        {"a word for a letter", {"TAG"}, "TAG"},
        {"option before the mode", {"-L", "TTT"}, "-L"},
        {"file name before the mode", {"LIST.DAT", "TTT"}, "LIST.DAT"},
        {"lone dash", {"TTT", "-"}, "-"},
        {"unknown option", {"TTT", "-X"}, "-X"},
        {"short help", {"TTT", "-h"}, "-h"},
        {"option word", {"TTT", "-Line"}, "-Line"},
        {"double dash", {"TTT", "--"}, "--"},
        {"two option letters", {"TTT", "-LP"}, "-LP"},
        {"slash and one unknown letter", {"TTT", "/x"}, "/x"},
        {"name that begins with a dash", {"TTT", "-LIST.DAT"}, "-LIST.DAT"},
        {"three names", {"TTT", "LIST.DAT", "OUT.TXT", "THIRD"}, "THIRD"},
        {"three names around options", {"TTT", "-L", "LIST.DAT", "/D", "OUT.TXT", "-P", "THIRD"}, "THIRD"},
        {"a Shift-JIS argument, as typed", {"TTT", "-" + sjis("表")}, "-" + sjis("表")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        // Both files exist, so a command line that was wrongly accepted could run and would leave
        // an output for the directory check to find.
        scratch.write("LIST.DAT", kOneEntryList);
        scratch.write("DOC.TXT", kThreeLines);
        RunResult r = scratch.run(c.args);
        EXPECT_EQ(r.status, 1);
        // A null pointer asks for the usage text without a named argument; passing an empty string
        // instead would hide the difference between the first two cases.
        expectBytes(std::string(c.name) + ": stderr", usageFailure(c.refused ? c.refused->c_str() : nullptr), r.err);
        expectBytes(std::string(c.name) + ": stdout", "", r.out);
        EXPECT_EQ(scratch.list(), (std::vector<std::string>{"DOC.TXT", "LIST.DAT"}))
            << c.name << ": a rejected command line creates no file";
    }
}

// One mode, with the kinds its summary must name and the output name it must derive from LIST.DAT.
struct ModeCase {
    const char* mode;
    bool indexInput;
    Bytes inputKind;
    Bytes outputKind;
    const char* derivedName;
};

// The derived output name is made a directory, so the run stops at the output
// open and the summary shows how the mode was read without running a conversion.
TEST(CommandLine, EveryModeNamesItsKindsAndItsDerivedOutput) {
    // Mixed case shows that mode letters are read without regard to case. The extension depends on
    // the last two letters together: index output is .TXT after T but .BDX after B, and batch
    // output is .KGL.
    const ModeCase cases[] = {
        {"TTT", false, tagKind(), tagKind(), "LIST.TXT"},
        {"tti", false, tagKind(), indexKind(), "LIST.TXT"},
        {"TbT", false, tagKind(), batchKind(), "LIST.KGL"},
        {"tbi", false, tagKind(), indexKind(), "LIST.BDX"},
        {"ITT", true, indexKind(), tagKind(), "LIST.TXT"},
        {"iTi", true, indexKind(), indexKind(), "LIST.TXT"},
        {"IBT", true, indexKind(), batchKind(), "LIST.KGL"},
        {"Ibi", true, indexKind(), indexKind(), "LIST.BDX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Scratch scratch;
        scratch.write("LIST.DAT", c.indexInput ? kTextIndex : kOneEntryList);
        scratch.mkdir(c.derivedName);
        RunResult r = scratch.run({c.mode, "LIST.DAT"});
        // 255 is the status of a file that cannot be opened, here the output.
        EXPECT_EQ(r.status, 255);
        expectBytes(std::string(c.mode) + ": stderr",
                    banner() + summary(c.inputKind, "LIST.DAT", c.outputKind, c.derivedName) +
                        openFailure("出力", c.derivedName),
                    r.err);
        expectBytes(std::string(c.mode) + ": stdout", "", r.out);
        // The failure at the output open must not leave a work file behind.
        EXPECT_TRUE(scratch.workFiles().empty());
    }
}

// An input name and the output name that must follow from it when none is given.
struct DerivedCase {
    const char* mode;
    const char* input;
    const char* derived;
    // Directories to create before the input is written, parents ahead of their children.
    std::vector<std::string> dirs;
};

TEST(CommandLine, OutputNameIsDerivedFromTheLastDotOfTheLastComponent) {
    // Only the last extension is replaced, so A.B.DAT gives A.B.TXT. Dots in directory names do
    // not count: dir.v2/TAGS has no extension and gains one, and so does ./TAGS.
    const DerivedCase cases[] = {
        {"TTT", "A.B.DAT", "A.B.TXT", {}},
        {"TBI", "LIST", "LIST.BDX", {}},
        {"TBT", "LIST", "LIST.KGL", {}},
        {"TTI", "dir.v2/TAGS", "dir.v2/TAGS.TXT", {"dir.v2"}},
        {"TTT", "./TAGS", "./TAGS.TXT", {}},
        {"TBT", "sub.d/x.y/LIST.DAT", "sub.d/x.y/LIST.KGL", {"sub.d", "sub.d/x.y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Scratch scratch;
        for (const auto& d : c.dirs) scratch.mkdir(d);
        scratch.write(c.input, kOneEntryList);
        scratch.mkdir(c.derived);
        RunResult r = scratch.run({c.mode, c.input});
        Bytes outputKind = c.mode[1] == 'B' ? (c.mode[2] == 'I' ? indexKind() : batchKind())
                                            : (c.mode[2] == 'I' ? indexKind() : tagKind());
        EXPECT_EQ(r.status, 255);
        expectBytes(std::string(c.input) + ": stderr",
                    banner() + summary(tagKind(), c.input, outputKind, c.derived) +
                        openFailure("出力", c.derived),
                    r.err);
    }
}

// Lets the conversion finish, unlike the derived-name table, to show that the name in the summary
// is also where the data goes.
TEST(CommandLine, DerivedOutputIsWrittenBesideTheInput) {
    Scratch scratch;
    scratch.mkdir("dir.v2");
    scratch.write("dir.v2/TAGS", crlf({"DOC.TXT(1):x"}));
    RunResult r = scratch.run({"ttt", "dir.v2/TAGS"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "dir.v2/TAGS", tagKind(), "dir.v2/TAGS.TXT"), r.err);
    ASSERT_TRUE(scratch.exists("dir.v2/TAGS.TXT"));
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000001) :x"}),
                scratch.read("dir.v2/TAGS.TXT"));
    // This name would result if the extension were cut at the last dot of the whole path, which
    // lies in the directory name.
    EXPECT_FALSE(scratch.exists("dir.TXT"));
}

// With no file name given, the input name is supplied first and the output name is then derived
// from it in the usual way.
TEST(CommandLine, DefaultInputIsZelkoTglForTagListModes) {
    Scratch scratch;
    scratch.write("ZELKO.TGL", crlf({"DOC.TXT(1):x"}));
    RunResult r = scratch.run({"TTT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "ZELKO.TGL", tagKind(), "ZELKO.TXT"), r.err);
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000001) :x"}), scratch.read("ZELKO.TXT"));

    Scratch kgl;
    kgl.write("ZELKO.TGL", crlf({"DOC.TXT(1):x"}));
    kgl.mkdir("ZELKO.KGL");
    // An option alone does not count as a name, so the default input still applies. The directory
    // ZELKO.KGL stops the run at the output open.
    r = kgl.run({"TBT", "-L"});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr of TBT",
                banner() + summary(tagKind(), "ZELKO.TGL", batchKind(), "ZELKO.KGL") +
                    openFailure("出力", "ZELKO.KGL"),
                r.err);
}

// The default follows the input letter of the mode, not the output kind.
TEST(CommandLine, DefaultInputIsZelkoIdxForIndexModes) {
    Scratch missing;
    RunResult r = missing.run({"ITT"});
    EXPECT_EQ(r.status, 255);
    // The input is opened before the summary is written, so a missing input gives the banner and
    // the error with no summary between them.
    expectBytes("stderr without ZELKO.IDX", banner() + openFailure("入力", "ZELKO.IDX"), r.err);
    EXPECT_TRUE(missing.list().empty());

    Scratch present;
    present.write("ZELKO.IDX", kTextIndex);
    present.mkdir("ZELKO.TXT");
    r = present.run({"ITT"});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr with ZELKO.IDX",
                banner() + summary(indexKind(), "ZELKO.IDX", tagKind(), "ZELKO.TXT") +
                    openFailure("出力", "ZELKO.TXT"),
                r.err);

    Scratch tagList;
    // TBI writes an index but reads a TAG list, so it looks for ZELKO.TGL.
    r = tagList.run({"TBI"});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr of TBI", banner() + openFailure("入力", "ZELKO.TGL"), r.err);
}

// A set of options and names, with the output file and the conversion they must lead to.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;  // after the mode
    const char* outputName;
    // Also the row index into the table of expected lines, so the numbering of both must stay in
    // step.
    int conversion;  // 0 none, 1 line numbers, 2 file pointers
};

TEST(CommandLine, OptionsInEitherFormAndCaseLaterOneWins) {
    // When both conversions are asked for, the one typed last decides: -L then -P gives file
    // pointers, -P then /L gives line numbers. Options may stand before, between or after the
    // names.
    const OptionCase cases[] = {
        {"no option", {"LIST.DAT"}, "LIST.TXT", 0},
        {"-L", {"LIST.DAT", "-L"}, "LIST.TXT", 1},
        {"/l", {"LIST.DAT", "/l"}, "LIST.TXT", 1},
        {"-l", {"-l", "LIST.DAT"}, "LIST.TXT", 1},
        {"-P", {"LIST.DAT", "-P"}, "LIST.TXT", 2},
        {"/p", {"/p", "LIST.DAT", "OUT.TXT"}, "OUT.TXT", 2},
        {"-L then -P", {"LIST.DAT", "-L", "-P"}, "LIST.TXT", 2},
        {"-P then /L", {"-P", "LIST.DAT", "/L"}, "LIST.TXT", 1},
        {"-p -l /P", {"-p", "LIST.DAT", "-l", "OUT.TXT", "/P"}, "OUT.TXT", 2},
        {"repeated -L", {"-L", "-L", "LIST.DAT"}, "LIST.TXT", 1},
        {"option between names", {"LIST.DAT", "-P", "OUT.TXT"}, "OUT.TXT", 2},
    };
    const Bytes lines[3][2] = {
        {"DOC.TXT (0000003) :x", "DOC.TXT <0000005> :y"},
        {"DOC.TXT (0000003) :x", "DOC.TXT (0000002) :y"},
        {"DOC.TXT <0000008> :x", "DOC.TXT <0000005> :y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("LIST.DAT", kOneEntryList);
        scratch.write("DOC.TXT", kThreeLines);
        // The mode goes in front because an option ahead of it is refused.
        std::vector<std::string> args = {"TTT"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = scratch.run(args);
        EXPECT_EQ(r.status, 0);
        expectBytes(std::string(c.name) + ": stderr",
                    successErr(tagKind(), "LIST.DAT", tagKind(), c.outputName), r.err);
        ASSERT_TRUE(scratch.exists(c.outputName));
        expectBytes(std::string(c.name) + ": output",
                    tagListComment() + crlf({lines[c.conversion][0], lines[c.conversion][1]}),
                    scratch.read(c.outputName));
        // Only the entry whose location is of the other kind reads DOC.TXT.
        Bytes read = lineTableCounts(3) + progressLine();
        // The place of the reading messages shows which entry needed DOC.TXT. For file pointers it
        // is the first, so they precede count 1; for line numbers it is the second, so they fall
        // between counts 1 and 2. Without conversion they do not appear.
        Bytes out = progressLine() + (c.conversion == 2 ? read : "") + runningCount(1, "DOC.TXT") +
                    (c.conversion == 1 ? read : "") + runningCount(2, "DOC.TXT") + doneLine(2);
        expectBytes(std::string(c.name) + ": stdout", out, r.out);
        EXPECT_TRUE(scratch.workFiles().empty());
    }
}

// Batch records come out with byte positions even when line numbers are requested.
TEST(CommandLine, BinaryTagListOutputAlwaysConvertsToFilePointers) {
    for (const char* option : {"-L", "/l", "-P"}) {
        SCOPED_TRACE(option);
        Scratch scratch;
        scratch.write("LIST.DAT", crlf({"DOC.TXT(3):x"}));
        scratch.write("DOC.TXT", kThreeLines);
        RunResult r = scratch.run({"tbt", "LIST.DAT", option});
        EXPECT_EQ(r.status, 0);
        Bytes output = scratch.read("LIST.KGL");
        // The file is the 2000-byte header and a single 89-byte record. The size is asserted first
        // so that the read below stays inside the data.
        ASSERT_EQ(output.size(), 2000u + 89u);
        // The location follows the 2-byte file number and the 83-byte text, hence offset 85 within
        // the record.
        EXPECT_EQ(readLe32(output, 2000 + 85), 8u) << "line 3 of DOC.TXT begins at byte 8";
    }
}

// With this option the output holds the comment block without the entry, and the work file stays
// in the directory.
TEST(CommandLine, WorkDumpOptionInEitherFormKeepsTheWorkFile) {
    for (const char* option : {"-D", "/d", "-d", "/D"}) {
        SCOPED_TRACE(option);
        Scratch scratch;
        scratch.write("LIST.DAT", crlf({"DOC.TXT(3):x"}));
        RunResult r = scratch.run({"TTT", option, "LIST.DAT"});
        EXPECT_EQ(r.status, 0);
        // Comparing the whole list shows that exactly one work file was kept and that it carries
        // the name recorded for this run.
        EXPECT_EQ(scratch.workFiles(), std::vector<std::string>{r.workFileName});
        expectBytes("output", tagListComment(), scratch.read("LIST.TXT"));
    }
}

TEST(CommandLine, LongFileNamesAreAccepted) {
    Scratch scratch;
    // A name of 124 characters, whose derived form is equally long because one three-letter
    // extension replaces another.
    std::string longName = repeat('N', 120) + ".LST";
    scratch.write(longName, crlf({"DOC.TXT(1):x"}));
    RunResult r = scratch.run({"TTT", longName});
    std::string derived = repeat('N', 120) + ".TXT";
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), longName, tagKind(), derived), r.err);
    EXPECT_TRUE(scratch.exists(derived));
}

// Absolute names begin with the same slash as options such as /P, so the command line has to tell
// them apart.
TEST(CommandLine, AbsolutePathsNameTheInputAndTheOutput) {
    Scratch scratch;
    scratch.mkdir("lists");
    scratch.write("lists/in.tgl", kOneEntryList);
    scratch.write("DOC.TXT", kThreeLines);
    const std::string in = scratch.path("lists/in.tgl");
    const std::string out = scratch.path("lists/out.txt");
    // Makes sure that the scratch path really is absolute; otherwise the slash ambiguity would go
    // untested.
    ASSERT_EQ(in[0], '/');
    const Bytes converted = tagListComment() + crlf({"DOC.TXT <0000008> :x", "DOC.TXT <0000005> :y"});

    RunResult r = scratch.run({"TTT", in, "-P", out});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), in, tagKind(), out), r.err);
    // A name given explicitly keeps its lower-case extension; the derived one further down ends in
    // capitals.
    expectBytes("output", converted, scratch.read("lists/out.txt"));

    // The derived output lies beside an absolute input; /P and /D stay options.
    r = scratch.run({"TTT", "/P", in, "/D"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr of the derived name", successErr(tagKind(), in, tagKind(), scratch.path("lists/in.TXT")), r.err);
    // /D leaves only the comment block in the output, so no converted entries are expected here.
    expectBytes("derived output", tagListComment(), scratch.read("lists/in.TXT"));
    EXPECT_EQ(scratch.workFiles().size(), 1u) << "/D kept the work file";
}

// The missing parent directory makes the open fail. The summary and the error must both show the
// absolute name in full.
TEST(CommandLine, AbsoluteOutputThatCannotBeOpenedIsAnOpenFailure) {
    Scratch scratch;
    scratch.write("IN.LST", kOneEntryList);
    const std::string out = scratch.path("no-such-dir/OUT.TXT");
    RunResult r = scratch.run({"TTT", "IN.LST", out});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr", banner() + summary(tagKind(), "IN.LST", tagKind(), out) + openFailure("出力", out), r.err);
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatus0) {
    Scratch scratch;
    RunResult help = scratch.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(help.out.rfind("Usage: qev MODE", 0), 0u) << help.out;
    for (const char* word : {"-L", "-P", "-D", "-Q", "-S", "-U", "--version", "Exit status", "18", "255", "man qev"})
        EXPECT_NE(help.out.find(word), Bytes::npos) << word;
    EXPECT_EQ(help.out.back(), '\n');
    // The unsigned type keeps bytes from 0x80 up positive, so they fail the upper bound as
    // intended. Line feed is the only control byte allowed.
    for (unsigned char c : help.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "plain ASCII";

    RunResult version = scratch.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "qev " QEV_VERSION "\n");
    // The space after the number keeps a shorter version from matching the beginning of a longer
    // one, as 1.2 would match 1.20.
    EXPECT_NE(banner().find(sjis("VERSION " QEV_VERSION " ")), Bytes::npos) << "the banner shows the same version";

    EXPECT_TRUE(scratch.list().empty()) << "no work file, no output";
}

// In the child: standard output on the full device, or on a pipe whose
// reading end is closed already.
void stdoutToFullDevice() {
    // This device opens normally but fails each write for lack of space, so the error appears only
    // when the text is written out.
    int fd = ::open("/dev/full", O_WRONLY);
    // _exit leaves the forked child at once, without running exit handlers or flushing buffers
    // inherited from the test process. Status 126 differs from the expected 9, so a failed setup
    // cannot pass for the write error.
    if (fd < 0 || ::dup2(fd, 1) < 0) _exit(126);
    ::close(fd);
}

void stdoutToClosedPipe() {
    int ends[2];
    // The writing end is copied to descriptor 1 before both originals are closed. Standard output
    // then stays open while the pipe has no reader left.
    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) _exit(126);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(CommandLine, HelpAndVersionThatCannotBeWrittenEndWithTheWriteError) {
    struct Target {
        const char* name;
        void (*redirect)();
    };
    for (const char* request : {"--help", "--version"}) {
        // Both ways of failing must end alike, although a full device only returns an error and a
        // pipe without a reader can also raise SIGPIPE.
        for (const Target& target : {Target{"full device", stdoutToFullDevice}, Target{"closed pipe", stdoutToClosedPipe}}) {
            SCOPED_TRACE(std::string(request) + " to a " + target.name);
            Scratch scratch;
            RunOptions options;
            options.args = {request};
            // Captures the function pointer by value, so the hook does not depend on the loop
            // variable. The process number it receives is not needed.
            options.beforeExec = [redirect = target.redirect](pid_t) { redirect(); };
            RunResult r = scratch.run(options);
            // A run killed by SIGPIPE would show its signal here; the program must survive it and
            // report the error itself.
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, 9);
            // Only the error message is expected, without the banner that precedes messages of a
            // conversion.
            expectBytes("stderr", exitMessage("書き込みエラーが発生しました."), r.err);
            EXPECT_TRUE(scratch.list().empty()) << "no work file, no output";
        }
    }
}

}  // namespace
}  // namespace e2e

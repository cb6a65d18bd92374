// The run as a whole: banner, summary and exit messages, the open failures,
// input detection, the output that designates the input, the work file's life
// and the comment blocks at the head of a text output.
#include "harness.h"
#include "ordinary_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

// One entry with location 12. A text TAG list writes it back as "DOC.TXT (0000012) :hello world":
// a blank before the location, the number padded to seven digits, and a blank before the colon.
const Bytes kList = crlf({"DOC.TXT(12):hello world"});

// Pins the full text of both streams and of the output for a plain run. The other tests build
// their expectations from the same parts: banner, then summary, then tail on stderr; progress
// line, one running count per entry, then the done line on stdout.
TEST(RunDriver, SuccessfulRunWritesEveryStreamExactly) {
    Scratch scratch;
    scratch.write("IN.LST", kList);
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.LST"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", banner() + summary(tagKind(), "IN.LST", tagKind(), "OUT.LST") + successTail(),
                r.err);
    expectBytes("stdout", progressLine() + runningCount(1, "DOC.TXT") + doneLine(1), r.out);
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000012) :hello world"}),
                scratch.read("OUT.LST"));
    EXPECT_TRUE(scratch.workFiles().empty()) << "the work file is removed after success";
}

TEST(RunDriver, TextOutputsBeginWithTheirCommentBlock) {
    Scratch scratch;
    // A comment, an empty line and a line of blanks: none of them is an entry, so the run succeeds
    // with a count of 0 and the output holds the comment block and nothing else.
    scratch.write("IN.LST", crlf({"; only a comment", "", "  \t"}));
    RunResult r = scratch.run({"TTT", "IN.LST", "TAGS.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("text TAG list of no entry", tagListComment(), scratch.read("TAGS.TXT"));
    expectBytes("stdout", progressLine() + doneLine(0), r.out);

    // The same input again, now into an index. The scratch directory is reused, so TAGS.TXT from
    // the first run is still there and has to stay as it is.
    r = scratch.run({"TTI", "IN.LST", "INDEX.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("text index of no entry", indexComment(), scratch.read("INDEX.TXT"));
    expectBytes("stderr", successErr(tagKind(), "IN.LST", indexKind(), "INDEX.TXT"), r.err);
}

// The old file is 5000 bytes long, longer than any of the three new outputs, so an output that was
// overwritten without being cut off would show a tail of 'z'.
TEST(RunDriver, ExistingOutputIsReplaced) {
    for (const char* mode : {"TTT", "TBT", "TBI"}) {
        SCOPED_TRACE(mode);
        Scratch scratch;
        scratch.write("IN.LST", kList);
        scratch.write("OUT.LST", repeat('z', 5000));
        // The second argument names the files this run may change. Without it the harness would
        // report the replaced OUT.LST as a change that was not allowed.
        RunResult r = scratch.run({mode, "IN.LST", "OUT.LST"}, {"OUT.LST"});
        EXPECT_EQ(r.status, 0);
        Bytes output = scratch.read("OUT.LST");
        // The second letter of the mode tells text from binary output and the third tells TAG list
        // from index. Text is compared whole, binary outputs by size alone: 2000 + 89 = 2089 bytes
        // for the batch search list, and 4104 + 2 + 25 = 4131 bytes for the index, whose key is
        // the comment's first word in capitals.
        if (mode[1] == 'T')
            expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000012) :hello world"}), output);
        else if (mode[2] == 'T')
            EXPECT_EQ(output.size(), 2000u + 89u) << "header and one record, nothing of the old file";
        else
            EXPECT_EQ(output.size(), 4104u + 2u + std::string("HELLO=DOC.TXT (0000012)\r\n").size());
    }
}

TEST(RunDriver, MissingInputIsAnOpenFailureWithoutLineEnd) {
    Scratch scratch;
    RunResult r = scratch.run({"TTT", "NOFILE.LST"});
    EXPECT_EQ(r.status, 255);
    // There is no summary between banner and failure: the input is opened before the summary is
    // printed. Compare the next test, where the summary comes first.
    expectBytes("stderr", banner() + openFailure("入力", "NOFILE.LST"), r.err);
    expectBytes("stdout", "", r.out);
    EXPECT_TRUE(scratch.list().empty()) << "nothing is created";
}

// The directory "nodir" does not exist, so opening the output fails. By then the input has been
// read far enough to name its kind in the summary, but no progress line has been printed.
TEST(RunDriver, OutputThatCannotBeOpenedIsAnOpenFailure) {
    Scratch scratch;
    scratch.write("IN.LST", kList);
    RunResult r = scratch.run({"TTT", "IN.LST", "nodir/OUT.LST"});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr",
                banner() + summary(tagKind(), "IN.LST", tagKind(), "nodir/OUT.LST") +
                    openFailure("出力", "nodir/OUT.LST"),
                r.err);
    expectBytes("stdout", "", r.out);
    EXPECT_TRUE(scratch.workFiles().empty()) << "the work file is made only after the output";
}

TEST(RunDriver, EmptyInputEndsWithStatus4AndLeavesAnExistingOutput) {
    Scratch scratch;
    scratch.write("EMPTY.LST", "");
    // With no output given, the name is derived from the input: EMPTY.LST in mode TTT gives
    // EMPTY.TXT. Planting that file shows that the run stops before it touches its output.
    scratch.write("EMPTY.TXT", "keep me\r\n");
    RunResult r = scratch.run({"TTT", "EMPTY.LST"});  // the guard checks EMPTY.TXT too
    EXPECT_EQ(r.status, 4);
    expectBytes("stderr", banner() + exitMessage("読み込みエラーが発生しました."), r.err);
    expectBytes("stdout", "", r.out);
    EXPECT_TRUE(scratch.workFiles().empty());

    // The same refusal with a binary output that does not exist yet. Here the proof is that
    // NEW.KGL has not been created.
    r = scratch.run({"TBT", "EMPTY.LST", "NEW.KGL"});
    EXPECT_EQ(r.status, 4);
    EXPECT_FALSE(scratch.exists("NEW.KGL")) << "the output is not opened";
}

TEST(RunDriver, NulInTextTagListEndsWithStatus15BeforeTheOutputIsOpened) {
    struct Case {
        const char* name;
        Bytes input;
    };
    // The ten bytes of the magic fill offsets 4 to 13, so offset 14 is the byte that has to be NUL
    // for a batch search list. With 'X' there, the input counts as text, and its many NUL bytes
    // make it a malformed one.
    Bytes header(2000, '\0');
    header.replace(4, 10, "VROOK_LIST");
    header[14] = 'X';  // the magic is not followed by its NUL
    // A NUL among the first 2000 bytes refuses a text list. The second case puts it at the very
    // end of that range: 1997 + 2 + 1 = 2000 bytes. Literals with a NUL inside are given their
    // length, 16 here, because the constructor without a length would stop at the NUL.
    const Case cases[] = {
        {"NUL inside a line", crlf({"DOC.TXT(1):a"}) + Bytes("DOC.TXT(2):b\0c\r\n", 16)},
        {"NUL as the last of 2000 bytes", repeat(';', 1997) + "\r\n" + Bytes(1, '\0')},
        {"magic without its NUL", header},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("BAD.LST", c.input);
        scratch.write("BAD.TXT", "old output\r\n");
        RunResult r = scratch.run({"TTT", "BAD.LST"});
        EXPECT_EQ(r.status, 15);
        expectBytes(std::string(c.name) + ": stderr",
                    banner() + exitMessage("一括検索リストの書式に誤りがあります."), r.err);
        expectBytes("stdout", "", r.out);
        // A second directory without an old output, and a binary mode. The listing must then show
        // the input alone, which proves that neither an output nor a work file was made.
        Scratch fresh;
        fresh.write("BAD.LST", c.input);
        fresh.run({"TBT", "BAD.LST"});
        EXPECT_EQ(fresh.list(), std::vector<std::string>{"BAD.LST"}) << "no output, no work file";
    }
}

// Counterpart of the test above: the same byte is accepted once it lies beyond the range that
// detection looks at.
TEST(RunDriver, NulAfterTheFirst2000BytesIsNotSeenByDetection) {
    Scratch scratch;
    // 2000 bytes of comment lines, then lines with NUL bytes: a NUL where a line
    // begins is passed over, a NUL inside a line ends its text.
    Bytes input = repeat(';', 1997) + "\r\n" + ";\r\n";
    // The text before this is 1997 + 2 + 3 = 2002 bytes long, so the first NUL stands at offset
    // 2002. The explicit lengths 16 and 19 count the NUL bytes, and have to be adjusted when the
    // literals change.
    input += Bytes("\0\0DOC.TXT(1):a\r\n", 16);
    input += Bytes("DOC.TXT(2):b\0junk\r\n", 19);
    input += crlf({"DOC.TXT(3):c"});
    scratch.write("IN.LST", input);
    RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output",
                tagListComment() + crlf({"DOC.TXT (0000001) :a", "DOC.TXT (0000002) :b",
                                         "DOC.TXT (0000003) :c"}),
                scratch.read("OUT.TXT"));
    // All three lines count as entries, including the one cut at its NUL, so the running count
    // goes up to 3.
    expectBytes("stdout",
                progressLine() + runningCount(1, "DOC.TXT") + runningCount(2, "DOC.TXT") +
                    runningCount(3, "DOC.TXT") + doneLine(3),
                r.out);
}

TEST(RunDriver, MagicAtOffset4MakesTheInputABatchSearchList) {
    Scratch scratch;
    Bytes header(2000, '\0');
    header.replace(4, 10, "VROOK_LIST");
    scratch.write("LIST.KGL", header);
    // A directory in the place of the derived output makes the run stop right after the summary.
    // That is enough to read the detected kind there, and the header needs no records behind it.
    scratch.mkdir("LIST.TXT");
    RunResult r = scratch.run({"TTT", "LIST.KGL"});
    EXPECT_EQ(r.status, 255);
    expectBytes("stderr",
                banner() + summary(batchKind(), "LIST.KGL", tagKind(), "LIST.TXT") +
                    openFailure("出力", "LIST.TXT"),
                r.err);
}

// The output named so that it is the input file itself, in every spelling.
struct SameFileCase {
    const char* name;
    // Starts with the mode, then the input as it is spelled on the command line. The check below
    // takes the input name for the summary from args[1], so no option may come before it.
    std::vector<std::string> args;
    // The name as the summary and the failure message print it: the given spelling, or the derived
    // name when args has no output.
    const char* outputName;
    // Permission bits for the two list files. 0444 checks that a read-only input is refused with
    // the same messages, and 0666 that write permission for everybody makes no difference.
    unsigned inputMode;
};

// Builds one directory that serves all the cases: two input files, a hard link, a symbolic link,
// and a link in a subdirectory that points back up. The refusal has to look like any other output
// that cannot be opened, and has to come before the work file is made.
void expectSameFileRefused(const SameFileCase& c, bool asUser) {
    std::string label = std::string(c.name) + (asUser ? " (ordinary user)" : " (as is)");
    SCOPED_TRACE(label);
    Scratch scratch;
    scratch.mkdir("sub");
    scratch.write("LIST.TXT", kList, c.inputMode);
    scratch.write("LIST.KGL", kList, c.inputMode);
    scratch.hardlink("LIST.TXT", "HARD.TXT");
    scratch.symlink("LIST.TXT", "SOFT.TXT");
    scratch.symlink("../LIST.TXT", "sub/UP.TXT");
    RunOptions options;
    options.args = c.args;
    options.asOrdinaryUser = asUser;
    RunResult r = scratch.run(options);  // the guard checks bytes and mode of every file
    EXPECT_EQ(r.status, 255);
    const std::string& input = c.args[1];
    // The table uses the modes TBT and TTT only, so whatever is not TBT has a text TAG list as its
    // output. A case with an index mode needs another branch here.
    Bytes outputKind = c.args[0] == "TBT" ? batchKind() : tagKind();
    expectBytes(label + ": stderr",
                banner() + summary(tagKind(), input, outputKind, c.outputName) +
                    openFailure("出力", c.outputName),
                r.err);
    expectBytes(label + ": stdout", "", r.out);
    EXPECT_TRUE(scratch.workFiles().empty());
}

// Comparing names would catch only the first two cases. The others reach the same file by another
// path or link, on the output side or on the input side, so the identity of the file has to
// decide.
const SameFileCase kSameFileCases[] = {
    {"derived name equals the input", {"TTT", "LIST.TXT"}, "LIST.TXT", 0644},
    {"same name given", {"TTT", "LIST.TXT", "LIST.TXT"}, "LIST.TXT", 0644},
    {"another spelling", {"TTT", "LIST.TXT", "./LIST.TXT"}, "./LIST.TXT", 0644},
    {"through a directory", {"TTT", "./sub/../LIST.TXT", "LIST.TXT"}, "LIST.TXT", 0644},
    {"hard link", {"TTT", "LIST.TXT", "HARD.TXT"}, "HARD.TXT", 0644},
    {"symbolic link", {"TTT", "LIST.TXT", "SOFT.TXT"}, "SOFT.TXT", 0644},
    {"link in a subdirectory", {"TTT", "LIST.TXT", "sub/UP.TXT"}, "sub/UP.TXT", 0644},
    {"input through a link", {"TTT", "SOFT.TXT", "LIST.TXT"}, "LIST.TXT", 0644},
    {"binary output", {"TBT", "LIST.KGL"}, "LIST.KGL", 0644},
    {"read-only input", {"TTT", "LIST.TXT"}, "LIST.TXT", 0444},
    {"writable by all", {"TTT", "LIST.TXT", "SOFT.TXT"}, "SOFT.TXT", 0666},
};

// Runs with the rights the tests themselves have. When that is root, the read-only case shows that
// the refusal does not depend on missing write permission.
TEST(RunDriver, OutputThatDesignatesTheInputIsRefused) {
    for (const auto& c : kSameFileCases) expectSameFileRefused(c, false);
}

// The same refusals for an ordinary user, for whom the modes of the files
// count (root may write a read-only input).
TEST(RunDriver, OutputThatDesignatesTheInputIsRefusedToAnOrdinaryUser) {
    // Without root the test above has already run these cases as an ordinary user, and the rights
    // could not be switched anyway.
    if (!runningAsRoot()) GTEST_SKIP() << "already an ordinary user";
    // The helper returns an empty string when the switch is possible, otherwise the reason, which
    // becomes the skip message.
    if (std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    for (const auto& c : kSameFileCases) expectSameFileRefused(c, true);
}

// The input needs no write permission, and its mode is left alone when the output IN.TXT is
// created beside it.
TEST(RunDriver, ReadOnlyInputStaysReadOnly) {
    Scratch scratch;
    scratch.write("IN.LST", kList, 0444);
    RunResult r = scratch.run({"TTT", "IN.LST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scratch.mode("IN.LST"), 0444u);
    expectBytes("output", tagListComment() + crlf({"DOC.TXT (0000012) :hello world"}),
                scratch.read("IN.TXT"));
}

TEST(RunDriver, OrdinaryUserRunSucceeds) {
    if (!runningAsRoot()) GTEST_SKIP() << "already an ordinary user";
    if (std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    Scratch scratch;
    scratch.write("IN.LST", kList);
    RunOptions options;
    options.args = {"TTT", "IN.LST"};
    options.asOrdinaryUser = true;
    RunResult r = scratch.run(options);
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "IN.TXT"), r.err);
    EXPECT_TRUE(scratch.workFiles().empty());
}

// Whether a run makes a work file at all shows in a current directory that
// may not be written (e2e_faults.cpp) and in the planted names below.
TEST(RunDriver, WorkFileIsGoneAfterSuccessUnlessDumped) {
    for (const char* mode : {"TTT", "TTI", "TBT", "TBI"}) {
        SCOPED_TRACE(mode);
        Scratch scratch;
        scratch.write("IN.LST", kList);
        RunResult r = scratch.run({mode, "IN.LST", "OUT"});
        EXPECT_EQ(r.status, 0);
        // The whole listing is compared, so a leftover under any name fails the test, not just one
        // with the name of a work file. "OUT" also shows that a given name gets no extension
        // added.
        EXPECT_EQ(scratch.list(), (std::vector<std::string>{"IN.LST", "OUT"}));
        // With -D the same run keeps it.
        r = scratch.run({mode, "IN.LST", "OUT", "-D"}, {"OUT"});
        // The work file's name depends on the process number, so it differs from run to run and is
        // taken from the result of this run.
        EXPECT_EQ(scratch.workFiles(), std::vector<std::string>{r.workFileName});
    }
}

TEST(RunDriver, WorkFileIsKeptWithWorkDump) {
    Scratch scratch;
    scratch.write("IN.LST", kList);
    RunResult r = scratch.run({"TTT", "-D", "IN.LST", "OUT.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT"), r.err);
    // With -D the entries go to the work file and the text output keeps its comment block only.
    // The run still counts the entry and ends as a success.
    expectBytes("output", tagListComment(), scratch.read("OUT.TXT"));
    ASSERT_EQ(scratch.workFiles(), std::vector<std::string>{r.workFileName});
    expectBytes("work file", workRecord("DOC.TXT", '(', 12, "hello world"),
                scratch.read(r.workFileName));
    expectBytes("stdout", progressLine() + runningCount(1, "DOC.TXT") + doneLine(1), r.out);
}

TEST(RunDriver, BatchListWithoutRecordsEndsWithStatus5AndKeepsTheWorkDump) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Bytes input;
        Bytes workFile;
        Bytes out;
    };
    // An entry for LIST_JUMP alone is counted and dumped, yet it does not give the list a record,
    // so the run ends with status 5 like the list of comments. There is no done line in either
    // case. "/D" is another spelling of -D.
    const Case cases[] = {
        {"only comments", {"TBT", "IN.LST", "OUT.KGL"}, crlf({";x", ""}), "",
         progressLine()},
        {"work dump", {"TBT", "IN.LST", "OUT.KGL", "/D"}, crlf({"LIST_JUMP<7>:x"}),
         workRecord("LIST_JUMP", '<', 7, "x"), progressLine() + runningCount(1, "LIST_JUMP")},
    };
    for (const auto& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", an old output" : ", no output yet"));
            Scratch scratch;
            scratch.write("IN.LST", c.input);
            if (existing) scratch.write("OUT.KGL", "an earlier list\r\n");
            RunResult r = scratch.run(c.args);
            EXPECT_EQ(r.status, 5);
            expectBytes("stderr",
                        banner() + summary(tagKind(), "IN.LST", batchKind(), "OUT.KGL") +
                            exitMessage("有効データが見つかりません."),
                        r.err);
            expectBytes("stdout", c.out, r.out);
            // Checked by the run itself: an old output is left as it was.
            if (!existing) {
                EXPECT_FALSE(scratch.exists("OUT.KGL")) << "the failed run made an output";
            }
            EXPECT_TRUE(scratch.newOutputs().empty());
            // The option stands last in the args of the dump case. The dump outlives the failure,
            // while the output does not come into being.
            if (c.args.back() == "/D") {
                ASSERT_TRUE(scratch.exists(r.workFileName));
                expectBytes("work file", c.workFile, scratch.read(r.workFileName));
            } else {
                EXPECT_TRUE(scratch.workFiles().empty()) << "a batch search list needs no work file";
            }
        }
    }
}

TEST(RunDriver, FailedRunLeavesTheOutputAsItWas) {
    // The 100th distinct TAG file of a batch search list ends the run.
    std::vector<Bytes> lines;
    // Expected stdout grows along with the input. F001.TXT to F099.TXT each get a running count;
    // F100.TXT ends the run before its count is printed, and no done line follows.
    Bytes out = progressLine();
    char name[16];
    for (int i = 1; i <= 100; ++i) {
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        lines.push_back(std::string(name) + ":x");
        if (i < 100) out += runningCount(i, name);
    }
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an old output" : "no output yet");
        Scratch scratch;
        scratch.write("IN.LST", crlf(lines));
        // The unusual mode 0640 lets the harness notice if the old output were put back or
        // recreated with default permissions instead of being left alone.
        if (existing) scratch.write("OUT.KGL", "an earlier list\r\n", 0640);
        RunResult r = scratch.run({"TBT", "IN.LST", "OUT.KGL"});
        EXPECT_EQ(r.status, 11);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "IN.LST", batchKind(), "OUT.KGL") +
                        exitMessage("ＴＡＧファイルが多すぎます."),
                    r.err);
        expectBytes("stdout", out, r.out);
        if (!existing) {
            EXPECT_FALSE(scratch.exists("OUT.KGL")) << "the failed run made an output";
        }
        const std::vector<std::string> left =
            existing ? std::vector<std::string>{"IN.LST", "OUT.KGL"} : std::vector<std::string>{"IN.LST"};
        EXPECT_EQ(scratch.list(), left) << "nothing but the input and the old output";
    }
}

// Whatever has the work file's name when the run starts is left alone, and the
// run ends with the work file's open failure before the output is emptied.
// The child plants it once it knows its process number, just before exec.
Bytes earlierDump() { return workRecord("DOC.TXT", '(', 12, "an earlier run's dump"); }

// Reads the link itself. readlink adds no terminating NUL, so the string is built from the
// returned length; a failure gives an empty string, which matches none of the expected targets.
Bytes linkTarget(const std::string& path) {
    char target[256];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n < 0 ? Bytes() : Bytes(target, static_cast<size_t>(n));
}

void expectPlantedThingLeftAlone(const Scratch& scratch, const std::string& name, mode_t type, const Bytes& content) {
    struct stat st;
    // lstat does not follow links, so a symbolic link is seen as a link and a dangling one is
    // still found. When this assertion fails, it leaves this helper only, and the calling test
    // goes on.
    ASSERT_EQ(::lstat(scratch.path(name).c_str(), &st), 0) << "it is still there";
    EXPECT_EQ(st.st_mode & S_IFMT, type) << "and of its kind";
    // A FIFO gets neither comparison: opening it for reading would block, and its type is all
    // there is to check.
    if (type == S_IFREG) expectBytes("what has the name", content, scratch.read(name));
    if (type == S_IFLNK) expectBytes("link target", content, linkTarget(scratch.path(name)));
    // Opening the dangling link with creation allowed would make its target, so MISSING must not
    // exist afterwards.
    EXPECT_FALSE(scratch.exists("MISSING")) << "no link's target is created";
    EXPECT_EQ(scratch.workFiles(), std::vector<std::string>{name});
}

TEST(RunDriver, AnythingAtTheWorkFileNameIsLeftAlone) {
    struct Case {
        const char* name;
        // Called in the child with the name the run will use. The lambdas capture nothing, which
        // lets them convert to a plain function pointer. If planting fails, they leave with status
        // 126, which matches neither status expected below, so the test cannot pass by accident.
        void (*plant)(const char* workName);
        std::string input;   // kWorkFileArgument: the planted name itself
        std::string output;
        mode_t type;         // of what has the name afterwards
        Bytes content;       // its bytes (a link: its target)
    };
    // In the last two cases the planted name is a hard link to the input or the output, and that
    // same name is passed on the command line. The run then meets its own input or output under
    // the work file's name.
    const Case cases[] = {
        {"an earlier work dump",
         [](const char* name) {
             Bytes dump = earlierDump();
             FILE* f = std::fopen(name, "wb");
             if (!f || std::fwrite(dump.data(), 1, dump.size(), f) != dump.size()) _exit(126);
             std::fclose(f);
         },
         "IN.LST", "OUT.TXT", S_IFREG, earlierDump()},
        {"a hard link", [](const char* name) { if (::link("VICTIM", name) != 0) _exit(126); },
         "IN.LST", "OUT.TXT", S_IFREG, "precious\r\n"},
        {"a symbolic link", [](const char* name) { if (::symlink("VICTIM", name) != 0) _exit(126); },
         "IN.LST", "OUT.TXT", S_IFLNK, "VICTIM"},
        {"a dangling link", [](const char* name) { if (::symlink("MISSING", name) != 0) _exit(126); },
         "IN.LST", "OUT.TXT", S_IFLNK, "MISSING"},
        {"a FIFO", [](const char* name) { if (::mkfifo(name, 0666) != 0) _exit(126); },
         "IN.LST", "OUT.TXT", S_IFIFO, ""},
        {"the input", [](const char* name) { if (::link("IN.LST", name) != 0) _exit(126); },
         kWorkFileArgument, "OUT.TXT", S_IFREG, kList},
        {"the output", [](const char* name) { if (::link("OUT.TXT", name) != 0) _exit(126); },
         "IN.LST", kWorkFileArgument, S_IFREG, "old output\r\n"},
    };
    for (const auto& c : cases) {
        // The runs that make a work file: a binary index, and -D.
        for (const std::vector<std::string>& modeArgs : {std::vector<std::string>{"TBI"}, {"TTT", "-D"}}) {
            const std::string& mode = modeArgs[0];
            SCOPED_TRACE(std::string(c.name) + " " + mode + (modeArgs.size() > 1 ? " -D" : ""));
            Scratch scratch;
            scratch.write("IN.LST", kList);
            scratch.write("OUT.TXT", "old output\r\n");
            scratch.write("VICTIM", "precious\r\n");
            RunOptions options;
            options.args = {mode, c.input, c.output};
            // Options go behind the file names: {"TTT", "-D"} becomes TTT IN.LST OUT.TXT -D, while
            // {"TBI"} adds nothing.
            options.args.insert(options.args.end(), modeArgs.begin() + 1, modeArgs.end());
            auto plant = c.plant;
            // The name can be computed only from the child's process number, so planting has to
            // happen in this hook. The alarm set here stays pending across exec and therefore
            // limits the run itself.
            options.beforeExec = [plant](pid_t pid) {
                ::alarm(10);  // a run that waits on the FIFO is ended
                plant(workFileNameFor(pid).c_str());
            };
            RunResult r = scratch.run(options);  // the guard checks IN.LST, OUT.TXT and VICTIM
            EXPECT_EQ(r.status, 255);
            // The placeholder is known to the harness alone. The messages show the real work file
            // name, so it is put in before comparing.
            const std::string input = c.input == kWorkFileArgument ? r.workFileName : c.input;
            const std::string output = c.output == kWorkFileArgument ? r.workFileName : c.output;
            expectBytes("stderr",
                        banner() + summary(tagKind(), input, mode[2] == 'I' ? indexKind() : tagKind(), output) +
                            openFailure("ﾃﾝﾎﾟﾗﾘ", r.workFileName),
                        r.err);
            expectBytes("stdout", "", r.out);
            expectPlantedThingLeftAlone(scratch, r.workFileName, c.type, c.content);
        }
        // A run that makes no work file never meets what has its name.
        if (c.input == kWorkFileArgument || c.output == kWorkFileArgument) continue;
        SCOPED_TRACE(std::string(c.name) + " TTT");
        // OUT.TXT is not planted this time: the run succeeds and creates it, so there is no old
        // output to protect and none has to be declared.
        Scratch scratch;
        scratch.write("IN.LST", kList);
        scratch.write("VICTIM", "precious\r\n");
        RunOptions options;
        options.args = {"TTT", c.input, c.output};
        auto plant = c.plant;
        options.beforeExec = [plant](pid_t pid) {
            ::alarm(10);
            plant(workFileNameFor(pid).c_str());
        };
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", successErr(tagKind(), c.input, tagKind(), c.output), r.err);
        expectPlantedThingLeftAlone(scratch, r.workFileName, c.type, c.content);
    }
}

TEST(RunDriver, DeviceAsOutputIsWrittenAsItIs) {
    Scratch scratch;
    scratch.write("IN.LST", kList);
    scratch.symlink("/dev/null", "NULL");
    // The device is named by a path and through a link in the scratch directory. The run must
    // succeed for both, and the summary repeats the name as given, not the target of the link.
    for (const std::string& name : {scratch.fromRoot("/dev/null"), std::string("NULL")}) {
        SCOPED_TRACE(name);
        RunResult r = scratch.run({"TTT", "IN.LST", name});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), name), r.err);
    }
}

}  // namespace
}  // namespace e2e

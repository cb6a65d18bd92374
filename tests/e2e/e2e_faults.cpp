// Faults from outside the program: a current directory that may not be
// written, TAG files that cannot be read, an input that is no file, an
// input shorter than any header, and inputs of random bytes in every mode.
// The harness checks after every run that the input and the TAG files are
// byte for byte and mode for mode as they were.
#include "harness.h"
#include "ordinary_user.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace e2e {
namespace {

const Bytes kList = crlf({"DOC.TXT(12):hello world"});

// The kind name the summary shows for the output of a mode.
Bytes outputKindOf(const std::string& mode) {
    if (mode[2] == 'I') return indexKind();
    return mode[1] == 'B' ? batchKind() : tagKind();
}

Bytes tableEntry(const Bytes& name, uint16_t time, uint32_t firstRecord) {
    return name + Bytes(1, '\0') + le16(time) + le32(firstRecord);
}

Bytes tagRecord(uint16_t fileNumber, const Bytes& text, uint32_t location) {
    Bytes field = text.substr(0, 83);
    field.resize(83, '\0');
    return le16(fileNumber) + field + le32(location);
}

// A current directory that may not be written: root ignores a directory's
// mode, so an ordinary user runs. The input and the TAG file are there, the
// output goes to a folder that may be written, and TMPDIR names another.
class ReadOnlyDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
        for (Scratch* s : {&writable, &readOnly}) {
            s->mkdir("rw");
            s->mkdir("tmp");
            ASSERT_EQ(::chmod(s->path("rw").c_str(), 0777), 0);
            ASSERT_EQ(::chmod(s->path("tmp").c_str(), 0777), 0);
            s->write("TAGS.LST", crlf({"DOC.TXT(2):hello there", "DOC.TXT<4>:world", "LIST_JUMP<5>:jump"}));
            s->write("INDEX.LST", crlf({"HELLO = DOC.TXT (2) there", "WORLD = DOC.TXT <4>"}));
            s->write("NOKEYS.LST", crlf({"DOC.TXT(1):", "DOC.TXT(2):  "}));
            s->write("DOC.TXT", crlf({"one", "two", "three"}));
        }
    }

    // Runs `args` in the read-only directory; the folder "tmp" is TMPDIR
    // unless `env` says otherwise, or TMPDIR is unset.
    RunResult runReadOnly(const std::vector<std::string>& args, const std::vector<std::string>& outputs,
                          std::vector<std::pair<std::string, std::string>> env = {}, bool unsetTmpdir = false) {
        if (env.empty() && !unsetTmpdir) env = {{"TMPDIR", readOnly.path("tmp")}};
        RunOptions options;
        if (unsetTmpdir) options.beforeExec = [](pid_t) { ::unsetenv("TMPDIR"); };
        options.args = args;
        options.outputs = outputs;
        options.env = std::move(env);
        options.asOrdinaryUser = true;
        EXPECT_EQ(::chmod(readOnly.dir().c_str(), 0555), 0);
        RunResult r = readOnly.run(options);
        ::chmod(readOnly.dir().c_str(), 0755);
        return r;
    }

    Scratch writable;
    Scratch readOnly;
};

const char* const kModes[] = {"TTT", "TTI", "TBT", "TBI", "ITT", "ITI", "IBT", "IBI"};

// Every mode runs there as it runs anywhere: a binary index puts its work
// file in TMPDIR and removes it at the end; the others make none.
TEST_F(ReadOnlyDirectory, EveryModeRunsWithoutWorkDump) {
    for (const std::string mode : kModes) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> args = {mode, mode[0] == 'T' ? "TAGS.LST" : "INDEX.LST", "rw/OUT", "-P"};
        RunResult expected = writable.run(args, {"rw/OUT"});
        ASSERT_EQ(expected.status, 0);
        RunResult r = runReadOnly(args, {"rw/OUT"});
        EXPECT_EQ(r.status, 0);
        expectBytes("stderr", expected.err, r.err);
        expectBytes("stdout", expected.out, r.out);
        expectBytes("output", writable.read("rw/OUT"), readOnly.read("rw/OUT"));
        EXPECT_TRUE(readOnly.workFiles().empty());
        EXPECT_TRUE(entriesOf(readOnly.path("tmp")).empty()) << "the work file in TMPDIR is removed";
    }
}

// With -D the work file belongs in the current directory, as the user asked:
// every mode ends with its open failure before the output is emptied. An
// output that was there is as it was; one the run made is gone again.
TEST_F(ReadOnlyDirectory, EveryModeWithWorkDumpIsAnOpenFailure) {
    for (const std::string mode : kModes) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(mode + (existing ? ", output exists" : ", no output yet"));
            const std::string input = mode[0] == 'T' ? "TAGS.LST" : "INDEX.LST";
            ::unlink(readOnly.path("rw/OUT").c_str());
            if (existing) readOnly.write("rw/OUT", "old contents\r\n", 0666);
            RunResult r = runReadOnly({mode, input, "rw/OUT", "-D"}, {});
            EXPECT_EQ(r.status, 255);
            expectBytes("stderr",
                        banner() + summary(mode[0] == 'T' ? tagKind() : indexKind(), input, outputKindOf(mode), "rw/OUT") +
                            openFailure("ﾃﾝﾎﾟﾗﾘ", r.workFileName),
                        r.err);
            expectBytes("stdout", "", r.out);
            EXPECT_EQ(readOnly.exists("rw/OUT"), existing);  // the guard checks an existing one's bytes
            EXPECT_TRUE(readOnly.workFiles().empty());
            EXPECT_TRUE(entriesOf(readOnly.path("tmp")).empty());
        }
    }
}

// Where the work file of a binary index goes: TMPDIR, or /tmp when that is
// unset or empty. A failed run leaves it there, as it leaves it anywhere;
// a TMPDIR that refuses it too is the open failure, naming that path.
TEST_F(ReadOnlyDirectory, BinaryIndexWorkFileGoesToTheTemporaryFolder) {
    const std::string tmp = readOnly.path("tmp");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        bool unset;
        std::string folder;  // where the work file is made, with its "/"
    };
    const Case cases[] = {
        {"TMPDIR", {{"TMPDIR", tmp}}, false, tmp + "/"},
        {"TMPDIR with its slash", {{"TMPDIR", tmp + "/"}}, false, tmp + "/"},
        {"TMPDIR empty", {{"TMPDIR", ""}}, false, "/tmp/"},
        {"TMPDIR unset", {}, true, "/tmp/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = runReadOnly({"TBI", "NOKEYS.LST", "rw/OUT.BDX"}, {"rw/OUT.BDX"}, c.env, c.unset);
        EXPECT_EQ(r.status, 5);
        const std::string kept = c.folder + r.workFileName;
        struct stat st;
        EXPECT_EQ(::lstat(kept.c_str(), &st), 0) << kept << " is where the work file was made";
        ::unlink(kept.c_str());
        EXPECT_TRUE(readOnly.workFiles().empty());
    }

    ASSERT_EQ(::chmod(tmp.c_str(), 0555), 0);
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "TMPDIR refuses it too, output exists" : "TMPDIR refuses it too, no output yet");
        ::unlink(readOnly.path("rw/OUT.BDX").c_str());
        if (existing) readOnly.write("rw/OUT.BDX", "old contents\r\n", 0666);
        RunResult r = runReadOnly({"TBI", "TAGS.LST", "rw/OUT.BDX"}, {});
        EXPECT_EQ(r.status, 255);
        expectBytes("stderr",
                    banner() + summary(tagKind(), "TAGS.LST", indexKind(), "rw/OUT.BDX") +
                        openFailure("ﾃﾝﾎﾟﾗﾘ", tmp + "/" + r.workFileName),
                    r.err);
        EXPECT_EQ(readOnly.exists("rw/OUT.BDX"), existing);
        EXPECT_TRUE(entriesOf(tmp).empty());
    }
    ::chmod(tmp.c_str(), 0777);
}

// What already has the work file's name in TMPDIR is left alone there as in
// the current directory: the run ends with the open failure naming that path.
TEST_F(ReadOnlyDirectory, AnythingAtTheWorkFileNameInTheTemporaryFolderIsLeftAlone) {
    struct Case {
        const char* name;
        void (*plant)(const char* path);
        mode_t type;
        bool linkedToDoc;  // a hard link to DOC.TXT, else an empty file, where it is a file
    };
    const Case cases[] = {
        {"a file", [](const char* path) { if (::close(::open(path, O_WRONLY | O_CREAT, 0644)) != 0) _exit(126); }, S_IFREG, false},
        {"a hard link", [](const char* path) { if (::link("DOC.TXT", path) != 0) _exit(126); }, S_IFREG, true},
        {"a symbolic link", [](const char* path) { if (::symlink("../DOC.TXT", path) != 0) _exit(126); }, S_IFLNK, false},
        {"a dangling link", [](const char* path) { if (::symlink("MISSING", path) != 0) _exit(126); }, S_IFLNK, false},
        {"a FIFO", [](const char* path) { if (::mkfifo(path, 0666) != 0) _exit(126); }, S_IFIFO, false},
    };
    const std::string tmp = readOnly.path("tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.args = {"TBI", "TAGS.LST", "rw/OUT.BDX"};
        options.env = {{"TMPDIR", tmp}};
        options.asOrdinaryUser = true;
        auto plant = c.plant;
        options.beforeExec = [plant](pid_t pid) {
            ::alarm(10);  // a run that waits on the FIFO is ended
            plant(("tmp/" + workFileNameFor(pid)).c_str());
        };
        ASSERT_EQ(::chmod(readOnly.dir().c_str(), 0555), 0);
        RunResult r = readOnly.run(options);  // the guard checks DOC.TXT
        ::chmod(readOnly.dir().c_str(), 0755);
        EXPECT_EQ(r.status, 255);
        const std::string planted = tmp + "/" + r.workFileName;
        expectBytes("stderr",
                    banner() + summary(tagKind(), "TAGS.LST", indexKind(), "rw/OUT.BDX") +
                        openFailure("ﾃﾝﾎﾟﾗﾘ", planted),
                    r.err);
        struct stat st;
        ASSERT_EQ(::lstat(planted.c_str(), &st), 0) << "it is still there";
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        if (c.type == S_IFREG)
            expectBytes("what has the name", c.linkedToDoc ? readOnly.read("DOC.TXT") : "",
                        readOnly.read("tmp/" + r.workFileName));
        EXPECT_FALSE(readOnly.exists("tmp/MISSING"));
        EXPECT_FALSE(readOnly.exists("rw/OUT.BDX")) << "the output the run made is gone again";
        ::unlink(planted.c_str());
    }
}

// A TAG file that is a directory and one that cannot be read are both TAG files
// that cannot be opened. OPEN.TXT beside them shows that reading goes on.
class UnreadableTagFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!runningAsRoot()) GTEST_SKIP() << "a file of mode 000 is unreadable only to an ordinary user";
        if (std::string why = whyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
        scratch.mkdir("DIRTAG");
        scratch.write("LOCKED.TXT", "ab\r\ncd\r\n", 0);
        scratch.write("OPEN.TXT", "ab\r\ncd\r\n");
        for (const char* name : {"DIRTAG", "LOCKED.TXT", "OPEN.TXT"}) scratch.touch(name, kWhen);
    }
    RunResult runAsOrdinaryUser(std::vector<std::string> args) {
        RunOptions options;
        options.args = std::move(args);
        options.asOrdinaryUser = true;
        return scratch.run(options);
    }
    static constexpr time_t kWhen = 1589723131;  // a time of day with odd seconds
    Scratch scratch;
};

TEST_F(UnreadableTagFiles, LocationsStayUnconvertedAndTheRunSucceeds) {
    scratch.write("IN.LST", crlf({"DIRTAG(2):dir", "LOCKED.TXT(2):locked", "OPEN.TXT(2):open"}));
    RunResult r = runAsOrdinaryUser({"TTT", "IN.LST", "OUT.TXT", "-P"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", tagKind(), "OUT.TXT", unconvertedLine(2, "DIRTAG") + unconvertedFileLines({{1, "DIRTAG"}, {1, "LOCKED.TXT"}})),
                r.err);
    expectBytes("output",
                tagListComment() + crlf({"DIRTAG (0000002) :dir", "LOCKED.TXT (0000002) :locked",
                                         "OPEN.TXT <0000004> :open"}),
                scratch.read("OUT.TXT"));
    expectBytes("stdout",
                progressLine() + lineTableStart() + progressLine() + runningCount(1, "DIRTAG") +
                    lineTableStart() + progressLine() + runningCount(2, "LOCKED.TXT") +
                    lineTableCounts(2) + progressLine() + runningCount(3, "OPEN.TXT") + doneLine(3),
                r.out);
}

TEST_F(UnreadableTagFiles, BatchSearchListGivesThemTheTime0) {
    scratch.write("IN.LST", crlf({"DIRTAG<5>:dir", "LOCKED.TXT<6>:locked", "OPEN.TXT<7>:open"}));
    RunResult r = runAsOrdinaryUser({"TBT", "IN.LST", "OUT.KGL"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "IN.LST", batchKind(), "OUT.KGL"), r.err);
    Bytes list = scratch.read("OUT.KGL");
    ASSERT_EQ(list.size(), 2000u + 3u * 89u);
    EXPECT_EQ(readLe16(list, 0), 3u) << "file count";
    EXPECT_EQ(readLe16(list, 2), 3u) << "record count";
    Bytes table = tableEntry("DIRTAG", 0, 2000) + tableEntry("LOCKED.TXT", 0, 2089) +
                  tableEntry("OPEN.TXT", dosTime(kWhen), 2178);
    expectBytes("TagFileTable", table, list.substr(16, table.size()));
    expectBytes("records", tagRecord(1, "dir", 5) + tagRecord(2, "locked", 6) + tagRecord(3, "open", 7),
                list.substr(2000));
}

TEST(Faults, InputThatIsADirectoryIsAnOpenFailure) {
    for (const std::string mode : {"TTT", "IBI"}) {
        SCOPED_TRACE(mode);
        Scratch scratch;
        scratch.mkdir("LISTS");
        RunResult r = scratch.run({mode, "LISTS", "OUT"});
        EXPECT_EQ(r.status, 255);
        expectBytes("stderr", banner() + openFailure("入力", "LISTS"), r.err);
        expectBytes("stdout", "", r.out);
        EXPECT_EQ(scratch.list(), std::vector<std::string>{"LISTS"}) << "nothing is created";
    }
}

TEST(Faults, InputShorterThanEveryHeader) {
    // One NUL byte, and the first 14 bytes of a batch search list header (counts
    // and magic, the magic's NUL missing). A TAG list input with the magic is a
    // batch search list whose header cannot be read whole; without it the NUL
    // refuses it. An index input whose first word is 0 is a binary index that
    // ends before its offset table: no line, no entry.
    const Bytes nul(1, '\0');
    const Bytes magic = Bytes("\0\0\0\0", 4) + "VROOK_LIST";
    struct Case {
        const char* mode;
        Bytes input;
        int status;
    };
    const Case cases[] = {
        {"TTT", nul, 15},   {"TTI", nul, 15},   {"TBT", nul, 15},   {"TBI", nul, 15},
        {"TTT", magic, 4},  {"TTI", magic, 4},  {"TBT", magic, 4},  {"TBI", magic, 4},
        {"ITT", nul, 0},    {"ITI", nul, 0},    {"IBT", nul, 5},    {"IBI", nul, 5},
        {"ITT", magic, 0},  {"ITI", magic, 0},  {"IBT", magic, 5},  {"IBI", magic, 5},
    };
    for (const auto& c : cases) {
        const std::string mode = c.mode;
        SCOPED_TRACE(mode + " with " + std::to_string(c.input.size()) + " bytes");
        Scratch scratch;
        scratch.write("SHORT", c.input);
        RunResult r = scratch.run({mode, "SHORT", "OUT"});
        EXPECT_EQ(r.status, c.status);
        const Bytes inputKind = mode[0] == 'I' ? indexKind() : batchKind();
        const Bytes head = banner() + summary(inputKind, "SHORT", outputKindOf(mode), "OUT");
        Bytes err;
        switch (c.status) {
        case 15: err = banner() + exitMessage("一括検索リストの書式に誤りがあります."); break;
        case 4: err = head + exitMessage("読み込みエラーが発生しました."); break;
        case 5: err = head + exitMessage("有効データが見つかりません."); break;
        default: err = head + successTail(); break;
        }
        expectBytes("stderr", err, r.err);
        if (c.status == 0) {
            Bytes comment = mode[2] == 'I' ? indexComment() : tagListComment();
            expectBytes("output", comment, scratch.read("OUT"));
        }
    }
}

// Inputs of random bytes: the program may refuse them in any way it knows, but
// always ends with one of its own exit statuses (the harness also fails the
// test when a signal ends it).
TEST(Faults, RandomBytesEndWithAStatusOfTheProgram) {
    const std::set<int> statuses = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 255};
    const Bytes textBytes = "ABCabc.:()<>=;$%\\ \t\r\n\r\n0123456789\x81\x82\x95\xe0\xfc\x1a";
    std::mt19937 random(20260314);
    auto byte = [&] { return static_cast<char>(random() & 0xFF); };
    enum Shape { Plain, BatchHeader, BinaryIndex, TextLike, ShapeCount };
    for (const std::string mode : {"TTT", "TTI", "TBT", "TBI", "ITT", "ITI", "IBT", "IBI"}) {
        for (int round = 0; round < 16; ++round) {
            const Shape shape = static_cast<Shape>(round % ShapeCount);
            const size_t size = 1 + random() % 6000;
            Bytes input;
            for (size_t i = 0; i < size; ++i)
                input += shape == TextLike ? textBytes[random() % textBytes.size()] : byte();
            if (shape == BatchHeader) {
                // Small counts most of the time, so that tables and records are walked.
                input.resize(std::max<size_t>(size, 2000 + 89 * 4), '\0');
                input[0] = static_cast<char>(random() % 8);
                input[1] = random() % 4 == 0 ? byte() : '\0';
                input[2] = static_cast<char>(random() % 8);
                input[3] = '\0';
                input.replace(4, 11, Bytes("VROOK_LIST\0", 11));
                for (size_t at = 2000; at + 89 <= input.size(); at += 89) {
                    if (random() % 8 == 0) continue;  // leave a wild file number now and then
                    input[at] = static_cast<char>(random() % (input[0] + 1));
                    input[at + 1] = '\0';
                }
            } else if (shape == BinaryIndex) {
                input.resize(std::max<size_t>(size, 2), '\0');
                input[0] = input[1] = '\0';
            }
            const char* option = round % 3 == 0 ? "-L" : round % 3 == 1 ? "-P" : "-D";
            SCOPED_TRACE(mode + " " + option + ", round " + std::to_string(round) + ", " +
                         std::to_string(input.size()) + " bytes");
            Scratch scratch;
            scratch.write("RANDOM", input);
            RunResult r = scratch.run({mode, "RANDOM", "OUT", option});
            EXPECT_EQ(r.signal, 0);
            EXPECT_TRUE(statuses.count(r.status)) << "exit status " << r.status;
        }
    }
}

}  // namespace
}  // namespace e2e

// Text lists converted on several threads against the same lists read one
// entry at a time: the output, the work file, both streams of the console and
// the status must be the same bytes, for lists full of the lines that end the
// threads' run (refused, over-long, NUL, Ctrl-Z, LF alone), and when a write
// of the output or of the work file fails in the middle of a large run. With
// -P and -L the same over generated TAG files, also when one of them cannot
// be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/index_lines.h"
#include "run/run_driver.h"
#include "run/text_pipeline.h"
#include "support/console_capture.h"
#include "support/files.h"
#include "support/in_process_run.h"
#include "support/scratch_dir.h"
#include "system/platform.h"

namespace {

using qevtest::ConsoleCapture;
using qevtest::entriesOf;
using qevtest::readFile;
using qevtest::ScratchDir;
using qevtest::writeFile;

struct Outcome {
    int status = 0;
    std::string output;
    std::string workFile;  // as a run with -D leaves it
    std::string out;
    std::string err;
};

// The output's writes: the Nth fails, after `partial` bytes of it are taken.
struct WriteFault {
    int failAt = 0;  // 0: none
    long partial = 0;
    int calls = 0;
};
WriteFault fault;

long faultyWrite(int fd, const void* data, std::size_t size) {
    if (fault.failAt != 0 && ++fault.calls >= fault.failAt) {
        if (fault.calls == fault.failAt && fault.partial > 0 && static_cast<std::size_t>(fault.partial) < size)
            return qev::platform::systemOps().write(fd, data, static_cast<std::size_t>(fault.partial));
        return -1;
    }
    return qev::platform::systemOps().write(fd, data, size);
}

// The reads of a TAG file named BROKEN: from the Nth read of each opening
// of it on, they fail (0: none). It may be opened on more than one thread.
struct ReadFault {
    int failAt = 0;
    std::map<int, int> reads;  // the reads of each descriptor open on the file
};
ReadFault readFault;
std::mutex readFaultMutex;

int openNotingBroken(const char* path, qev::platform::OpenMode mode) {
    const int fd = qev::platform::systemOps().open(path, mode);
    const std::lock_guard<std::mutex> lock(readFaultMutex);
    if (std::string(path).find("BROKEN") != std::string::npos) readFault.reads[fd] = 0;
    else readFault.reads.erase(fd);
    return fd;
}

long faultyRead(int fd, void* data, std::size_t size) {
    {
        const std::lock_guard<std::mutex> lock(readFaultMutex);
        auto broken = readFault.reads.find(fd);
        if (readFault.failAt != 0 && broken != readFault.reads.end() && ++broken->second >= readFault.failAt) return -1;
    }
    return qev::platform::systemOps().read(fd, data, size);
}

int notTerminal(int) { return 0; }

class TextPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.ok()); }
    void TearDown() override {
        qev::textPipelineSettings() = saved_;
        qev::runIndexBuildLimits() = {};
    }

    // Runs with `workers` conversion threads, 0 for none; the reader hands
    // the list back to the threads at the line after each it takes over.
    Outcome run(unsigned workers, const std::vector<std::string>& args, const WriteFault& writes = {},
                int failedRead = 0) {
        qev::textPipelineSettings() = {.workers = workers, .readerStretch = 0};
        ConsoleCapture console;
        qev::platform::ops().isTerminal = notTerminal;
        qev::platform::ops().write = faultyWrite;
        qev::platform::ops().open = openNotingBroken;
        qev::platform::ops().read = faultyRead;
        fault = writes;
        readFault = {.failAt = failedRead, .reads = {}};
        Outcome outcome;
        std::vector<const char*> argv = {"qev"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        outcome.status = qev::runQev(static_cast<int>(argv.size()), argv.data());
        fault = {};
        readFault = {};
        outcome.output = readFile(args[2]);
        for (const std::string& name : entriesOf(".")) {
            if (name.rfind("QEV#", 0) != 0) continue;
            outcome.workFile = readFile(name);
            unlink(name.c_str());
        }
        outcome.out = console.out();
        outcome.err = console.err();
        return outcome;
    }

    // Runs `args` one entry at a time and on three threads, and compares.
    void expectSame(const std::vector<std::string>& args, const WriteFault& writes = {}, int failedRead = 0) {
        const Outcome one = run(0, args, writes, failedRead);
        const Outcome threads = run(3, args, writes, failedRead);
        EXPECT_EQ(threads.status, one.status);
        EXPECT_TRUE(threads.output == one.output) << "the outputs differ; sizes " << threads.output.size() << " and "
                                                  << one.output.size();
        EXPECT_TRUE(threads.workFile == one.workFile) << "the work files differ; sizes " << threads.workFile.size()
                                                      << " and " << one.workFile.size();
        EXPECT_TRUE(threads.out == one.out) << "standard output differs; sizes " << threads.out.size() << " and "
                                            << one.out.size();
        EXPECT_EQ(threads.err, one.err);
    }

    ScratchDir scratch_{/*enter=*/true, "qev-pipeline-"};
    qev::TextPipelineSettings saved_ = qev::textPipelineSettings();
};

// A TAG list or index of about `lines` lines, most of them plain, with every
// `rare`th line drawn from the kinds that the threads leave to the reader.
std::string makeList(bool index, int lines, int rare, std::uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const names[] = {"DOCS\\MEMO.TXT", "note.txt", "LIST_JUMP", "\b\bBACK.TXT",
                                 "A_NAME_LONGER_THAN_FIFTY_BYTES_THAT_THE_COUNT_CUTS_OFF_AT_FIFTY.TXT"};
    std::string list;
    for (int i = 0; i < lines; ++i) {
        const std::string name = names[pick(5)];
        const std::string number = std::to_string(1 + pick(70000));
        std::string line;
        if (rare != 0 && pick(rare) == 0) {
            switch (pick(8)) {
            case 0: line = index ? "NOEQUALS" : name + "(x)"; break;                     // refused
            case 1: line = std::string(1500 + pick(1500), 'w'); break;                   // over-long, or nearly
            case 2: line = std::string(1 + pick(3), '\0') + name + "(" + number + ")"; break;  // NUL first
            case 3: line = "; a comment"; break;
            case 4: line = ""; break;
            case 5: line = std::string(1997, 'x'); break;                                // at the line limit
            case 6: line = std::string(1998, 'y'); break;
            default: line = index ? "= " + name + " (" + number + ")" : name; break;    // no key, no location
            }
        } else if (index) {
            line = "KEY" + std::to_string(pick(900)) + " = " + name + (pick(2) ? " (" + number + ")" : " <" + number + ">") +
                   (pick(3) == 0 ? " more text" : "");
        } else {
            line = name + (pick(2) ? "(" + number + ")" : "<" + number + ">") + (pick(3) == 0 ? "" : ":comment " + number);
        }
        // Most lines end in CR LF, some in LF alone.
        list += line + (pick(10) == 0 ? "\n" : "\r\n");
    }
    return list;
}

TEST_F(TextPipelineTest, EveryFormGivesTheBytesOfTheReaderOneEntryAtATime) {
    struct Case {
        const char* mode;
        bool indexInput;
        int rare;
        const char* option;
    };
    const Case cases[] = {
        {"TTT", false, 0, nullptr},   {"TTI", false, 0, nullptr},  {"ITT", true, 0, nullptr},
        {"ITI", true, 0, nullptr},    {"TTT", false, 40, nullptr}, {"TTI", false, 7, nullptr},
        {"ITT", true, 500, nullptr},  {"ITI", true, 40, nullptr},  {"TTT", false, 40, "-Q"},
        {"ITI", true, 3000, "-Q"},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " rare " + std::to_string(c.rare) + (c.option ? c.option : ""));
        writeFile("IN.LST", makeList(c.indexInput, 60000, c.rare, seed++));
        std::vector<std::string> args = {c.mode, "IN.LST", "OUT.TXT"};
        if (c.option != nullptr) args.push_back(c.option);
        expectSame(args);
    }
}

TEST_F(TextPipelineTest, ListsThatEndOddlyGiveTheBytesOfTheReader) {
    const std::string plain = makeList(false, 5000, 0, 7);
    const std::string cases[] = {
        plain + "LAST.TXT(3)",                                // no line end
        plain + "\x1a" + "AFTER.TXT(1)\r\n" + plain,          // Ctrl-Z ends the list
        plain + std::string(3, '\0'),                         // NUL bytes at the end
        plain + std::string(70000, 'z') + "\r\n" + plain,     // a line longer than a read
        plain.substr(0, plain.size() - 1),                    // a CR with no LF
        plain + std::string(1998, 'y') + "\n" + plain,       // an LF whose CR makes the line too long
        plain + std::string(1998, 'y') + "\r\n" + plain,     // a CR that fills the line
        "",                                                   // nothing
    };
    for (const std::string& list : cases) {
        SCOPED_TRACE(list.size());
        writeFile("IN.LST", list);
        expectSame({"TTT", "IN.LST", "OUT.TXT"});
        expectSame({"TTI", "IN.LST", "OUT.TXT"});
    }
}

TEST_F(TextPipelineTest, AFailedWriteOfTheOutputEndsTheCountsWhereTheReaderEndsThem) {
    writeFile("IN.LST", makeList(false, 60000, 100, 11));
    // The first write, one in the middle, and one taking part of its piece.
    const WriteFault faults[] = {{.failAt = 1}, {.failAt = 9}, {.failAt = 23, .partial = 1000}};
    for (const WriteFault& writes : faults) {
        SCOPED_TRACE(writes.failAt);
        expectSame({"TTT", "IN.LST", "OUT.TXT"}, writes);
        expectSame({"TTI", "IN.LST", "OUT.TXT", "-Q"}, writes);
        const Outcome threads = run(3, {"TTT", "IN.LST", "OUT.TXT"}, writes);
        EXPECT_EQ(threads.status, 9);
    }
}

TEST_F(TextPipelineTest, AnEntryThatEndsWhereAPieceOfTheOutputEndsIsCountedBeforeTheFailedWrite) {
    // The output's first piece ends exactly after an entry's line: its
    // count is shown when the write of that piece fails, the next one's not.
    writeFile("IN.LST", "; nothing\r\n");
    ASSERT_EQ(run(0, {"TTT", "IN.LST", "OUT.TXT"}).status, 0);
    const std::size_t preamble = readFile("OUT.TXT").size();
    const std::size_t line = std::string("A.TXT (0000001)\r\n").size();
    const std::size_t lines = (65536 - preamble) / line - 1;
    const std::size_t comment = 65536 - preamble - lines * line - line - 2;  // " :" and the comment
    std::string list = "A.TXT(1):" + std::string(comment, 'c') + "\r\n";
    for (std::size_t i = 0; i < lines + 1000; ++i) list += "A.TXT(1)\r\n";
    writeFile("IN.LST", list);
    expectSame({"TTT", "IN.LST", "OUT.TXT"}, {.failAt = 1});
    expectSame({"TTT", "IN.LST", "OUT.TXT"}, {.failAt = 2});
}

// A TAG list or index of `lines` keyed lines for a binary index: keys that
// repeat (one hash, many lines), keys of 50 bytes and more, Shift-JIS keys
// (one whose second byte is a lower-case letter), lines without a key, and
// with every `rare`th line drawn from the kinds that the threads leave to
// the reader, as makeList draws them.
std::string makeKeyedList(bool index, int lines, int rare, std::uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string keys[] = {"alpha", "SAME", "k" + std::string(49, 'q'), "K" + std::string(70, 'w') + "end",
                                "\x83\x4c\x81\x5b", "\x83\x61x", "mixedCase9"};
    const char* const names[] = {"DOCS\\MEMO.TXT", "note.txt", "\b\bBACK.TXT"};
    std::string list;
    for (int i = 0; i < lines; ++i) {
        if (rare != 0 && pick(rare) == 0) {
            list += makeList(index, 1, 1, seed + static_cast<std::uint32_t>(i));
            continue;
        }
        const std::string key = pick(4) == 0 ? keys[pick(7)] : "K" + std::to_string(pick(30000));
        const std::string name = names[pick(3)];
        const std::string number = std::to_string(pick(9000000));
        const std::string text = pick(12) == 0 ? "" : (pick(5) == 0 ? "\t " : "") + key + (pick(2) ? " more words" : "");
        std::string line;
        if (index) line = text + " = " + name + (pick(3) == 0 ? "" : pick(2) ? " (" + number + ")" : " <" + number + ">");
        else line = name + (pick(2) ? "(" + number + ")" : "<" + number + ">") + (text.empty() ? "" : ":" + text);
        list += line + (pick(10) == 0 ? "\n" : "\r\n");
    }
    return list;
}

TEST_F(TextPipelineTest, WorkRecordsAndBinaryIndexesGiveTheBytesOfTheReaderOneEntryAtATime) {
    struct Case {
        const char* mode;
        int rare;
        const char* option;
        qev::IndexBuildLimits limits;
    };
    const Case cases[] = {
        {"TBI", 0, nullptr, {}},
        {"IBI", 0, nullptr, {}},
        {"TBI", 30, nullptr, {}},
        {"IBI", 200, "-Q", {}},
        // Holding ends within a chunk; nothing is held at all.
        {"TBI", 0, nullptr, {.heldLineBytes = 300000, .windowBytes = 70000}},
        {"IBI", 50, nullptr, {.heldLineBytes = 0, .windowBytes = 1}},
        // -D keeps the work file, whatever the output.
        {"TBI", 40, "-D", {.heldLineBytes = 123457, .windowBytes = 4096}},
        {"ITI", 0, "-D", {}},
        {"TTT", 40, "-D", {}},
        {"TBT", 0, "-D", {}},
    };
    std::uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " rare " + std::to_string(c.rare) + (c.option ? c.option : "") + " held " +
                     std::to_string(c.limits.heldLineBytes));
        qev::runIndexBuildLimits() = c.limits;
        writeFile("IN.LST", makeKeyedList(c.mode[0] == 'I', 30000, c.rare, seed++));
        std::vector<std::string> args = {c.mode, "IN.LST", "OUT.BDX"};
        if (c.option != nullptr) args.push_back(c.option);
        expectSame(args);
    }
}

TEST_F(TextPipelineTest, ABucketThatOverflowsEndsTheBuildAsTheReaderEndsIt) {
    // One key more often than a bucket holds, after some others.
    std::string list = makeKeyedList(false, 2000, 0, 5);
    for (int i = 0; i < 10900; ++i) list += "A.TXT(" + std::to_string(i + 1) + "):SAME word\r\n";
    writeFile("IN.LST", list);
    expectSame({"TBI", "IN.LST", "OUT.BDX"});
    EXPECT_NE(run(3, {"TBI", "IN.LST", "OUT.BDX"}).status, 0);
}

TEST_F(TextPipelineTest, AFailedWriteOfTheWorkFileEndsTheCountsWhereTheReaderEndsThem) {
    writeFile("IN.LST", makeKeyedList(false, 40000, 100, 21));
    // In the work file: the first write, one in the middle, one taking part
    // of its piece; then one in the build's output.
    const WriteFault faults[] = {{.failAt = 1}, {.failAt = 9}, {.failAt = 17, .partial = 777}, {.failAt = 45}};
    for (const WriteFault& writes : faults) {
        SCOPED_TRACE(writes.failAt);
        expectSame({"TBI", "IN.LST", "OUT.BDX"}, writes);
        expectSame({"TTI", "IN.LST", "OUT.TXT", "-D"}, writes);
        EXPECT_EQ(run(3, {"TBI", "IN.LST", "OUT.BDX"}, writes).status, 9);
    }
}

}  // namespace

// TAG files for the conversions of locations, under names a list gives in
// many ways: a short file, one whose later lines start past 10^7 (so that
// their file pointers take more than seven digits), one with lines longer
// than a line can be, one named in Shift-JIS, one under a name too long to
// keep its table, and one whose reads a test may make fail.
class LocatedListTest : public TextPipelineTest {
protected:
    void SetUp() override {
        TextPipelineTest::SetUp();
        ASSERT_EQ(::mkdir("DOCS", 0755), 0);
        std::string memo;
        for (int i = 1; i <= 300; ++i) memo += "memo line " + std::to_string(i) + "\r\n";
        writeFile("DOCS/MEMO.TXT", memo);
        std::string big;
        for (int i = 0; big.size() < 10200000; ++i) big += "a line of the big file, number " + std::to_string(i) + "\r\n";
        bigLines_ = 0;
        for (char c : big) bigLines_ += c == '\n' ? 1 : 0;
        writeFile("DOCS/BIG.TXT", big);
        writeFile("LONG.TXT", std::string(5000, 'x') + "\n" + std::string(1998, 'y') + "\r\nshort\n" + std::string(4100, 'z'));
        writeFile("\x83\x65\x83X\x83g.TXT", "one\r\ntwo\r\nthree\r\n");
        writeFile(longName_, "first\r\nsecond\r\n");
        std::string broken;
        for (int i = 0; i < 20000; ++i) broken += "broken line " + std::to_string(i) + "\r\n";
        writeFile("BROKEN.TXT", broken);
        ::setenv("QEVDIR", "DOCS", 1);
    }
    void TearDown() override {
        ::unsetenv("QEVDIR");
        TextPipelineTest::TearDown();
    }

    // A list of about `lines` lines whose entries name the files above (and
    // missing ones, and LIST_JUMP) in runs and at random, with line numbers
    // and file pointers near the ends of the files and past them, comments,
    // and every `rare`th line one that the threads leave to the reader.
    std::string makeLocatedList(bool index, int lines, int rare, bool broken, std::uint32_t seed) const {
        std::mt19937 random(seed);
        auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
        const std::string names[] = {"DOCS\\MEMO.TXT", "docs\\memo.txt", "%QEVDIR%\\BIG.TXT", "LONG.TXT",
                                     "\x83\x65\x83X\x83g.TXT", longName_, "MISSING.TXT", "LIST_JUMP",
                                     broken ? "BROKEN.TXT" : "DOCS\\BIG.TXT"};
        const std::uint32_t sizes[] = {300, 300, bigLines_, 8, 3, 2, 10, 10, 20000};
        std::string list;
        std::size_t current = 0;
        for (int i = 0; i < lines; ++i) {
            if (pick(40) == 0) current = pick(9);  // runs of one name, now and then another
            const std::size_t which = pick(6) == 0 ? pick(9) : current;
            const std::string& name = names[which];
            std::uint32_t number = 0;
            switch (pick(8)) {
            case 0: number = 0; break;
            case 1: number = sizes[which] + pick(3) - 1; break;   // about the last line
            case 2: number = 4294967295u; break;
            case 3: number = pick(12000000); break;               // a file pointer, maybe past the end
            default: number = 1 + pick(sizes[which] + 2); break;
            }
            const bool pointer = pick(3) == 0;
            const std::string location =
                pick(10) == 0 ? " " + std::to_string(number)
                              : (pointer ? "<" : "(") + std::to_string(number) + (pointer ? ">" : ")");
            std::string line;
            if (rare != 0 && pick(static_cast<std::uint32_t>(rare)) == 0) {
                switch (pick(4)) {
                case 0: line = index ? "NOEQUALS" : name + "(x)"; break;
                case 1: line = std::string(1, '\0') + name + location; break;
                case 2: line = std::string(2500, 'w'); break;
                default: line = "; a comment"; break;
                }
            } else if (index) {
                line = (pick(15) == 0 ? "$TITLE" : "KEY" + std::to_string(pick(500))) + " = " + name + " " + location +
                       (pick(3) == 0 ? " more" : "");
            } else {
                line = name + location + (pick(2) == 0 ? ":comment " + std::to_string(i) : "");
            }
            list += line + (pick(12) == 0 ? "\n" : "\r\n");
        }
        return list;
    }

    const std::string longName_ = "A_NAME_OF_A_TAG_FILE_LONGER_THAN_SIXTY_BYTES_WHOSE_TABLE_IS_NEVER_KEPT.TXT";
    std::uint32_t bigLines_ = 0;
};

TEST_F(LocatedListTest, LocationsConvertedOnThreadsGiveTheBytesOfOneEntryAtATime) {
    struct Case {
        const char* mode;
        bool indexInput;
        int rare;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"TTT", false, 0, {"-P"}},   {"TTT", false, 0, {"-L"}},   {"TTI", false, 300, {"-P"}},
        {"ITT", true, 0, {"-L"}},    {"ITI", true, 300, {"-P"}},  {"TTT", false, 100, {"-L", "-Q"}},
    };
    std::uint32_t seed = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.options[0] + " rare " + std::to_string(c.rare));
        writeFile("IN.LST", makeLocatedList(c.indexInput, 12000, c.rare, false, seed++));
        std::vector<std::string> args = {c.mode, "IN.LST", "OUT.TXT"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        expectSame(args);
    }
}

TEST_F(LocatedListTest, AFailedWriteOrAnUnreadableTagFileEndsTheRunAsOneEntryAtATime) {
    writeFile("IN.LST", makeLocatedList(false, 30000, 0, true, 5));
    for (const char* option : {"-P", "-L"}) {
        SCOPED_TRACE(option);
        const WriteFault writes[] = {{.failAt = 1}, {.failAt = 7}, {.failAt = 12, .partial = 700}};
        for (const WriteFault& write : writes) {
            SCOPED_TRACE(write.failAt);
            expectSame({"TTT", "IN.LST", "OUT.TXT", option}, write);
        }
        // The first read of the file, and one in its middle: status 4.
        for (int failedRead : {1, 3}) {
            SCOPED_TRACE(failedRead);
            expectSame({"TTT", "IN.LST", "OUT.TXT", option}, {}, failedRead);
            EXPECT_EQ(run(3, {"TTT", "IN.LST", "OUT.TXT", option}, {}, failedRead).status, 4);
        }
    }
}

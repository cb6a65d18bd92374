// Line tables across a whole run and TAG files of every kind and size: a file
// is measured once however its entries are ordered, and the outputs are those
// of entries taken one file at a time; a TAG file of more than 4 GiB converts
// exactly; a FIFO or a device named as a TAG file is a file that cannot be
// opened, and no run waits for one.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace e2e {
namespace {

// The lines of a text output after its comment block.
std::vector<Bytes> entryLines(const Bytes& output, const Bytes& comment) {
    std::vector<Bytes> lines;
    if (output.compare(0, comment.size(), comment) != 0) {
        ADD_FAILURE() << "output does not begin with its comment block";
        return lines;
    }
    for (size_t at = comment.size(); at < output.size();) {
        size_t end = output.find("\r\n", at);
        if (end == Bytes::npos) end = output.size();
        lines.push_back(output.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// A list whose entries alternate between TAG files gives, entry for entry,
// the lines that the same entries give when the list is sorted by file.
TEST(LineTables, AlternatingEntriesGiveTheLinesOfEntriesGroupedByFile) {
    Scratch scratch;
    scratch.mkdir("D");
    scratch.write("A.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("D/B.TXT", "one\ntwo\n\nfour\r\n" + repeat('x', 2500) + "\r\nlast");
    scratch.write("C.TXT", "");
    const std::vector<Bytes> names = {"A.TXT", "d\\b.txt", "C.TXT", "a.txt", "NONE.TXT", "D\\B.TXT", "LIST_JUMP"};
    std::mt19937 rng(7);
    struct ListEntry {
        Bytes name;
        Bytes location;
        Bytes key;  // tells the entry apart
    };
    std::vector<ListEntry> tagEntries;
    for (int i = 0; i < 60; ++i) {
        Bytes name = names[rng() % names.size()];
        Bytes location = rng() % 2 ? "(" + std::to_string(rng() % 9) + ")" : "<" + std::to_string(rng() % 2600) + ">";
        tagEntries.push_back({name, location, "key" + std::to_string(i)});
    }
    auto tagList = [](const std::vector<ListEntry>& entries) {
        std::vector<Bytes> lines;
        for (const ListEntry& e : entries) lines.push_back(e.name + e.location + ":" + e.key + " text");
        return crlf(lines);
    };
    auto indexList = [](const std::vector<ListEntry>& entries) {
        std::vector<Bytes> lines;
        for (const ListEntry& e : entries) lines.push_back(e.key + " = " + e.name + " " + e.location + " text");
        return crlf(lines);
    };
    // The order of the grouped list: by the file each name reaches.
    std::vector<size_t> order(tagEntries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto fileOf = [](const Bytes& name) {
        Bytes upper = name;
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return upper;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return fileOf(tagEntries[a].name) < fileOf(tagEntries[b].name); });
    std::vector<ListEntry> grouped;
    for (size_t i : order) grouped.push_back(tagEntries[i]);

    struct Mode {
        std::string mode;
        std::string option;
    };
    const Mode modes[] = {{"TTT", "-P"}, {"TTT", "-L"}, {"TTI", "-P"}, {"TTI", "-L"}, {"ITT", "-L"}, {"ITI", "-P"}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode + " " + m.option);
        const bool indexIn = m.mode[0] == 'I';
        const Bytes comment = m.mode[2] == 'I' ? indexComment() : tagListComment();
        scratch.write("ALT.LST", indexIn ? indexList(tagEntries) : tagList(tagEntries));
        scratch.write("GRP.LST", indexIn ? indexList(grouped) : tagList(grouped));
        RunResult alternating = scratch.run({m.mode, "ALT.LST", "ALT.OUT", m.option}, {"ALT.OUT"});
        RunResult byFile = scratch.run({m.mode, "GRP.LST", "GRP.OUT", m.option}, {"GRP.OUT"});
        ASSERT_EQ(alternating.status, 0);
        ASSERT_EQ(byFile.status, 0);
        std::vector<Bytes> got = entryLines(scratch.read("ALT.OUT"), comment);
        std::vector<Bytes> want = entryLines(scratch.read("GRP.OUT"), comment);
        ASSERT_EQ(got.size(), tagEntries.size());
        ASSERT_EQ(want.size(), tagEntries.size());
        for (size_t k = 0; k < order.size(); ++k) expectBytes("entry " + std::to_string(order[k]), want[k], got[order[k]]);
        // Each file is measured once; the missing one at every entry that
        // asks for a conversion from it.
        const char from = m.option == "-P" ? '(' : '<';
        std::set<Bytes> files;
        size_t missing = 0;
        for (const ListEntry& e : tagEntries) {
            if (e.location[0] != from || e.name == "LIST_JUMP") continue;
            if (e.name == "NONE.TXT") ++missing;
            else files.insert(fileOf(e.name));
        }
        size_t measured = 0;
        for (size_t at = 0; (at = alternating.out.find(lineTableStart(), at)) != Bytes::npos; ++at) ++measured;
        EXPECT_EQ(measured, files.size() + missing);
    }
}

// A sparse TAG file of 4 GiB and 1000 bytes, then two short lines. The line
// that starts past 4 GiB has no file pointer and stays a line number; the
// last pointer converts to the line that holds it.
TEST(LineTables, TagFileOfMoreThan4GiB) {
    qevtest::ScratchDir bigDir(/*enter=*/false, "qev-sparse-");
    ASSERT_TRUE(bigDir.ok());
    const std::string big = bigDir.file("BIG.TXT");
    const uint64_t zeros = 4294967296ull + 1000;
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const Bytes tail = "abcd\r\nwxyz\r\n";
    bool made = ::ftruncate(fd, static_cast<off_t>(zeros)) == 0 &&
                ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(zeros)) == static_cast<ssize_t>(tail.size());
    ::close(fd);
    if (made) {
        // Lines of 1999 bytes; line 2148558, at 4294965443, is the last that
        // starts below 4 GiB. The zeros after it and "abcd" make line 2148559,
        // at 4294967442; "wxyz" is line 2148560, at 4294968302.
        const uint32_t lines = 2148560;
        Scratch scratch;
        scratch.symlink(big, "BIG.TXT");  // the harness reads no 4 GiB
        struct Case {
            const char* option;
            std::vector<Bytes> in;
            std::vector<Bytes> out;
        };
        const Case cases[] = {
            {"-P",
             {"BIG.TXT(2148558):below", "BIG.TXT(2148559):past", "BIG.TXT(2148560):past",
              "big.txt(4294967295):end"},
             {"BIG.TXT <4294965443> :below", "BIG.TXT (2148559) :past", "BIG.TXT (2148560) :past",
              "big.txt (4294967295) :end"}},
            {"-L",
             {"BIG.TXT<4294967295>:last pointer", "BIG.TXT<4294965443>", "BIG.TXT<4294965442>", "BIG.TXT<0>"},
             {"BIG.TXT (2148558) :last pointer", "BIG.TXT (2148558)", "BIG.TXT (2148557)", "BIG.TXT (0000001)"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.option);
            scratch.write("IN.LST", crlf(c.in));
            RunResult r = scratch.run({"TTT", "IN.LST", "OUT.TXT", c.option}, {"OUT.TXT"});
            EXPECT_EQ(r.status, 0);
            expectBytes("output", tagListComment() + crlf(c.out), scratch.read("OUT.TXT"));
            Bytes out = progressLine() + lineTableCounts(lines) + progressLine();
            for (uint32_t k = 1; k <= c.in.size(); ++k) out += runningCount(k, c.in[k - 1].substr(0, 7));
            out += doneLine(static_cast<uint32_t>(c.in.size()));
            EXPECT_EQ(r.out.size(), out.size());
            EXPECT_TRUE(r.out == out) << "standard output differs";
        }
    }
    ASSERT_TRUE(made) << "cannot make a sparse file of 4 GiB";
}

// A FIFO and devices named as TAG files, directly and through %NAME%, are
// files that cannot be opened, in the conversion and for the file time of a
// batch search list. The run may not wait for them: it is stopped after ten
// seconds.
TEST(LineTables, FifoAndDevicesAreTagFilesThatCannotBeOpened) {
    Scratch scratch;
    ASSERT_EQ(::mkfifo(scratch.path("PIPE").c_str(), 0644), 0);
    scratch.write("OPEN.TXT", "ab\r\ncd\r\n");
    const std::vector<Bytes> list = {"PIPE(2):fifo", "\\dev\\zero(2):zero", "%QEVZERO%(3):env", "OPEN.TXT(2):open",
                                     "pipe<5>:fifo again"};
    scratch.write("IN.LST", crlf(list));
    RunOptions options;
    options.env = {{"QEVZERO", "/dev/zero"}};
    options.beforeExec = [](pid_t) { ::alarm(10); };
    {
        SCOPED_TRACE("TTT -P");
        options.args = {"TTT", "IN.LST", "OUT.TXT", "-P"};
        options.outputs = {"OUT.TXT"};
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.signal, 0) << "the run was stopped";
        EXPECT_EQ(r.status, 0);
        expectBytes("output",
                    tagListComment() + crlf({"PIPE (0000002) :fifo", "\\dev\\zero (0000002) :zero",
                                             "%QEVZERO% (0000003) :env", "OPEN.TXT <0000004> :open",
                                             "pipe <0000005> :fifo again"}),
                    scratch.read("OUT.TXT"));
        const Bytes failed = lineTableStart() + progressLine();
        expectBytes("stdout",
                    progressLine() + failed + runningCount(1, "PIPE") + failed + runningCount(2, "\\dev\\zero") +
                        failed + runningCount(3, "%QEVZERO%") + lineTableCounts(2) + progressLine() +
                        runningCount(4, "OPEN.TXT") + runningCount(5, "pipe") + doneLine(5),
                    r.out);
    }
    {
        SCOPED_TRACE("TBT and ITT -L");
        options.args = {"TBT", "IN.LST", "OUT.KGL"};
        options.outputs = {"OUT.KGL"};
        RunResult r = scratch.run(options);
        EXPECT_EQ(r.signal, 0) << "the run was stopped";
        EXPECT_EQ(r.status, 0);
        Bytes kgl = scratch.read("OUT.KGL");
        ASSERT_EQ(kgl.size(), 2000u + 5 * 89u);
        EXPECT_EQ(readLe16(kgl, 0), 4u) << "file count";
        size_t at = 16;
        for (const char* tagName : {"PIPE", "\\DEV\\ZERO", "%QEVZERO%"}) {
            expectBytes("table name", Bytes(tagName) + Bytes(1, '\0'), kgl.substr(at, std::strlen(tagName) + 1));
            EXPECT_EQ(readLe16(kgl, at + std::strlen(tagName) + 1), 0u) << tagName << ": its time";
            at += std::strlen(tagName) + 7;
        }
        // Line numbers that were not converted are stored as 0.
        const uint32_t locations[] = {0, 0, 0, 4, 5};
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(readLe32(kgl, 2000 + k * 89 + 85), locations[k]) << "record " << k;
        scratch.write("IN.IDX", crlf({"fifo = PIPE <5>", "zero = %QEVZERO% <9>"}));
        options.args = {"ITT", "IN.IDX", "OUT.TXT", "-L"};
        options.outputs = {"OUT.TXT"};
        r = scratch.run(options);
        EXPECT_EQ(r.signal, 0) << "the run was stopped";
        EXPECT_EQ(r.status, 0);
        expectBytes("output", tagListComment() + crlf({"PIPE <0000005> :fifo ", "%QEVZERO% <0000009> :zero "}),
                    scratch.read("OUT.TXT"));
    }
}

}  // namespace
}  // namespace e2e

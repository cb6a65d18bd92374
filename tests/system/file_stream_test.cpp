// The buffered files: a failed write stays failed and shows at the next
// flush or close; positions stay right across the 64 KiB buffer; a file much
// larger than the buffer reads back line by line byte for byte.
#include "system/file_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/files.h"
#include "support/platform_guard.h"
#include "support/scratch_dir.h"
#include "system/platform.h"

namespace {

using qevtest::hex;

// How the replaced write behaves: the first `goodCalls` calls pass through
// (each at most `piece` bytes), every later one returns `failure`.
struct WritePlan {
    // With 0 here the very first call fails; with 1 the first call passes, since it sees a count
    // of 0, and the second fails.
    int goodCalls = 0;
    std::size_t piece = 0;  // 0: as many bytes as asked
    // Either -1, an error as the system reports it, or 0, a write that takes no bytes. The stream
    // has to treat both as failures.
    long failure = -1;
    // Goes up on refused calls as well. A plan has to be assigned with 0 here, or its good calls
    // are already partly used up.
    int calls = 0;
};

// The plan lives in a function-local static so that plannedWrite, which has the plain signature of
// the platform's write, can reach it without an extra argument. It outlives each test, so a test
// assigns the whole plan before it installs plannedWrite.
WritePlan& plan() {
    static WritePlan current;
    return current;
}

// Passes on through systemOps() and not ops(): the write in ops() is this very function while a
// test runs, and calling it would recurse without end.
long plannedWrite(int fd, const void* data, std::size_t size) {
    WritePlan& p = plan();
    if (p.calls++ >= p.goodCalls) return p.failure;
    if (p.piece != 0 && size > p.piece) size = p.piece;
    return qev::platform::systemOps().write(fd, data, size);
}

// The 7 steps through all 26 letters, and i / 251 shifts the sequence by one letter every 251
// bytes, so the text repeats only after 251 * 26 = 6526 bytes. Bytes 65536 apart therefore differ,
// by 9 or 10 letters, and data misplaced by one whole buffer cannot pass for the right data. It
// holds no line ends.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// Each case makes the file's writes fail, then asks every later call for the failure: the flush, a
// further write, the same calls once writing works again, and the close.
TEST(OutputFile, WriteFailureIsStickyAndShowsAtFlushAndClose) {
    struct Case {
        const char* name;
        WritePlan plan;
        std::size_t firstWrite;  // bytes written before the flush
        bool firstWriteOk;       // what writeOutput says for them
    };
    // The plan's values are goodCalls, piece, failure and calls. In the third case the first call
    // takes 10 of the 100 bytes and the next returns -1. 100 bytes fit in the buffer, so
    // writeOutput succeeds and the failure waits for the flush; 10 bytes more than the buffer
    // holds force a write inside writeOutput, which must then report it.
    const Case cases[] = {
        {"first write fails", {0, 0, -1, 0}, 100, true},
        {"write returns 0", {0, 0, 0, 0}, 100, true},
        {"short write, then failure", {1, 10, -1, 0}, 100, true},
        {"failure while the full buffer drains", {0, 0, -1, 0}, qev::kStreamBufferSize + 10, false},
    };
    for (const Case& c : cases) {
        qevtest::ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        qevtest::OpsGuard guard;
        qev::OutputFile out;
        ASSERT_TRUE(qev::openOutput(out, dir.file("out").c_str(), qev::platform::OpenMode::WriteNew)) << c.name;
        // Copying the case's plan also sets the call count back to 0 for this round.
        plan() = c.plan;
        qev::platform::ops().write = plannedWrite;
        const std::string data = pattern(c.firstWrite);
        EXPECT_EQ(qev::writeOutput(out, data.data(), data.size()) == qev::kSuccess, c.firstWriteOk) << c.name;
        EXPECT_NE(qev::flushOutput(out), qev::kSuccess) << c.name << ": the flush hid the failure";
        // One byte would fit in the buffer, so it is the remembered failure and not a new system
        // call that has to refuse it.
        EXPECT_NE(qev::writeOutput(out, "x", 1), qev::kSuccess) << c.name << ": a write after the failure succeeded";
        // Writes work again now, but the failure is not forgotten.
        qev::platform::ops().write = qev::platform::systemOps().write;
        EXPECT_NE(qev::writeOutput(out, "y", 1), qev::kSuccess) << c.name;
        EXPECT_NE(qev::flushOutput(out), qev::kSuccess) << c.name;
        EXPECT_NE(qev::closeOutput(out), qev::kSuccess) << c.name << ": the close hid the failure";
        // A failed close still gives up the descriptor, so the caller has nothing left to close
        // and must not try again.
        EXPECT_EQ(out.fd, -1) << c.name << ": closed either way";
    }
}

// With no flush in between, the close makes the first system write, and its result is the last
// chance to tell the caller that the three bytes were lost.
TEST(OutputFile, FailureOnlyAtCloseIsReported) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    qevtest::OpsGuard guard;
    qev::OutputFile out;
    ASSERT_TRUE(qev::openOutput(out, dir.file("out").c_str(), qev::platform::OpenMode::WriteNew));
    EXPECT_EQ(qev::writeOutput(out, "abc", 3), qev::kSuccess);  // held in the buffer
    plan() = {0, 0, -1, 0};
    qev::platform::ops().write = plannedWrite;
    EXPECT_NE(qev::closeOutput(out), qev::kSuccess);
}

TEST(OutputFile, CloseFailureIsReported) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    qev::OutputFile out;
    ASSERT_TRUE(qev::openOutput(out, dir.file("out").c_str(), qev::platform::OpenMode::WriteNew));
    EXPECT_EQ(qev::writeOutput(out, "abc", 3), qev::kSuccess);
    {
        qevtest::OpsGuard guard;
        // The descriptor is really closed before -1 is returned, so the test leaks nothing and the
        // failure lies in the reported result alone.
        qev::platform::ops().close = [](int descriptor) {
            qev::platform::systemOps().close(descriptor);
            return -1;
        };
        EXPECT_NE(qev::closeOutput(out), qev::kSuccess);
    }
    // The buffered bytes were written before the close failed, so the file is complete although
    // closeOutput reported an error.
    EXPECT_EQ(qevtest::readFile(dir.file("out")), "abc");
}

TEST(OutputFile, ShortWritesStillWriteEverything) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    qevtest::OpsGuard guard;
    qev::OutputFile out;
    ASSERT_TRUE(qev::openOutput(out, dir.file("out").c_str(), qev::platform::OpenMode::WriteNew));
    // The count of good calls is far beyond what is needed, so the failure value is never used. At
    // 4093 bytes a call, a request for 65536 bytes takes 17 calls, the last for 48 bytes; a stream
    // that ignored the returned count would lose the rest.
    plan() = {1 << 30, 4093, -1, 0};
    qev::platform::ops().write = plannedWrite;
    const std::string data = pattern(3 * qev::kStreamBufferSize + 17);
    EXPECT_EQ(qev::writeOutput(out, data.data(), data.size()), qev::kSuccess);
    EXPECT_EQ(qev::closeOutput(out), qev::kSuccess);
    EXPECT_EQ(qevtest::readFile(dir.file("out")), data);
}

// The string `expected` gets the same changes as the file, step by step, and the two are compared
// after the close. The 70000 bytes are one buffer of 65536 and 4464 more.
TEST(OutputFile, SeekAndTellAcrossTheBuffer) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    qev::OutputFile out;
    ASSERT_TRUE(qev::openOutput(out, dir.file("out").c_str(), qev::platform::OpenMode::WriteNew));
    std::string expected = pattern(70000);
    ASSERT_EQ(qev::writeOutput(out, expected.data(), expected.size()), qev::kSuccess);
    EXPECT_EQ(qev::tellOutput(out), 70000u);
    ASSERT_EQ(qev::seekOutput(out, 65530), qev::kSuccess);
    EXPECT_EQ(qev::tellOutput(out), 65530u);
    ASSERT_EQ(qev::writeOutput(out, "ABCDEFGHIJ", 10), qev::kSuccess);  // over the end of the first buffer's worth
    EXPECT_EQ(qev::tellOutput(out), 65540u);
    expected.replace(65530, 10, "ABCDEFGHIJ");
    ASSERT_EQ(qev::seekOutput(out, 0), qev::kSuccess);
    ASSERT_EQ(qev::writeOutput(out, "Z", 1), qev::kSuccess);
    expected[0] = 'Z';
    // The end is the end of the file, 70000, and not the position 1 just behind the "Z":
    // overwriting in the middle must not shorten the file.
    ASSERT_EQ(qev::seekOutputToEnd(out), qev::kSuccess);
    EXPECT_EQ(qev::tellOutput(out), 70000u);
    ASSERT_EQ(qev::writeOutput(out, "END", 3), qev::kSuccess);
    expected += "END";
    EXPECT_EQ(qev::tellOutput(out), 70003u);
    ASSERT_EQ(qev::closeOutput(out), qev::kSuccess);
    const std::string got = qevtest::readFile(dir.file("out"));
    ASSERT_EQ(got.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of 70003 bytes.
    EXPECT_TRUE(got == expected) << "the file differs from what was written";
}

TEST(InputFile, SeekAndTellAcrossTheBuffer) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string data = pattern(200000);
    dir.write("in", data);
    qev::InputFile in;
    ASSERT_TRUE(qev::openInput(in, dir.file("in").c_str()));
    std::string piece(65530, '\0');
    // Stops 6 bytes short of 65536, so that the next read of 10 has to join 6 bytes from one side
    // of that boundary with 4 from the other.
    ASSERT_EQ(qev::readInput(in, piece.data(), piece.size()), 65530);
    EXPECT_EQ(qev::tellInput(in), 65530u);
    char ten[10];
    ASSERT_EQ(qev::readInput(in, ten, 10), 10);  // refills the buffer in the middle
    EXPECT_EQ(std::string(ten, 10), data.substr(65530, 10));
    EXPECT_EQ(qev::tellInput(in), 65540u);

    // Backwards out of the buffer, forwards inside it, forwards beyond it, to
    // the end and beyond the end.
    for (std::uint64_t to : {100ull, 65535ull, 65536ull, 131072ull, 131071ull, 199999ull, 3ull}) {
        ASSERT_TRUE(qev::seekInput(in, to)) << "seek to " << to;
        EXPECT_EQ(qev::tellInput(in), to);
        char two[2];
        long n = qev::readInput(in, two, 2);
        // substr stops at the end of the data, so for 199999 the wanted text is one byte long and
        // the read has to return 1, not 2.
        std::string want = data.substr(to, 2);
        EXPECT_EQ(std::string(two, static_cast<std::size_t>(n)), want) << "after a seek to " << to;
        EXPECT_EQ(qev::tellInput(in), to + want.size()) << "after a seek to " << to;
    }
    // A seek to exactly the file's size is valid; the read there gives 0, which means the end, and
    // leaves the position where it was.
    ASSERT_TRUE(qev::seekInput(in, 200000));
    char one;
    EXPECT_EQ(qev::readInput(in, &one, 1), 0);
    EXPECT_EQ(qev::tellInput(in), 200000u);
    qev::closeInput(in);
}

TEST(InputFile, PeekedBytesAreReadAgain) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string data = pattern(5000);
    dir.write("in", data);
    // A buffer smaller than the peek, and one the peek crosses the end of.
    for (std::size_t capacity : {std::size_t{3}, std::size_t{2100}, qev::kStreamBufferSize}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        qev::InputFile in;
        int fd = qev::platform::ops().open(dir.file("in").c_str(), qev::platform::OpenMode::Read);
        ASSERT_GE(fd, 0);
        // Attaching an open descriptor lets the test choose the capacity. With 2100 bytes, the
        // 1500 read and the 2000 peeked reach to 3500, past the buffer's end; with 3 the peek
        // cannot fit at all unless the stream makes room.
        qev::attachInput(in, fd, capacity);
        char first[1500];
        ASSERT_EQ(qev::readInput(in, first, sizeof first), 1500);
        const unsigned char* bytes = nullptr;
        ASSERT_EQ(qev::peekInput(in, 2000, &bytes), 2000);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 2000), data.substr(1500, 2000));
        EXPECT_EQ(qev::tellInput(in), 1500u);
        std::string rest(5000, '\0');
        // Asks for more than is left: 5000 - 1500 = 3500 bytes come back, beginning with the 2000
        // already peeked, which shows that the peek consumed nothing.
        ASSERT_EQ(qev::readInput(in, rest.data(), rest.size()), 3500);
        EXPECT_EQ(rest.substr(0, 3500), data.substr(1500));
        EXPECT_EQ(qev::peekInput(in, 10, &bytes), 0) << "nothing is left";
        qev::closeInput(in);
    }
}

TEST(InputFile, LargeFileLineByLine) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // Lines of every length from 0 to 2300 bytes, LF or CR LF, some longer
    // than the limit: together several times the size of the buffer.
    std::string data;
    std::vector<std::string> expected;
    const std::size_t limit = 1999;
    for (std::size_t i = 0; data.size() < 5 * qev::kStreamBufferSize; ++i) {
        std::string line = std::string((i * 37) % 2300, static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
        data += line;
        // A line longer than the limit is expected in pieces. For i = 54 the 1998 letters and the
        // LF make 1999 bytes, just one piece; for i = 55 the 2035 letters and CR LF make 2037,
        // read as 1999 and 38.
        for (std::size_t at = 0; at < line.size(); at += limit) expected.push_back(line.substr(at, limit));
    }
    // The final line has no line end and must still be returned as a line before End.
    data += "last";
    expected.push_back("last");
    dir.write("in", data);

    qev::InputFile in;
    ASSERT_TRUE(qev::openInput(in, dir.file("in").c_str()));
    std::vector<char> line(limit + 1);
    std::uint64_t at = 0;
    std::size_t index = 0;
    for (;;) {
        ASSERT_EQ(qev::tellInput(in), at) << "before line " << index;
        std::size_t count = 0;
        qev::LineRead result = qev::readInputLine(in, line.data(), limit, &count);
        if (result == qev::LineRead::End) break;
        // A failed read stops the test here, so the loop cannot go on for ever on an error.
        ASSERT_EQ(result, qev::LineRead::Line) << "line " << index;
        ASSERT_LT(index, expected.size());
        std::string got(line.data(), count);
        ASSERT_EQ(got, expected[index]) << "line " << index << " at " << at << ": " << hex(got);
        // The count includes the line end, so the sum of the counts is the file position that
        // tellInput must give before the next line.
        at += count;
        ++index;
    }
    EXPECT_EQ(index, expected.size());
    EXPECT_EQ(at, data.size());
    EXPECT_EQ(qev::tellInput(in), data.size());
    qev::closeInput(in);
}

long failingRead(int, void*, std::size_t) { return -1; }

TEST(InputFile, ReadFailureIsReported) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("in", "abc\n");
    qev::InputFile in;
    // Opened before the read is replaced. The test relies on the open reading nothing ahead, since
    // a filled buffer would still deliver "abc".
    ASSERT_TRUE(qev::openInput(in, dir.file("in").c_str()));
    {
        qevtest::OpsGuard guard;
        qev::platform::ops().read = failingRead;
        char buffer[8];
        // Starts at 99 so that the 0 checked below proves that the failing call set it.
        std::size_t count = 99;
        EXPECT_EQ(qev::readInputLine(in, buffer, sizeof buffer, &count), qev::LineRead::Failed);
        EXPECT_EQ(count, 0u);
        // A failure is -1, distinct from the 0 that means the end of the file.
        EXPECT_EQ(qev::readInput(in, buffer, sizeof buffer), -1);
    }
    qev::closeInput(in);
}

}  // namespace

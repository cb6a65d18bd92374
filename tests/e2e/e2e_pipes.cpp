// A list that cannot be set back, a named pipe or a pipe on standard input,
// converts exactly as the same bytes in a file: the same output, standard
// output, standard error and exit status, for every form of input into every
// form of output. The writer hands the bytes over in small pieces, so the
// program sees short reads, as from a slow process.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

constexpr size_t kPiece = 61;

// Writes `bytes` to `fd` in pieces with a pause between them, then ends the
// process; a reader that stops early ends it by SIGPIPE.
[[noreturn]] void writeSlowly(int fd, const Bytes& bytes) {
    ::signal(SIGPIPE, SIG_DFL);
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) _exit(1);
        ::usleep(20);
    }
    _exit(0);
}

enum class Source { File, NamedPipe, StandardInput };

const char* nameOf(Source source) {
    switch (source) {
    case Source::File: return "file";
    case Source::NamedPipe: return "named pipe";
    case Source::StandardInput: return "standard input";
    }
    return "";
}

// Runs `mode` on `input` given as LIST (or /dev/stdin), into OUT, with the
// TAG file DOC.TXT beside it.
RunResult convert(Source source, const std::string& mode, const Bytes& input, const Bytes& tagFile,
                  const std::vector<std::string>& options, Bytes* output) {
    Scratch scratch;
    scratch.write("DOC.TXT", tagFile);
    scratch.touch("DOC.TXT", 1700000000);  // a binary TAG list holds its time
    RunOptions run;
    std::string name = "LIST";
    if (source == Source::File) scratch.write(name, input);
    if (source == Source::NamedPipe) {
        EXPECT_EQ(::mkfifo(scratch.path(name).c_str(), 0600), 0);
        // The writer waits in its open until the program opens the pipe.
        run.beforeExec = [&input, &name](pid_t) {
            if (::fork() == 0) {
                int fd = ::open(name.c_str(), O_WRONLY);
                if (fd < 0) _exit(1);
                writeSlowly(fd, input);
            }
        };
    }
    if (source == Source::StandardInput) {
        name = "/dev/stdin";
        run.beforeExec = [&input](pid_t) {
            int ends[2];
            if (::pipe(ends) != 0) _exit(126);
            if (::fork() == 0) {
                ::close(ends[0]);
                writeSlowly(ends[1], input);
            }
            ::dup2(ends[0], 0);
            ::close(ends[0]);
            ::close(ends[1]);
        };
    }
    run.args = {mode, name, "OUT"};
    run.args.insert(run.args.end(), options.begin(), options.end());
    RunResult result = scratch.run(run);
    *output = scratch.exists("OUT") ? scratch.read("OUT") : "<none>";
    return result;
}

// The console of a run on LIST, as it reads for a run on `name`: the
// summary names the input.
Bytes renamed(Bytes text, const std::string& name) {
    const Bytes from = sjis("ﾌｧｲﾙ名：") + "LIST\n";
    const size_t at = text.find(from);
    if (at != Bytes::npos) text.replace(at, from.size(), sjis("ﾌｧｲﾙ名：") + name + "\n");
    return text;
}

struct Input {
    const char* name;
    char kind;  // 'T' a TAG list, 'I' an index
    Bytes bytes;
};

// A text TAG list of `count` entries with refused lines, LF line ends, an
// over-long line and a last line without its line end among them.
Bytes tagList(int count) {
    Bytes list = "; a comment\r\n";
    for (int i = 1; i <= count; ++i) {
        list += "DOC.TXT(" + std::to_string(i % 5 + 1) + "):entry " + std::to_string(i);
        list += i % 3 == 0 ? "\n" : "\r\n";
        if (i % 997 == 0) list += "DOC.TXT(x):refused\r\n";
    }
    // Read in two pieces: the first 1999 bytes, then the line behind them.
    list += "DOC.TXT(1):" + Bytes(1999 - 11, 'm') + "DOC.TXT(2):tail\r\n";
    list += "DOC.TXT<12>last";
    return list;
}

TEST(Pipes, EveryFormReadsFromAPipeAsFromAFile) {
    const Bytes tagFile = "line one\r\nline two\r\n\r\nfour\r\nfive\r\n";
    // The binary forms are made from the text ones by the program itself;
    // the larger lists fill more than one read of the input's buffer.
    std::vector<Input> inputs;
    for (int count : {12, 4000}) {
        const Bytes text = tagList(count);
        Bytes made[3];
        const char* modes[] = {"TBT", "TTI", "TBI"};
        for (int i = 0; i < 3; ++i) {
            RunResult r = convert(Source::File, modes[i], text, tagFile, {}, &made[i]);
            ASSERT_EQ(r.status, 0) << modes[i] << " " << r.err;
        }
        inputs.push_back({"text TAG list", 'T', text});
        inputs.push_back({"binary TAG list", 'T', made[0]});
        inputs.push_back({"text index", 'I', made[1] + "KEY\r\nKEY = DOC.TXT (12\r\n"});
        inputs.push_back({"binary index", 'I', made[2]});
    }
    // Inputs that end the run early, or at detection.
    inputs.push_back({"empty", 'T', ""});
    inputs.push_back({"one NUL byte", 'I', Bytes(1, '\0')});
    inputs.push_back({"text index with a NUL", 'I', Bytes("KEY = DOC.TXT (1)\r\n\0", 20)});
    inputs.push_back({"binary index shorter than its table", 'I', Bytes("\0\0KEY=DOC.TXT (1)\r\n", 19)});

    for (const Input& input : inputs) {
        for (const char* outputForm : {"TT", "BT", "TI", "BI"}) {
            const std::string mode = input.kind + std::string(outputForm);
            const std::vector<std::string> options = {mode == "TTT" ? "-P" : "-L"};
            SCOPED_TRACE(std::string(input.name) + ", " + std::to_string(input.bytes.size()) + " bytes, " + mode);
            Bytes expected;
            RunResult fromFile = convert(Source::File, mode, input.bytes, tagFile, options, &expected);
            for (Source source : {Source::NamedPipe, Source::StandardInput}) {
                SCOPED_TRACE(nameOf(source));
                Bytes output;
                RunResult r = convert(source, mode, input.bytes, tagFile, options, &output);
                const std::string name = source == Source::StandardInput ? "/dev/stdin" : "LIST";
                EXPECT_EQ(r.status, fromFile.status);
                expectBytes("stdout", fromFile.out, r.out);
                expectBytes("stderr", renamed(fromFile.err, name), r.err);
                expectBytes("output", expected, output);
            }
        }
    }
}

// A UTF-8 list read with -U, its lines each read whole: from a pipe the same
// as from a file.
TEST(Pipes, Utf8ListWithMinusUReadsFromAPipeAsFromAFile) {
    const Bytes tagFile = "line one\r\nline two\r\n";
    Bytes list = "\xEF\xBB\xBF; 注釈\n";
    for (int i = 1; i <= 3000; ++i) list += "DOC.TXT(" + std::to_string(i % 2 + 1) + "):項目 " + std::to_string(i) + "\n";
    list += "壊れた行\xFF\nDOC.TXT(1):";
    for (int i = 0; i < 1000; ++i) list += "二";
    list += "\n";
    Bytes expected;
    RunResult fromFile = convert(Source::File, "TTT", list, tagFile, {"-P", "-U"}, &expected);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_NE(fromFile.out.find(sjis("（文字コード不正）壊れた行")), Bytes::npos);
    for (Source source : {Source::NamedPipe, Source::StandardInput}) {
        SCOPED_TRACE(nameOf(source));
        Bytes output;
        RunResult r = convert(source, "TTT", list, tagFile, {"-P", "-U"}, &output);
        EXPECT_EQ(r.status, fromFile.status);
        expectBytes("stdout", fromFile.out, r.out);
        expectBytes("stderr", renamed(fromFile.err, source == Source::StandardInput ? "/dev/stdin" : "LIST"), r.err);
        expectBytes("output", expected, output);
    }
}

}  // namespace
}  // namespace e2e

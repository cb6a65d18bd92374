// A list that cannot seek (a pipe on standard input as "-" or /dev/stdin, a
// process substitution, a named pipe, a writer that hands over its first
// bytes alone) gives dump, check and find exactly what the same bytes in a
// file give: the same output, apart from the name, and the same status.
#include <sys/stat.h>

#include <regex>

#include "tool/tool_support.h"

namespace qevtest {
namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs `command` under bash, its standard error dropped.
Result runBash(const std::string& command) {
    Result result;
    const std::string quoted = "'" + std::regex_replace(command, std::regex("'"), "'\\''") + "'";
    result.status = runQevtool("", &result.out, "bash -c " + quoted + " #");
    return result;
}

// The name a list was given, where the output repeats it (at the start of a
// line of check, in the "file" of a JSON object), as LIST; a name of
// /dev/fd/N (a process substitution) as well.
std::string unnamed(const std::string& out, const std::string& name) {
    std::string text;
    for (std::string line : linesOf(out)) {
        line = std::regex_replace(line, std::regex("^/dev/fd/[0-9]+:"), "LIST:");
        line = std::regex_replace(line, std::regex("\"file\":\"/dev/fd/[0-9]+\""), "\"file\":\"LIST\"");
        line = std::regex_replace(line, std::regex("\"file\":\\{\"text\":\"/dev/fd/[0-9]+\"\\}"),
                                  "\"file\":{\"text\":\"LIST\"}");
        if (line.compare(0, name.size() + 1, name + ":") == 0) line.replace(0, name.size(), "LIST");
        for (const std::string& field : {"\"file\":\"" + name + "\"", "\"file\":{\"text\":\"" + name + "\"}"}) {
            if (std::string::size_type at = line.find(field); at != std::string::npos)
                line.replace(at, field.size(), field[7] == '{' ? "\"file\":{\"text\":\"LIST\"}" : "\"file\":\"LIST\"");
        }
        text += line + "\n";
    }
    return text;
}

TEST(Pipes, EveryFormReadsAsFromAFile) {
    ScratchDir scratch(true);
    copyExamples(scratch);
    for (const char* args : {"TBT sample.tgl tgl.kgl", "IBI sample.idx idx.bdx", "TTT sample.tgl tgl.txt -P"})
        ASSERT_EQ(runQev(args), 0) << args;
    writeFile("cut.tgl", "DOCS\\MEMO.TXT(2):one\r\nDOCS\\MEMO.TXT(99):two");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    const std::string tool = QEVTOOL_BINARY_PATH;
    struct Way {
        const char* name;
        std::string command;  // with F for the file and C for the subcommand
        std::string shownName;
    };
    const std::vector<Way> ways = {
        {"standard input", "cat F | " + tool + " C -", "-"},
        {"/dev/stdin", "cat F | " + tool + " C /dev/stdin", "/dev/stdin"},
        {"process substitution", tool + " C <(cat F)", "/dev/fd"},
        {"named pipe", "cat F > fifo & " + tool + " C fifo", "fifo"},
        {"first bytes alone", "{ head -c 7 F; sleep 0.05; tail -c +8 F; } | " + tool + " C -", "-"},
    };
    const std::vector<std::string> lists = {"sample.tgl", "sample.idx", "tgl.kgl", "idx.bdx", "tgl.txt", "cut.tgl"};
    const std::vector<std::string> commands = {"dump", "dump --json", "check", "check --json", "check --files"};
    const std::vector<std::string> finds = {"find TODO", "find --json -e todo -e index", "find --prefix I",
                                            "find --list"};
    for (const std::string& list : lists) {
        std::vector<std::string> all = commands;
        if (list == "sample.idx" || list == "idx.bdx") all.insert(all.end(), finds.begin(), finds.end());
        for (const std::string& command : all) {
            SCOPED_TRACE(command + " " + list);
            Result file = runBash(tool + " " + command + " " + list);
            ASSERT_NE(file.out, "");
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                std::string line = std::regex_replace(way.command, std::regex("\\bF\\b"), list);
                line = std::regex_replace(line, std::regex("\\bC\\b"), command);
                Result piped = runBash(line);
                EXPECT_EQ(piped.status, file.status);
                EXPECT_EQ(unnamed(piped.out, way.shownName), unnamed(file.out, list));
            }
        }
    }
}

TEST(Pipes, StandardInputIsReadOnce) {
    ScratchDir scratch(true);
    copyExamples(scratch);
    std::string out;
    EXPECT_EQ(runQevtool("check - -", &out, "cat sample.tgl | "), 2);
    EXPECT_EQ(runQevtool("find --keys - -", &out, "cat sample.idx | "), 2);
    // Keys from standard input, the index from a file.
    EXPECT_EQ(runQevtool("find --keys - sample.idx", &out, "printf 'todo\\nnone\\n' | "), 0);
    EXPECT_EQ(out, "TODO                 = Docs\\Memo.txt <0000888>\r\n");
    // Each -e takes one key; the arguments after them are indexes.
    ASSERT_EQ(runQev("IBI sample.idx sample.bdx"), 0);
    EXPECT_EQ(runQevtool("find -e todo -e server - sample.idx", &out, "cat sample.bdx | "), 0);
    EXPECT_EQ(out,
              "-\tTODO                 = Docs\\Memo.txt <0000888>\r\n-\tSERVER               = DOCS\\NEWS.TXT (0000003)\r\n"
              "sample.idx\tTODO                 = Docs\\Memo.txt <0000888>\r\n"
              "sample.idx\tSERVER               = DOCS\\NEWS.TXT (0000003)\r\n");
}

// A reader that goes away (| head -1) ends every subcommand quietly, with
// the status its results so far give, also under set -o pipefail.
TEST(Pipes, ReaderThatGoesAwayEndsTheRunQuietly) {
    ScratchDir scratch(true);
    std::string tags;
    std::string index;
    std::string refused;
    std::string text;
    for (int i = 1; i <= 20000; ++i) {
        tags += "A.TXT(" + std::to_string(i) + "):a comment long enough to fill the pipe\r\n";
        index += "KEY = A.TXT (" + std::to_string(i) + ") a comment long enough to fill the pipe\r\n";
        refused += "A.TXT(x" + std::to_string(i) + "):a line that does not parse\r\n";
        text += "line\n";
    }
    writeFile("big.tgl", tags);
    writeFile("big.idx", index);
    writeFile("refused.tgl", refused);
    writeFile("A.TXT", text);
    struct Case {
        const char* args;
        int status;
    };
    const Case cases[] = {
        {"dump big.tgl", 0},       {"dump big.tgl big.idx", 0}, {"dump --json big.idx", 0},
        {"find key big.idx", 0},   {"find --list big.idx big.idx", 0}, {"places big.tgl", 0},
        {"check refused.tgl", 1},  {"tags big.tgl", 0},         {"tags --etags big.idx", 0},
    };
    const std::string tool = QEVTOOL_BINARY_PATH;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result run = runBash("set -o pipefail; " + tool + " " + c.args + " 2>err | head -1 >/dev/null");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(readFile("err"), "");
    }
}

}  // namespace
}  // namespace qevtest

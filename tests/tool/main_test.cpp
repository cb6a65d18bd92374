// The qevtool program: its version, its help, the status and the words of a
// refused command line, and of an output that cannot be written.
#include <cstdlib>

#include "tool/tool_support.h"

namespace qevtest {
namespace {

struct Shell {
    int status = -1;
    std::string err;
};

// Runs the built qevtool with `args` and a shell redirection of its standard
// output, in the current directory; standard error is captured.
Shell runQevtoolTo(const std::string& args, const std::string& stdoutTarget) {
    std::string command = std::string(QEVTOOL_BINARY_PATH) + " " + args + " >" + stdoutTarget + " 2>err";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile("err")};
}

TEST(CommandLine, VersionHelpAndRefusals) {
    std::string out;
    EXPECT_EQ(runQevtool("--version", &out), 0);
    EXPECT_EQ(out, "qevtool 1.00\n");
    EXPECT_EQ(runQevtool("--help", &out), 0);
    EXPECT_NE(out.find("find"), std::string::npos);
    for (const char* refused : {"", "frob", "find", "find KEY", "check", "dump", "dump a b", "check --as text x",
                                "find -e KEY", "find --list", "find --keys"}) {
        EXPECT_EQ(runQevtool(refused, &out), 2) << refused;
    }
}

TEST(CommandLine, RefusalsNameWhatWasWrongAndWhatIsAccepted) {
    ScratchDir scratch(true);
    struct Case {
        const char* args;
        std::string message;  // the first line on standard error
    };
    const Case cases[] = {
        {"bogus", "qevtool: \"bogus\" is not a subcommand; the subcommands are find|check|dump|places|tags"},
        {"", "qevtool: a subcommand is required: find|check|dump|places|tags"},
        {"--bogus", "qevtool: unknown option \"--bogus\"; a subcommand is required: find|check|dump|places|tags"},
        {"dump --as text a.tgl", "qevtool dump: --as: \"text\" is not a kind of list; the kinds are tag|index"},
        {"check --as=Lists a.tgl", "qevtool check: --as: \"Lists\" is not a kind of list; the kinds are tag|index"},
        {"dump --as", "qevtool dump: --as needs a kind: tag|index"},
        {"chek a.tgl", "qevtool: \"chek\" is not a subcommand (did you mean \"check\"?); the subcommands are find|check|dump|places|tags"},
        {"check --file a.tgl", "qevtool check: unknown option \"--file\" (did you mean \"--files\"?)"},
        {"dump --jsn a.tgl", "qevtool dump: unknown option \"--jsn\" (did you mean \"--json\"?)"},
        {"--verison", "qevtool: unknown option \"--verison\" (did you mean \"--version\"?); a subcommand is required: find|check|dump|places|tags"},
    };
    for (const Case& c : cases) {
        Shell run = runQevtoolTo(c.args, "out");
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(readFile("out"), "") << c.args;
        std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 2u) << c.args << ": " << run.err;
        EXPECT_EQ(lines[0], c.message);
        EXPECT_EQ(lines[1].rfind("Run \"qevtool", 0), 0u) << lines[1];
    }
    // The kinds are taken in either case.
    writeFile("a.tgl", "A.TXT(1):x\r\n");
    EXPECT_EQ(runQevtoolTo("dump --as TAG a.tgl", "out").status, 0);
}

TEST(CommandLine, SubcommandHelpShowsTheKindsOfAs) {
    for (const char* command : {"dump", "check"}) {
        std::string out;
        EXPECT_EQ(runQevtool(std::string(command) + " --help", &out), 0);
        EXPECT_NE(out.find("--as tag|index"), std::string::npos) << out;
        EXPECT_EQ(out.find("ENUM"), std::string::npos) << out;
    }
}

TEST(CommandLine, APlainFindIsTakenAsTheParserTakesIt) {
    // `find KEY INDEX...` is taken without the parser: the same lines and
    // statuses as the same lookup with -e, found, not found and trouble.
    ScratchDir scratch(true);
    writeFile("a.idx", "KEY = A.TXT (1)\r\nOTHER = B.TXT (2)\r\n");
    writeFile("b.idx", "KEY = C.TXT (3)\r\n");
    for (const char* key : {"key", "NONE"}) {
        for (const char* indexes : {"a.idx", "a.idx b.idx", "a.idx missing.idx"}) {
            SCOPED_TRACE(std::string(key) + " " + indexes);
            Shell plain = runQevtoolTo(std::string("find ") + key + " " + indexes, "plain");
            Shell parsed = runQevtoolTo(std::string("find -e ") + key + " " + indexes, "parsed");
            EXPECT_EQ(plain.status, parsed.status);
            EXPECT_EQ(plain.err, parsed.err);
            EXPECT_EQ(readFile("plain"), readFile("parsed"));
        }
    }
    EXPECT_EQ(readFile("plain"), "");
    EXPECT_EQ(runQevtoolTo("find key a.idx b.idx", "plain").status, 0);
    EXPECT_EQ(readFile("plain"), "a.idx\tKEY                  = A.TXT (0000001)\r\nb.idx\tKEY                  = C.TXT (0000003)\r\n");
    EXPECT_EQ(runQevtoolTo("find key a.idx", "/dev/full").status, 2);
}

TEST(CommandLine, OutputThatCannotBeWrittenIsTrouble) {
    ScratchDir scratch(true);
    writeFile("a.tgl", "A.TXT(1):x\r\n");
    for (const char* args : {"dump a.tgl", "check a.tgl", "--help", "--version", "find --help", "dump --help"}) {
        Shell run = runQevtoolTo(args, "/dev/full");
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, "qevtool: standard output: write error\n") << args;
    }
}

}  // namespace
}  // namespace qevtest

namespace qevtest {
namespace {

// Runs `command` under sh; its exit status.
int shellStatus(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, ClosedStandardDescriptorsAndDevices) {
    ScratchDir scratch(true);
    writeFile("a.tgl", "A.TXT(1):x\r\n");
    writeFile("bad.tgl", "A.TXT(x):x\r\n");
    const std::string tool = QEVTOOL_BINARY_PATH;
    // With standard input, output and error closed, nothing the run opens
    // takes their place: the statuses are as usual, and the list is intact.
    EXPECT_EQ(shellStatus(tool + " check a.tgl <&- >&- 2>&-"), 0);
    EXPECT_EQ(shellStatus(tool + " check bad.tgl <&- >&- 2>&-"), 1);
    EXPECT_EQ(shellStatus(tool + " dump a.tgl <&- >/dev/null 2>&-"), 0);
    EXPECT_EQ(shellStatus(tool + " find X a.tgl <&- >&- 2>&-"), 2);
    EXPECT_EQ(readFile("a.tgl"), "A.TXT(1):x\r\n");
    // A device is refused at once, with the reason; a FIFO or a pipe is read.
    for (const char* command : {"dump /dev/zero", "check /dev/zero", "find KEY /dev/zero", "dump - </dev/zero"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(shellStatus("timeout 10 " + tool + " " + command + " >out 2>err"), 2);
        const std::string err = readFile("err");
        EXPECT_NE(err.find(": is a device, not a list file\n"), std::string::npos) << err;
    }
    // Results that a full device refuses were not all written.
    std::string lines;
    for (int i = 1; i <= 20000; ++i) lines += "A.TXT(" + std::to_string(i) + "):a comment long enough\r\n";
    writeFile("big.tgl", lines);
    EXPECT_EQ(shellStatus(tool + " dump big.tgl >/dev/full 2>err"), 2);
    EXPECT_EQ(readFile("err"), "qevtool: standard output: write error\n");
}

}  // namespace
}  // namespace qevtest

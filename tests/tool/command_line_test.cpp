// The qevtool program: its version, and the status of a refused command
// line; and the console rule that a UTF-8 terminal sees UTF-8 texts.
#include <cstdlib>

#include "tool/tool_support.h"

namespace qevtest {
namespace {

TEST(CommandLine, VersionHelpAndRefusals) {
    std::string out;
    EXPECT_EQ(runQevtool("--version", &out), 0);
    EXPECT_EQ(out, "qevtool 1.00\n");
    EXPECT_EQ(runQevtool("--help", &out), 0);
    EXPECT_NE(out.find("find"), std::string::npos);
    for (const char* refused : {"", "frob", "find", "find KEY", "check", "dump", "dump a b", "check --as text x"}) {
        EXPECT_EQ(runQevtool(refused, &out), 2) << refused;
    }
}

TEST(CommandLine, OutputThatCannotBeWrittenIsTrouble) {
    ScratchDir scratch(true);
    writeFile("a.tgl", "A.TXT(1):x\r\n");
    for (const char* args : {"dump a.tgl", "check a.tgl"}) {
        std::string command = std::string(QEVTOOL_BINARY_PATH) + " " + args + " >/dev/full 2>err";
        int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
        EXPECT_EQ(readFile("err"), "qevtool: standard output: write error\n");
    }
}

TEST(CommandLine, Utf8TerminalSeesUtf8AndPipesSeeShiftJis) {
    ScratchDir scratch(true);
    writeFile("j.tgl", "A.TXT(1):\x89\xEF\x8B\x63\r\n");
    const char* saved = std::getenv("LC_ALL");
    std::string previous = saved != nullptr ? saved : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ToolRun terminal = dump("j.tgl", false, true);
    ToolRun pipe = dump("j.tgl");
    ToolRun json = dump("j.tgl", true, true);
    // A key typed in UTF-8 is looked up as its Shift-JIS bytes; bytes that
    // are no UTF-8 are taken as they are.
    writeFile("j.idx", "\x89\xEF\x8B\x63 = A.TXT (1)\r\n");
    ToolRun typed = find("\xE4\xBC\x9A\xE8\xAD\xB0", {"j.idx"});
    ToolRun raw = find("\x89\xEF\x8B\x63", {"j.idx"});
    if (saved != nullptr) ::setenv("LC_ALL", previous.c_str(), 1);
    else ::unsetenv("LC_ALL");
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(terminal.out, "A.TXT\t(1)\t\xE4\xBC\x9A\xE8\xAD\xB0\n");
    EXPECT_EQ(pipe.out, "A.TXT\t(1)\t\x89\xEF\x8B\x63\n");
    EXPECT_EQ(json.out, "{\"comment\":\"\xE4\xBC\x9A\xE8\xAD\xB0\",\"line\":1,\"location\":{\"kind\":\"line\",\"value\":1},"
                        "\"tagFile\":\"A.TXT\"}\n");
}

}  // namespace
}  // namespace qevtest

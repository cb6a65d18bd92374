// The qevtool program: its version, and the status of a refused command
// line or of an output that cannot be written.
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

}  // namespace
}  // namespace qevtest

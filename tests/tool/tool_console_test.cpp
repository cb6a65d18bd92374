// qevtool's console: a UTF-8 terminal sees UTF-8 texts, a pipe the
// Shift-JIS bytes of the lists, and a key typed in UTF-8 is looked up as its
// Shift-JIS bytes.
#include <cstdlib>

#include "tool/tool_support.h"

namespace qevtest {
namespace {

TEST(ToolConsole, Utf8TerminalSeesUtf8AndPipesSeeShiftJis) {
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

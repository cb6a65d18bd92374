// Support of the qevtool tests: a scratch directory that the test runs in,
// the built qev run there to make lists, the example corpus copied in, and
// a subcommand run in-process with its standard output and error captured.
#ifndef QEV_TESTS_TOOL_TOOL_SUPPORT_H
#define QEV_TESTS_TOOL_TOOL_SUPPORT_H

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/console_capture.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

namespace qevtest {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs one subcommand as qevtool's main would, after the console is started;
// standard output and error look like terminals when `terminals` is set.
inline ToolRun runTool(const std::function<int()>& command, bool terminals = false) {
    ConsoleCapture capture;
    if (terminals) qev::platform::ops().isTerminal = [](int) { return 1; };
    else qev::platform::ops().isTerminal = [](int) { return 0; };
    qev::tool::startToolConsole();
    ToolRun run;
    run.status = command();
    qev::tool::flushToolConsole();
    run.out = capture.out();
    run.err = capture.err();
    return run;
}

inline ToolRun check(std::vector<std::string> files, bool references = false, bool json = false) {
    qev::tool::CheckOptions options;
    options.files = std::move(files);
    options.references = references;
    options.json = json;
    return runTool([&] { return qev::tool::runCheck(options); });
}

inline ToolRun dump(const std::string& file, bool json = false, bool terminals = false) {
    qev::tool::DumpOptions options;
    options.file = file;
    options.json = json;
    return runTool([&] { return qev::tool::runDump(options); }, terminals);
}

inline ToolRun find(const std::string& key, std::vector<std::string> indexes, bool json = false) {
    qev::tool::FindOptions options;
    options.key = key;
    options.indexes = std::move(indexes);
    options.json = json;
    return runTool([&] { return qev::tool::runFind(options); });
}

// Runs the built qevtool with `args`; its standard output lands in `out`.
inline int runQevtool(const std::string& args, std::string* out) {
    std::string command = std::string(QEVTOOL_BINARY_PATH) + " " + args + " 2>/dev/null";
    out->clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out->append(chunk, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the built qev in the current directory; its console goes nowhere.
inline int runQev(const std::string& args) {
    std::string command = std::string(QEV_BINARY_PATH) + " " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void copyExamples(const ScratchDir& scratch) {
    ASSERT_EQ(::mkdir(scratch.file("docs").c_str(), 0755), 0);
    for (const char* name : {"docs/memo.txt", "docs/manual.txt", "docs/news.txt", "sample.tgl", "sample.idx"})
        scratch.write(name, readFile(std::string(QEV_EXAMPLES_DIR) + "/" + name));
}

// The lines of a text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace qevtest

#endif

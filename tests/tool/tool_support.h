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

// The locale the environment names for the life of the guard: LC_ALL.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* locale) {
        const char* saved = std::getenv("LC_ALL");
        had_ = saved != nullptr;
        if (had_) previous_ = saved;
        ::setenv("LC_ALL", locale, 1);
    }
    ~LocaleGuard() {
        if (had_) ::setenv("LC_ALL", previous_.c_str(), 1);
        else ::unsetenv("LC_ALL");
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    bool had_ = false;
    std::string previous_;
};

// The tests run under the C locale, where qevtool writes the lists' own
// bytes, unless a test names another.
class CLocaleEnvironment : public testing::Environment {
public:
    void SetUp() override { ::setenv("LC_ALL", "C", 1); }
};

inline testing::Environment* const kCLocale = testing::AddGlobalTestEnvironment(new CLocaleEnvironment);

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs one subcommand as qevtool's main would, after the console is started;
// standard output and error look like terminals when `terminals` is set.
// With `raw` the lists' texts keep their own bytes.
inline ToolRun runTool(const std::function<int()>& command, bool terminals = false, bool raw = false) {
    ConsoleCapture capture;
    if (terminals) qev::platform::ops().isTerminal = [](int) { return 1; };
    else qev::platform::ops().isTerminal = [](int) { return 0; };
    qev::tool::startToolConsole(raw);
    ToolRun run;
    run.status = command();
    qev::tool::flushToolConsole();
    run.out = capture.out();
    run.err = capture.err();
    return run;
}

inline ToolRun check(std::vector<std::string> files, bool references = false, bool json = false, bool utf8 = false) {
    qev::tool::CheckOptions options;
    options.files = std::move(files);
    options.references = references;
    options.json = json;
    options.utf8 = utf8;
    return runTool([&] { return qev::tool::runCheck(options); });
}

inline ToolRun dump(const std::string& file, bool json = false, bool terminals = false) {
    qev::tool::DumpOptions options;
    options.files = {file};
    options.json = json;
    return runTool([&] { return qev::tool::runDump(options); }, terminals);
}

inline ToolRun find(const qev::tool::FindOptions& options, bool terminals = false, bool raw = false) {
    return runTool([&] { return qev::tool::runFind(options); }, terminals, raw);
}

inline ToolRun find(const std::string& key, std::vector<std::string> indexes, bool json = false) {
    qev::tool::FindOptions options;
    options.keys = {key};
    options.indexes = std::move(indexes);
    options.json = json;
    return find(options);
}

// Runs the built qevtool with `args` through the shell (so `args` may hold
// redirections and `before` a pipeline that feeds it); its standard output
// lands in `out`.
inline int runQevtool(const std::string& args, std::string* out, const std::string& before = "") {
    std::string command = before + std::string(QEVTOOL_BINARY_PATH) + " " + args + " 2>/dev/null";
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

// The Shift-JIS bytes of a text written here in UTF-8.
inline std::string sjis(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(qev::tool::utf8ToSjis(utf8, &out));
    return out;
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

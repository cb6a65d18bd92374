// The folder of known-bad inputs: every directory under bad_inputs/ is one
// case (see bad_inputs/make_cases.py for the layout). Each is copied into a
// scratch directory and run; the test checks the exit status, the texts the
// case expects on standard output and standard error, the output list when the
// case gives it, and (through the harness) that the input is left as it was.
#include "harness.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef QEV_BAD_INPUTS_DIR
#error "QEV_BAD_INPUTS_DIR must name the folder of known-bad inputs"
#endif

namespace e2e {
namespace {

const std::string kCasesDir = QEV_BAD_INPUTS_DIR;

Bytes readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& name : entriesOf(kCasesDir))
        if (isDirectory(kCasesDir + "/" + name)) names.push_back(name);
    return names;
}

std::vector<std::string> linesOf(const Bytes& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An expected text as the program writes it: Shift-JIS, with "\n" a line end.
Bytes expectedText(std::string utf8) {
    for (size_t at; (at = utf8.find("\\n")) != std::string::npos;) utf8.replace(at, 2, "\n");
    return sjis(utf8);
}

// The comment block a text output of the mode begins with; empty for a binary output.
Bytes preambleOf(const std::string& mode) {
    if (mode.size() != 3 || (mode[1] != 'T' && mode[1] != 't')) return "";
    return (mode[2] == 'I' || mode[2] == 'i') ? indexComment() : tagListComment();
}

class BadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(BadInput, EndsAsExpectedAndLeavesTheInput) {
    const std::string caseDir = kCasesDir + "/" + GetParam();
    std::vector<std::string> args = linesOf(readHostFile(caseDir + "/args"));
    std::vector<std::string> expected = linesOf(readHostFile(caseDir + "/expected"));
    ASSERT_FALSE(args.empty()) << "the case names no mode";
    ASSERT_FALSE(expected.empty()) << "the case names no exit status";

    Scratch scratch;
    for (const auto& name : entriesOf(caseDir)) {
        if (name == "args" || name == "expected" || name == "expected.out") continue;
        scratch.write(name, readHostFile(caseDir + "/" + name));
    }
    RunResult r = scratch.run(args);  // the guard checks the input and TAG files

    EXPECT_EQ(r.status, std::stoi(expected[0]));
    for (size_t i = 1; i < expected.size(); ++i) {
        const bool onError = expected[i].rfind("err:", 0) == 0;
        const Bytes text = expectedText(onError ? expected[i].substr(4) : expected[i]);
        const Bytes& stream = onError ? r.err : r.out;
        EXPECT_NE(stream.find(text), Bytes::npos)
            << (onError ? "standard error" : "standard output") << " lacks \"" << expected[i] << "\"";
    }
    if (std::ifstream(caseDir + "/expected.out").good()) {
        ASSERT_TRUE(scratch.exists("output")) << "the output was not written";
        expectBytes("output", preambleOf(args[0]) + readHostFile(caseDir + "/expected.out"),
                    scratch.read("output"));
    }
}

INSTANTIATE_TEST_SUITE_P(Folder, BadInput, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace e2e

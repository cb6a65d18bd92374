// The folder of known-bad inputs: every directory under bad_inputs/ is one
// case (bad_inputs/README.md tells its layout). Each is copied into a scratch
// directory and run; the exit status, standard output and standard error, and
// the file named "output" (or its absence) must equal the case's expected
// files byte for byte, and (through the harness) the input must be left as it
// was.
//
// With QEV_UPDATE_EXPECTED=1 in the environment the runner writes what the run
// gave into the expected files instead of comparing; read the diff before
// committing it.
#include "harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#ifndef QEV_BAD_INPUTS_DIR
#error "QEV_BAD_INPUTS_DIR must name the folder of known-bad inputs"
#endif

namespace e2e {
namespace {

const std::string kCasesDir = QEV_BAD_INPUTS_DIR;

bool updating() {
    const char* value = std::getenv("QEV_UPDATE_EXPECTED");
    return value != nullptr && std::string(value) == "1";
}

bool isHostFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

// The files of a case that are not copied into the scratch directory.
bool isCaseDescription(const std::string& name) {
    return name == "args" || name == "about" || name.rfind("expected.", 0) == 0;
}

class BadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(BadInput, EndsAsExpectedAndLeavesTheInput) {
    const std::string caseDir = kCasesDir + "/" + GetParam();
    std::vector<std::string> args = linesOf(qevtest::readFile(caseDir + "/args"));
    ASSERT_FALSE(args.empty()) << "the case names no mode";

    Scratch scratch;
    for (const auto& name : entriesOf(caseDir))
        if (!isCaseDescription(name)) scratch.write(name, qevtest::readFile(caseDir + "/" + name));
    RunResult r = scratch.run(args);  // the guard checks the input and TAG files
    const bool wroteOutput = scratch.exists("output");
    const std::string outputPath = caseDir + "/expected.output";

    if (updating()) {
        qevtest::writeFile(caseDir + "/expected.status", std::to_string(r.status) + "\n");
        qevtest::writeFile(caseDir + "/expected.stdout", r.out);
        qevtest::writeFile(caseDir + "/expected.stderr", r.err);
        if (wroteOutput) qevtest::writeFile(outputPath, scratch.read("output"));
        else ::unlink(outputPath.c_str());
        return;
    }

    ASSERT_TRUE(isHostFile(caseDir + "/expected.status")) << "the case names no exit status";
    EXPECT_EQ(std::to_string(r.status) + "\n", qevtest::readFile(caseDir + "/expected.status"));
    expectBytes("standard output", qevtest::readFile(caseDir + "/expected.stdout"), r.out);
    expectBytes("standard error", qevtest::readFile(caseDir + "/expected.stderr"), r.err);
    if (isHostFile(outputPath)) {
        ASSERT_TRUE(wroteOutput) << "the output was not written";
        expectBytes("output", qevtest::readFile(outputPath), scratch.read("output"));
    } else {
        EXPECT_FALSE(wroteOutput) << "the run left an output that the case does not expect";
    }
}

INSTANTIATE_TEST_SUITE_P(Folder, BadInput, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace e2e

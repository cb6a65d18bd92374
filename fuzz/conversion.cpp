// Whole runs of qev in a scratch directory that holds a few TAG files. The
// first byte picks the mode and the options, the rest is the input list.
//
//   bits 0-2  the mode, one of TBT TBI TTT TTI IBT IBI ITT ITI
//   bit 3     -L
//   bit 4     -P
//   bit 5     -D (the work file is kept)
//   bit 6     no output name: the name made from the input's is used
//   bit 7     the options come before the file names
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "run/run_driver.h"
#include "system/platform.h"

namespace {

constexpr const char* kModes[] = {"TBT", "TBI", "TTT", "TTI", "IBT", "IBI", "ITT", "ITI"};
constexpr const char* kInputName = "in.lst";

// The TAG files the fuzzed lists may name (any letter case, "\" for "/").
const char kDocText[] =
    "first line of the document\r\n"
    "second line\r\n"
    "\r\n"
    "a line after an empty one\r\n"
    "\x83\x5C\x83\x74\x83\x67 katakana with a 0x5C trail byte\r\n"
    "last line without an end";
const char kMemoText[] = "memo one\nmemo two\nmemo three\n";
const char kNoteText[] = "note in a folder\r\nsecond note\r\n";

bool isFixture(const std::string& name) {
    return name == "DOC.TXT" || name == "MEMO.TXT" || name == "SUB";
}

// Removes what the run left: its output, any work file, the input.
void cleanDirectory() {
    std::vector<std::string> names;
    if (qev::platform::systemOps().listDirectory(".", &names) != 0) std::abort();
    for (const std::string& name : names)
        if (name != "." && name != ".." && !isFixture(name)) ::unlink(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qev::fuzz::quietConsole();
    qev::fuzz::enterScratchDirectory(argc, argv);
    qev::fuzz::confineToCurrentDirectory();
    // The fuzzer handles SIGINT and SIGTERM itself; the runs leave them to it.
    qev::platform::ops().catchSignals = [] { return 0; };
    qev::fuzz::trackDescriptors();
    qev::fuzz::writeWholeFile("DOC.TXT", kDocText, sizeof kDocText - 1);
    qev::fuzz::writeWholeFile("MEMO.TXT", kMemoText, sizeof kMemoText - 1);
    ::mkdir("SUB", 0755);
    qev::fuzz::writeWholeFile("SUB/NOTE.TXT", kNoteText, sizeof kNoteText - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    qev::fuzz::writeWholeFile(kInputName, data + 1, size - 1);

    std::vector<const char*> options;
    if (choice & 0x08) options.push_back("-L");
    if (choice & 0x10) options.push_back("/p");
    if (choice & 0x20) options.push_back("-D");
    std::vector<const char*> argv{"qev", kModes[choice & 7]};
    if (choice & 0x80) argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(kInputName);
    if (!(choice & 0x40)) argv.push_back("out.lst");
    if (!(choice & 0x80)) argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(nullptr);

    int status = qev::runQev(static_cast<int>(argv.size() - 1), argv.data());
    if (!((status >= 0 && status <= 17) || status == 255)) std::abort();
    qev::fuzz::expectAllClosed();
    cleanDirectory();
    return 0;
}

// parseCommandLine over up to 8 arguments cut from the input at its NUL
// bytes. An accepted command line must name a mode, an input and an output.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/run_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMaxArguments = 8;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < kMaxArguments; ++i) {
        // A NUL ends the current word even when it is empty, so two NULs in a row give an empty
        // argument. Bytes after the eighth word are dropped.
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    // The bytes after the last NUL form a word of their own: "a", NUL, "b" gives two words, while
    // "a", NUL gives one. Empty input gives one empty argument.
    if (words.size() < kMaxArguments && (size == 0 || data[size - 1] != 0)) words.push_back(word);

    std::vector<const char*> argv{"qev"};
    // The pointers lead into the strings of words, which must not change from here on.
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    qev::RunMode mode;
    // The count leaves out the closing null pointer, as for main.
    const qev::ExitCode result = qev::parseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), mode);
    if (result != qev::kSuccess && result != qev::kUsage) std::abort();
    if (result == qev::kSuccess) {
        if (mode.inputKind != qev::TagList && mode.inputKind != qev::IndexList) std::abort();
        if (mode.outputFormat != qev::Text && mode.outputFormat != qev::Binary) std::abort();
        if (mode.outputKind != qev::TagList && mode.outputKind != qev::IndexList) std::abort();
        if (mode.inputName.empty() || mode.outputName.empty()) std::abort();
        if (mode.modeFlags & qev::kInputBinary) std::abort();
    }
    return 0;
}

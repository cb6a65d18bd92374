// Helpers shared by the reader and writer tests: a RunState on the heap, a
// scratch directory that is the current directory while a test runs, a
// capture of the console streams, and byte helpers for files and failure
// messages.
#ifndef QEV_TESTS_OUTPUT_RUN_STATE_FIXTURE_H
#define QEV_TESTS_OUTPUT_RUN_STATE_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "support/console_capture.h"
#include "system/console.h"
#include "system/platform.h"

namespace qev::testing {

inline std::unique_ptr<RunState> makeState() { return std::make_unique<RunState>(); }

// The bytes of a string as hex pairs, for failure messages.
inline std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string hex(const char* bytes) { return bytes == nullptr ? "(null)" : hex(std::string(bytes)); }

inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string u16le(std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string u32le(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

inline std::uint32_t readU32At(const std::string& bytes, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

inline std::uint16_t readU16At(const std::string& bytes, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + i])); };
    return static_cast<std::uint16_t>(b(0) | b(1) << 8);
}

// A fresh directory under the system's temporary directory, made the current
// directory for the lifetime of the object and removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qev-unit-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a scratch directory";
            return;
        }
        path_ = name.data();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        if (path_.empty()) return;
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

using ConsoleCapture = qevtest::ConsoleCapture;

// The console texts of a reported line, as Shift-JIS bytes.
inline const std::string kEraseLine = "\x1b[2K\x1b[80D";
inline const std::string kInvalidLineNumberText = "\x8d\x73\x94\xd4\x8d\x86\x95\x73\x90\xb3";        // 行番号不正
inline const std::string kInvalidCommandText = "\x83\x52\x83\x7d\x83\x93\x83\x68\x95\x73\x90\xb3";  // コマンド不正
inline const std::string kAnalysisProgress =
    kEraseLine + "\x1b[5m   \xc3\xde\xb0\xc0\x89\xf0\x90\xcd\x92\x86...\x1b[m  ";  // ﾃﾞｰﾀ解析中...

// What the console shows for a refused line: the report, then the progress
// line of the analysis again.
inline std::string lineReport(const std::string& number, const std::string& message, const std::string& shown) {
    return kEraseLine + "   ERORR:" + number + "\x81\x69" + message + "\x81\x6a" + shown + "\n" + kAnalysisProgress;
}

}  // namespace qev::testing

#endif

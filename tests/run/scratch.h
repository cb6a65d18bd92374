// Small helpers shared by the unit tests of run, scan and locate: a scratch
// directory that is removed afterwards, file writing, a hex dump of bytes for
// failure messages, and a guard that restores the platform table after a
// test has replaced some of its entries.
#ifndef QEV_TESTS_RUN_SCRATCH_H
#define QEV_TESTS_RUN_SCRATCH_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/console_capture.h"

namespace qevtest {

// "41 0d 0a" for the bytes A CR LF; long texts are cut after `limit` bytes.
inline std::string hex(const std::string& bytes, std::size_t limit = 80) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (i != 0) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

inline std::string hex(const char* text) { return hex(std::string(text)); }

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline void removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (struct dirent* item = ::readdir(dir)) {
                std::string name = item->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
            for (const std::string& name : names) removeTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at
// the end. With `enter` the test runs inside it and returns to where it was.
class ScratchDir {
public:
    explicit ScratchDir(bool enter = false) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qev-unit-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
        if (enter && !path_.empty()) {
            char here[4096];
            if (::getcwd(here, sizeof here) != nullptr) previous_ = here;
            if (::chdir(path_.c_str()) != 0) previous_.clear();
        }
    }
    ~ScratchDir() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::perror("chdir back");
        if (!path_.empty()) removeTree(path_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const { writeWholeFile(file(name), bytes); }

private:
    std::string path_;
    std::string previous_;
};

}  // namespace qevtest

#endif

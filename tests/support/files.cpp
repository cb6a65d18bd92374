/*
 * Reads, writes, lists and removes files for the tests; only a failed write is reported as a test
 * failure.
 */
#include "support/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qevtest {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // If the open failed, the stream iterator is at its end at once and the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees errors that appear only then.
    out.close();
    EXPECT_FALSE(out.fail()) << "cannot write " << path;
}

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const std::string& path) {
    // lstat does not follow symbolic links, so a link is unlinked and its target stays.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        // The names are collected before anything is deleted, so no directory is changed while
        // being read.
        for (const auto& name : entriesOf(path)) removeTree(path + "/" + name);
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

}  // namespace qevtest

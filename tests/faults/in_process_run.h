// Whole runs of QEV inside the test process: a scratch directory with a few
// TAG files, a runner that calls runQev with the console silenced, and file
// helpers. A run that must not touch its input is checked by the caller.
#ifndef QEV_TESTS_FAULTS_IN_PROCESS_RUN_H
#define QEV_TESTS_FAULTS_IN_PROCESS_RUN_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "system/platform.h"

namespace qevtest {

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes to the console vanish.
inline long silentWrite(int, const void*, std::size_t size) { return static_cast<long>(size); }

// Runs QEV with `args` (after the program's name) in the current directory
// and removes the work file it may leave. Returns the exit status.
inline int runInProcess(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"qev"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    int status = qev::runQev(static_cast<int>(argv.size()), argv.data());
    if (DIR* dir = opendir(".")) {
        while (struct dirent* item = readdir(dir))
            if (std::string(item->d_name).rfind("QEV#", 0) == 0) unlink(item->d_name);
        closedir(dir);
    }
    return status;
}

// A scratch directory, entered for the test and removed after it, holding
// two TAG files and a text TAG list and index that name them.
class InProcessScratch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qev-inproc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(mkdir("DOCS", 0755), 0);
        writeAll("DOCS/MEMO.TXT", "first line\r\nsecond line\r\nthird line\r\n");
        writeAll("NOTE.TXT", "alpha\nbeta\ngamma\ndelta\n");
        writeAll("list.tgl",
                 "; a comment\r\nDOCS\\MEMO.TXT(2):second\r\nnote.txt<6>:beta\r\nNOTE.TXT 3 gamma\r\n"
                 "LIST_JUMP:other\r\nBAD.TXT(x)\r\n");
        writeAll("list.idx",
                 "; index\r\nSecond = DOCS\\MEMO.TXT (2)\r\nbeta = note.txt <6>\r\n$TITLE = text\r\n"
                 "gamma = NOTE.TXT (3) more\r\nBROKEN\r\n");
        saved_ = qev::platform::ops();
        qev::platform::ops().writeConsole = silentWrite;
    }
    void TearDown() override {
        qev::platform::ops() = saved_;
        ASSERT_EQ(chdir(home_.c_str()), 0);
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string dir_;
    std::string home_;
    qev::platform::Ops saved_{};
};

}  // namespace qevtest

#endif

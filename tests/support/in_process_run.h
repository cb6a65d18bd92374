// Whole runs of QEV inside the test process: a scratch directory with a few
// TAG files, and a runner that calls runQev with the console silenced. A run
// that must not touch its input is checked by the caller.
#ifndef QEV_TESTS_SUPPORT_IN_PROCESS_RUN_H
#define QEV_TESTS_SUPPORT_IN_PROCESS_RUN_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "system/platform.h"

namespace qevtest {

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
        scratch_.emplace(/*enter=*/true, "qev-inproc-");
        ASSERT_TRUE(scratch_->ok());
        dir_ = scratch_->path();
        ASSERT_EQ(mkdir("DOCS", 0755), 0);
        writeFile("DOCS/MEMO.TXT", "first line\r\nsecond line\r\nthird line\r\n");
        writeFile("NOTE.TXT", "alpha\nbeta\ngamma\ndelta\n");
        writeFile("list.tgl",
                  "; a comment\r\nDOCS\\MEMO.TXT(2):second\r\nnote.txt<6>:beta\r\nNOTE.TXT 3 gamma\r\n"
                  "LIST_JUMP:other\r\nBAD.TXT(x)\r\n");
        writeFile("list.idx",
                  "; index\r\nSecond = DOCS\\MEMO.TXT (2)\r\nbeta = note.txt <6>\r\n$TITLE = text\r\n"
                  "gamma = NOTE.TXT (3) more\r\nBROKEN\r\n");
        saved_ = qev::platform::ops();
        qev::platform::ops().writeConsole = silentWrite;
    }
    void TearDown() override {
        qev::platform::ops() = saved_;
        scratch_.reset();
        struct stat st;
        EXPECT_NE(::lstat(dir_.c_str(), &st), 0) << "the scratch directory " << dir_ << " is still there";
    }

    std::optional<ScratchDir> scratch_;
    std::string dir_;
    qev::platform::Ops saved_{};
};

}  // namespace qevtest

#endif

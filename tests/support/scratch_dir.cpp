/*
 * Creates a uniquely named directory, optionally enters it, and undoes both on destruction; an
 * empty path_ or previous_ means there is nothing to undo.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/files.h"

namespace qevtest {

ScratchDir::ScratchDir(bool enter, const std::string& prefix) {
    std::string pattern = temporaryFolder() + "/" + prefix + "XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-ended buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory " << pattern;
        return;
    }
    path_ = name.data();
    if (enter) {
        char here[4096];
        if (::getcwd(here, sizeof here) != nullptr) previous_ = here;
        if (previous_.empty() || ::chdir(path_.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter the scratch directory " << path_;
            // Cleared so that the destructor does not try to return.
            previous_.clear();
        }
    }
}

ScratchDir::~ScratchDir() {
    // Leaves the directory before it is removed.
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0)
        ADD_FAILURE() << "cannot return from the scratch directory to " << previous_;
    if (!path_.empty()) removeTree(path_);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const { writeFile(file(name), bytes); }

}  // namespace qevtest

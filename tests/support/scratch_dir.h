// A fresh directory under the temporary folder, removed with everything in it
// when the object goes. With `enter` the test runs inside it and returns to
// where it was at the end.
#ifndef QEV_TESTS_SUPPORT_SCRATCH_DIR_H
#define QEV_TESTS_SUPPORT_SCRATCH_DIR_H

#include <string>

namespace qevtest {

class ScratchDir {
public:
    explicit ScratchDir(bool enter = false, const std::string& prefix = "qev-unit-");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // False when the directory could not be made (a failure of the current
    // test is reported then).
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace qevtest

#endif

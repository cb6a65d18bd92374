// Restores the whole platform table when a test ends, whatever the test
// replaced in it.
#ifndef QEV_TESTS_SUPPORT_PLATFORM_GUARD_H
#define QEV_TESTS_SUPPORT_PLATFORM_GUARD_H

#include "system/platform.h"

namespace qevtest {

class OpsGuard {
public:
    OpsGuard() : saved_(qev::platform::ops()) {}
    ~OpsGuard() { qev::platform::ops() = saved_; }
    OpsGuard(const OpsGuard&) = delete;
    OpsGuard& operator=(const OpsGuard&) = delete;

private:
    qev::platform::Ops saved_;
};

}  // namespace qevtest

#endif

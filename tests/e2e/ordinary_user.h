// The ordinary user that the end-to-end tests run qev as when they run as
// root, so that file modes count: the user nobody, with a copy of the qev
// program in a folder of its own under the temporary folder. The build tree
// may stand where that user cannot go (a clone under a folder that only its
// owner may enter), the temporary folder is where every scratch directory is
// made, so the copy is reachable wherever scratch directories are.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

struct OrdinaryUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string program;  // the copy of qev that the user runs
    // Why the user cannot run qev in a scratch directory; empty when it can.
    std::string problem;
};

// Looks the user up, copies the program and checks, from a process running as
// that user, that it can enter a fresh scratch directory and run the copy.
// Done once per test process; the copy is removed when the process ends.
const OrdinaryUser& ordinaryUser();

// Why the runs that ask for an ordinary user cannot be made, or "" when they
// can. Not as root they run as the current user, who can: "". A test that
// runs qev as an ordinary user checks this first and is skipped with the
// reason, so that a closed folder never shows as a fault of the program.
std::string whyNoOrdinaryUser();

}  // namespace e2e

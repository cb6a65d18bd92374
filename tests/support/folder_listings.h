// Counts the folders listed while a test looks names up: a listing that
// stands in for the system's in the platform table and tells, by device and
// inode, how often each folder was listed.
#ifndef QEV_TESTS_SUPPORT_FOLDER_LISTINGS_H
#define QEV_TESTS_SUPPORT_FOLDER_LISTINGS_H

#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/platform.h"

namespace qevtest {

inline std::map<std::pair<dev_t, ino_t>, int>& folderListings() {
    static std::map<std::pair<dev_t, ino_t>, int> listings;
    return listings;
}

inline int countingListDirectory(const char* path, std::vector<std::string>* names) {
    struct stat st;
    if (::stat(path, &st) == 0) ++folderListings()[{st.st_dev, st.st_ino}];
    return qev::platform::systemOps().listDirectory(path, names);
}

// Puts the counting listing in the table in force (an OpsGuard restores it)
// and starts the counts afresh.
inline void countFolderListings() {
    folderListings().clear();
    qev::platform::ops().listDirectory = countingListDirectory;
}

}  // namespace qevtest

#endif

#include "locate/tag_file.h"

#include "locate/dos_path.h"
#include "scan/environment.h"
#include "scan/sjis.h"
#include "system/platform.h"

namespace qev {

bool nameTagFile(const char* tagFile, std::string& name) {
    expandEnvironment(name, tagFile);
    if (name.empty() || name.size() > kMaxCachedName) return false;
    toUpperSjis(name.data());
    return true;
}

std::string findTagFile(const std::string& name) { return resolveDosName(name); }

int openTagFile(const std::string& name) {
    const std::string path = findTagFile(name);
    int fd = platform::ops().open(path.c_str(), platform::OpenMode::ReadNoWait);
    if (fd < 0) return -1;
    platform::FileIdentity identity;
    int result = fd;
    if (platform::ops().identifyOpen(fd, &identity) != 0) result = -2;
    else if (!identity.regular) result = -1;
    if (result < 0) platform::ops().close(fd);
    return result;
}

}  // namespace qev

#include "locate/tag_file.h"

#include <mutex>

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

namespace {

// The UTF-8 spelling of a Shift-JIS name; false when it does not convert or
// is spelt the same (plain ASCII), so that a second lookup would find nothing new.
bool utf8Spelling(const std::string& name, std::string* utf8) {
    static platform::TextConverter* const converter = platform::openTextConverter("CP932", "UTF-8");
    return converter != nullptr && platform::convertExactly(converter, name, utf8) && *utf8 != name;
}

std::string& tagFileFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void setTagFileFolder(const std::string& folder) { tagFileFolder() = folder; }

std::string findTagFile(const std::string& name) {
    // The folders' listings and the conversion are shared by every thread
    // that looks a TAG file up.
    static std::mutex lookups;
    const std::lock_guard<std::mutex> lock(lookups);
    bool found = false;
    const std::string& folder = tagFileFolder();
    std::string path = resolveDosName(name, NameSpelling::ShiftJis, &found, folder);
    if (found) return path;
    std::string utf8;
    if (!utf8Spelling(name, &utf8)) return path;
    std::string utf8Path = resolveDosName(utf8, NameSpelling::Utf8, &found, folder);
    return found ? utf8Path : path;
}

int openTagFile(const std::string& name) {
    platform::FileIdentity identity;
    return openTagFile(name, &identity);
}

int openTagFile(const std::string& name, platform::FileIdentity* opened) {
    const std::string path = findTagFile(name);
    int fd = platform::ops().open(path.c_str(), platform::OpenMode::ReadNoWait);
    if (fd < 0) return -1;
    platform::FileIdentity& identity = *opened;
    int result = fd;
    if (platform::ops().identifyOpen(fd, &identity) != 0) result = -2;
    else if (!identity.regular) result = -1;
    if (result < 0) platform::ops().close(fd);
    return result;
}

}  // namespace qev

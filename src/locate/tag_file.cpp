/*
 * Turns a listed TAG file name into a lookup name, that name into a path, and the path into an
 * open descriptor. Callers run nameTagFile first and pass its result to openTagFile, which gets
 * the path from findTagFile. The folder is shared by the whole run, so a change affects only later
 * lookups.
 */
#include "locate/tag_file.h"

#include <optional>
#include <utility>

#include "locate/dos_path.h"
#include "scan/environment.h"
#include "scan/sjis.h"
#include "system/platform.h"

namespace qev {

bool nameTagFile(const char* tagFile, std::string& name) {
    expandEnvironment(name, tagFile);
    // The length is tested after expansion: a 61-byte result returns false and stays in name, its
    // case unchanged.
    if (name.empty() || name.size() > kMaxCachedName) return false;
    toUpperSjis(name.data());
    return true;
}

namespace {

// The UTF-8 spelling of a Shift-JIS name; nothing when it does not convert
// or is spelt the same (plain ASCII), so that a second lookup would find
// nothing new.
std::optional<std::string> utf8Spelling(const std::string& name) {
    // Opened on the first call and kept for later ones.
    static platform::TextConverter* const converter = platform::openTextConverter("CP932", "UTF-8");
    std::string utf8;
    if (converter == nullptr || !platform::convertExactly(converter, name, &utf8) || utf8 == name) return std::nullopt;
    return utf8;
}

std::string& tagFileFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void setTagFileFolder(const std::string& folder) { tagFileFolder() = folder; }

std::string findTagFile(const std::string& name) {
    bool found = false;
    const std::string& folder = tagFileFolder();
    FoldersListed listed;
    std::string path = resolveDosName(name, NameSpelling::ShiftJis, &found, &listed, folder);
    if (found) return path;
    const std::optional<std::string> utf8 = utf8Spelling(name);
    if (!utf8) return path;
    std::string utf8Path = resolveDosName(*utf8, NameSpelling::Utf8, &found, &listed, folder);
    return found ? utf8Path : path;
}

ExitCode openTagFile(const std::string& name, int* fd, std::string* path) {
    std::string found = findTagFile(name);
    *fd = platform::ops().open(found.c_str(), platform::OpenMode::ReadNoWait);
    // Handed over before the checks below, so the caller gets the path even when the open failed.
    if (path != nullptr) *path = std::move(found);
    if (*fd < 0) return kSuccess;
    platform::FileIdentity identity;
    ExitCode code = kSuccess;
    if (platform::ops().identifyOpen(*fd, &identity) != 0) code = kTagFileNotFound;
    if (code == kSuccess && identity.regular) return kSuccess;
    // Closed here, so a caller that gets -1 has nothing left to close.
    platform::ops().close(*fd);
    *fd = -1;
    return code;
}

}  // namespace qev

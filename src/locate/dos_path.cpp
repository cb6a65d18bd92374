#include "locate/dos_path.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scan/sjis.h"
#include "system/platform.h"

namespace qev {
namespace {

std::string slashed(const std::string& dosName, NameSpelling spelling) {
    std::string path = dosName;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (spelling == NameSpelling::ShiftJis && isLeadByte(c) && i + 1 < path.size()) ++i;
        else if (c == '\\') path[i] = '/';
    }
    return path;
}

std::string upperCased(std::string text, NameSpelling spelling) {
    if (spelling == NameSpelling::ShiftJis) toUpperSjis(text.data());
    else for (char& c : text) c = upperAscii(c);
    return text;
}

std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The names of one folder, sorted by their upper-cased form and then byte by
// byte, so that the first name whose upper-cased form is the one wanted is
// the first match in byte order. A name is upper-cased as the spelling looked
// up says, so a folder has a listing for each spelling it is searched in.
// A folder is listed once for the run and again only when it has changed
// (its identity or its modification time): a list that names a missing file
// over and over costs a lookup each time.
struct FolderListing {
    platform::FileIdentity identity;
    std::vector<std::string> names;
};

// A folder changed this recently may change again within the same tick of
// the clock that stamps it, unseen: its listing is not kept.
constexpr std::int64_t kSettledNanos = 2'000'000'000;

// The listings kept hold at most this many names in all; a folder past it is
// listed at every lookup, as a folder that cannot be identified is.
constexpr std::size_t kMaxNamesHeld = 65536;

struct FolderListings {
    std::unordered_map<std::string, FolderListing> byPath[2];  // by NameSpelling
    std::size_t namesHeld = 0;
};

FolderListings& folderListings() {
    static FolderListings listings;
    return listings;
}

bool sameFolderState(const platform::FileIdentity& a, const platform::FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.modifiedNanos == b.modifiedNanos;
}

// Lists `directory` into `names` without "." and "..", sorted as above.
bool listFolder(const std::string& directory, NameSpelling spelling, std::vector<std::string>& names) {
    if (platform::ops().listDirectory(directory.c_str(), &names) != 0) return false;
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(upperCased(name, spelling), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
    return true;
}

// The first name of the sorted `names` whose upper-cased form is `wanted`.
const std::string* firstMatch(const std::vector<std::string>& names, const std::string& wanted, NameSpelling spelling) {
    auto at = std::lower_bound(names.begin(), names.end(), wanted, [spelling](const std::string& name, const std::string& key) {
        return upperCased(name, spelling) < key;
    });
    if (at == names.end() || upperCased(*at, spelling) != wanted) return nullptr;
    return &*at;
}

// The listing of `directory`, kept or made now; nullptr when it cannot be
// listed. `scratch` holds a listing that is not kept.
const std::vector<std::string>* folderNames(const std::string& directory, NameSpelling spelling,
                                            std::vector<std::string>& scratch) {
    FolderListings& listings = folderListings();
    auto& byPath = listings.byPath[spelling == NameSpelling::ShiftJis ? 0 : 1];
    platform::FileIdentity identity;
    const bool known = platform::ops().identifyPath(directory.c_str(), &identity) == 0;
    auto kept = known ? byPath.find(directory) : byPath.end();
    if (kept != byPath.end()) {
        if (sameFolderState(kept->second.identity, identity)) return &kept->second.names;
        listings.namesHeld -= kept->second.names.size();
        byPath.erase(kept);
    }
    if (!listFolder(directory, spelling, scratch)) return nullptr;
    const bool settled = platform::wallClockNanos() - identity.modifiedNanos >= kSettledNanos;
    if (!known || !settled || listings.namesHeld + scratch.size() > kMaxNamesHeld) return &scratch;
    FolderListing& listing = byPath[directory];
    listing.identity = identity;
    listing.names = scratch;
    listings.namesHeld += listing.names.size();
    return &listing.names;
}

// The path of `part` under `resolved` (empty: the current directory): as it
// is written when something has that name, else the first name of the
// directory, in byte order, that matches it without regard to case, else as
// written (and `found` is cleared). `names` is kept for its capacity.
std::string resolvePart(const std::string& resolved, const std::string& part, NameSpelling spelling,
                        std::vector<std::string>& names, bool& found) {
    std::string candidate = joined(resolved, part);
    if (part == "." || part == ".." || platform::ops().pathExists(candidate.c_str()) == 1) return candidate;
    const std::string directory = resolved.empty() ? "." : resolved;
    const std::vector<std::string>* listed = folderNames(directory, spelling, names);
    const std::string* match = listed != nullptr ? firstMatch(*listed, upperCased(part, spelling), spelling) : nullptr;
    if (match != nullptr) return joined(resolved, *match);
    found = false;
    return candidate;
}

}  // namespace

std::string resolveDosName(const std::string& dosName, NameSpelling spelling, bool* found, const std::string& folder) {
    bool exists = true;
    std::string path = slashed(dosName, spelling);
    if (!path.empty() && path.front() != '/' && !folder.empty()) path = joined(folder, path);
    if (path.empty() || platform::ops().pathExists(path.c_str()) == 1) {
        if (found != nullptr) *found = !path.empty();
        return path;
    }

    std::string resolved;
    std::size_t at = 0;
    if (path[0] == '/') {
        resolved.push_back('/');
        at = 1;
    }
    std::vector<std::string> names;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty()) continue;
        resolved = resolvePart(resolved, part, spelling, names, exists);
    }
    if (found != nullptr) *found = exists && !resolved.empty();
    return resolved.empty() ? path : resolved;
}

}  // namespace qev

#include "locate/dos_path.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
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
// listed at every lookup.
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

using FolderKey = std::pair<std::uint64_t, std::uint64_t>;

FolderKey keyOf(const platform::FileIdentity& identity) { return {identity.device, identity.inode}; }

// Puts into `names` the names of a folder as the system lists them, listed
// now or earlier in the same lookup; false when it cannot be listed.
bool namesOf(const std::string& directory, const platform::FileIdentity& identity, FoldersListed& listed,
             std::vector<std::string>& names) {
    auto seen = listed.names.find(keyOf(identity));
    if (seen == listed.names.end()) {
        std::optional<std::vector<std::string>> fresh(std::in_place);
        if (platform::ops().listDirectory(directory.c_str(), &*fresh) != 0) fresh.reset();
        seen = listed.names.emplace(keyOf(identity), std::move(fresh)).first;
    }
    if (!seen->second) return false;
    names = *seen->second;
    return true;
}

// Drops "." and ".." from `names` and sorts the rest as a listing is kept.
void sortListing(std::vector<std::string>& names, NameSpelling spelling) {
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) keyed.emplace_back(upperCased(name, spelling), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
}

// The listing of `directory`, whose identity is `identity`, kept or made
// now. `scratch` holds a listing that is not kept.
const std::vector<std::string>& folderNames(const std::string& directory, const platform::FileIdentity& identity,
                                            NameSpelling spelling, FoldersListed& listed,
                                            std::vector<std::string>& scratch) {
    FolderListings& listings = folderListings();
    auto& byPath = listings.byPath[spelling == NameSpelling::ShiftJis ? 0 : 1];
    auto kept = byPath.find(directory);
    if (kept != byPath.end()) {
        if (sameFolderState(kept->second.identity, identity)) return kept->second.names;
        listings.namesHeld -= kept->second.names.size();
        byPath.erase(kept);
    }
    // A folder that cannot be listed has no names to match, and is listed
    // again at the next lookup.
    scratch.clear();
    if (!namesOf(directory, identity, listed, scratch)) return scratch;
    sortListing(scratch, spelling);
    const bool settled = platform::wallClockNanos() - identity.modifiedNanos >= kSettledNanos;
    if (!settled || listings.namesHeld + scratch.size() > kMaxNamesHeld) return scratch;
    FolderListing& listing = byPath[directory];
    listing.identity = identity;
    listing.names = scratch;
    listings.namesHeld += listing.names.size();
    return listing.names;
}

bool isDotPart(const std::string& part) { return part == "." || part == ".."; }

// One component of the path being looked up: where the path of its folder
// ends in the path built so far, and the spellings of it left to try.
struct Step {
    std::size_t folderEnd = 0;
    platform::FileIdentity folder;
    bool identified = false;  // an identity was asked for
    bool known = false;       // and the folder has it
    bool exactTried = false;  // the component as it is written
    bool listed = false;      // the other matches below are made
    std::vector<std::string> others;
    std::size_t next = 0;
};

// A lookup of the components of one path, depth first: the spellings of a
// component in their order, each followed by the rest of the path below it.
// The rest of the path, from a given component, below a given folder, is
// tried once: a folder reached again (through ".." or a second link to it)
// is known to hold nothing for it. So a path that branches at every
// component costs one try for each folder that it reaches, never one for
// each way of reaching it.
struct Walk {
    NameSpelling spelling = NameSpelling::ShiftJis;
    std::vector<std::string> parts;
    FoldersListed* listed = nullptr;
    std::set<std::pair<FolderKey, std::size_t>> failed;
    std::string path;
    std::vector<Step> steps;
    // The path of the first spelling of each component, a component that
    // matches nothing written as it is: the path given when nothing is found.
    std::string firstChoices;
    bool givenUp = false;
    std::vector<std::string> scratch;
};

std::string directoryOf(const std::string& path) { return path.empty() ? "." : path; }

// Identifies the folder of `step`, whose path the path built so far is,
// once; false when it cannot be identified (nothing below it can be found).
bool knowFolder(Walk& walk, Step& step) {
    if (!step.identified) {
        step.identified = true;
        step.known = platform::ops().identifyPath(directoryOf(walk.path).c_str(), &step.folder) == 0;
    }
    return step.known;
}

// Starts the step of the next component below the path built so far. Its
// folder is identified at once only when the lookup has gone back before:
// a path found at the first try costs no more than it did without going
// back.
void enterStep(Walk& walk) {
    Step& step = walk.steps.emplace_back();
    step.folderEnd = walk.path.size();
    if (walk.failed.empty()) return;
    if (knowFolder(walk, step) && !walk.failed.contains({keyOf(step.folder), walk.steps.size() - 1})) return;
    step.exactTried = true;
    step.listed = true;
}

// The names of the folder of `step` that match `part` without regard to
// letter case, in byte order, but for `part` itself.
std::vector<std::string> otherMatches(Walk& walk, const Step& step, const std::string& part) {
    const std::string wanted = upperCased(part, walk.spelling);
    const std::vector<std::string>& names =
        folderNames(directoryOf(walk.path), step.folder, walk.spelling, *walk.listed, walk.scratch);
    auto at = std::lower_bound(names.begin(), names.end(), wanted,
                               [&walk](const std::string& name, const std::string& key) {
                                   return upperCased(name, walk.spelling) < key;
                               });
    std::vector<std::string> matches;
    for (; at != names.end() && upperCased(*at, walk.spelling) == wanted; ++at)
        if (*at != part) matches.push_back(*at);
    return matches;
}

// The next spelling to try of the component of `step`, whose folder's path
// the path built so far is; false when none is left. The folder is listed
// only when the component as written is missing or leads nowhere.
bool nextSpelling(Walk& walk, Step& step, std::string& spelling) {
    const std::string& part = walk.parts[walk.steps.size() - 1];
    if (!step.exactTried) {
        step.exactTried = true;
        step.listed = isDotPart(part);
        if (step.listed || platform::ops().pathExists(joined(walk.path, part).c_str()) == 1) {
            spelling = part;
            return true;
        }
    }
    if (!step.listed) {
        step.listed = true;
        if (knowFolder(walk, step)) step.others = otherMatches(walk, step, part);
    }
    if (step.next == step.others.size()) return false;
    spelling = step.others[step.next++];
    return true;
}

// Ends the step on top, whose spellings all lead nowhere, and goes back to
// the one before it.
void giveUpStep(Walk& walk) {
    Step& step = walk.steps.back();
    if (knowFolder(walk, step)) walk.failed.insert({keyOf(step.folder), walk.steps.size() - 1});
    if (!walk.givenUp) {
        walk.givenUp = true;
        walk.firstChoices = walk.path;
        for (std::size_t i = walk.steps.size() - 1; i < walk.parts.size(); ++i)
            walk.firstChoices = joined(walk.firstChoices, walk.parts[i]);
    }
    walk.steps.pop_back();
}

// True when some spelling of the whole path exists: `walk.path` is then the
// first in order.
bool walkPath(Walk& walk) {
    enterStep(walk);
    std::string spelling;
    while (!walk.steps.empty()) {
        Step& step = walk.steps.back();
        walk.path.resize(step.folderEnd);
        if (!nextSpelling(walk, step, spelling)) {
            giveUpStep(walk);
            continue;
        }
        walk.path = joined(walk.path, spelling);
        // A match in the listing exists: the last component found there ends
        // the lookup, whatever it names.
        if (walk.steps.size() == walk.parts.size()) return true;
        enterStep(walk);
    }
    return false;
}

}  // namespace

std::string resolveDosName(const std::string& dosName, NameSpelling spelling, bool* found, FoldersListed* listed,
                           const std::string& folder) {
    std::string path = slashed(dosName, spelling);
    const bool inFolder = !folder.empty() && !path.empty() && path[0] != '/';
    if (inFolder) path = joined(folder, path);
    if (path.empty() || platform::ops().pathExists(path.c_str()) == 1) {
        if (found != nullptr) *found = !path.empty();
        return path;
    }

    FoldersListed ownListed;
    Walk walk;
    walk.spelling = spelling;
    walk.listed = listed != nullptr ? listed : &ownListed;
    std::size_t at = 0;
    if (inFolder) {
        // The folder is as given; the name's parts are looked up in it.
        walk.path = joined(folder, "");
        at = walk.path.size();
    } else if (path[0] == '/') {
        walk.path.push_back('/');
    }
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) walk.parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    const bool exists = !walk.parts.empty() && walkPath(walk);
    if (found != nullptr) *found = exists;
    if (exists) return walk.path;
    return walk.firstChoices.empty() ? path : walk.firstChoices;
}

}  // namespace qev

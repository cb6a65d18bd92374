// check --files: the TAG files the entries point into, each named, found and
// measured as the converter does, once for the run. A file that cannot be
// used (missing, no regular file, unreadable) is one problem for a list,
// however many of its entries name it: told after the list, at the first
// entry that names it, with their count. A missing file whose name holds a
// %NAME% whose variable is not set says which.
#include <algorithm>
#include <cstring>

#include "formats/text_line.h"
#include "locate/tag_file.h"
#include "scan/environment.h"
#include "system/platform.h"
#include "tool/check.h"

namespace qev::tool {
namespace {

constexpr const char* kRemakeHint = "make the list again from its line-number form with qev ... -P";
// Goes with a pointer inside a line, whose message does not say why, so the hint states the cause
// itself. kRemakeHint follows a message that already tells of the change.
constexpr const char* kChangedHint =
    "the TAG file changed after the list was made: make the list again from its line-number form with qev ... -P";

// Asked when the line table failed for a reason other than a read error. A path that cannot be
// identified counts as missing; a regular file that is there but gave no table counts as
// unreadable.
TagFileState stateAfterFailure(const std::string& name) {
    platform::FileIdentity identity;
    if (platform::ops().identifyPath(findTagFile(name).c_str(), &identity) != 0) return TagFileState::Missing;
    return identity.regular ? TagFileState::Unreadable : TagFileState::NotRegular;
}

// `name` is both result and cache key: callers pass checker.name, and noteUnusable and tagFileTime
// then rely on it being the name of this same file. A pointer to the returned facts is kept in
// checker.unusable, so byName must not move its elements when others are added.
TagFileFacts& tagFileFacts(TagFiles& files, const char* tagFile, std::string& name) {
    nameTagFile(tagFile, name);
    auto found = files.byName.find(name);
    if (found != files.byName.end()) return found->second;
    // The element is made before the table is built, so a failure is remembered too and the file
    // is not tried again at its next entry.
    TagFileFacts& facts = files.byName[name];
    ExitCode code = buildLineTable(facts.table, name);
    if (code == kSuccess) facts.state = TagFileState::Regular;
    else if (code == kReadError) facts.state = TagFileState::Unreadable;
    else facts.state = stateAfterFailure(name);
    return facts;
}

// The packed time of the file's last write, read once.
bool tagFileTime(TagFileFacts& facts, const std::string& name, std::uint16_t* packed) {
    if (!facts.timeRead) {
        // Set before the file is opened, so that a failed attempt is not repeated.
        facts.timeRead = true;
        int fd = -1;
        if (openTagFile(name, &fd) == kSuccess && fd >= 0) {
            facts.hasTime = platform::ops().dosTime(fd, &facts.dosTime) == 0;
            platform::ops().close(fd);
        }
    }
    *packed = facts.dosTime;
    // `*packed` is written even when no time could be read, so it means something only after a
    // true result.
    return facts.hasTime;
}

// The table counts one more than the file has lines: with three lines lineCount is 4, offsets[1]
// to offsets[3] are the line starts and offsets[4] is the file's size. Ask this of a Regular file,
// as a lineCount of 0 would wrap.
std::uint32_t lineCountOf(const TagFileFacts& facts) { return facts.table.lineCount - 1; }

// Without an end offset the size is taken as UINT64_MAX, so no 32-bit pointer is past the end and
// the search of line starts decides.
std::uint64_t sizeOf(const TagFileFacts& facts) {
    const LineTable& table = facts.table;
    return table.offsets.size() > table.lineCount ? table.offsets[table.lineCount] : UINT64_MAX;
}

// Notes an entry at `where` whose TAG file cannot be used; false when it can.
bool noteUnusable(Checker& checker, const TagFileFacts& facts, std::uint64_t where, const char* tagFile) {
    if (facts.state == TagFileState::Regular) return false;
    // The map holds an index into checker.unusable, not a pointer, since that vector grows.
    // Spellings that give the same checker.name share one record, told under the first spelling.
    auto [at, added] = checker.unusableAt.try_emplace(checker.name, checker.unusable.size());
    if (added) checker.unusable.push_back({.facts = &facts, .tagFile = tagFile, .firstWhere = where, .entries = 0});
    ++checker.unusable[at->second].entries;
    return true;
}

// A location the file does not hold: a line past its end, a file pointer
// past its end or inside a line.
std::optional<Problem> locationProblem(const TagFileFacts& facts, std::uint64_t where, const char* tagFile,
                                       bool pointer, std::uint32_t location) {
    std::string words;
    const char* rule = "";
    const char* hint = nullptr;
    if (!pointer) {
        // The last line itself passes: in a file of three lines, 3 is accepted and 4 is told.
        if (location <= lineCountOf(facts)) return std::nullopt;
        rule = "line-past-end";
        words = "line " + std::to_string(location) + " is past the end of the file (" +
                std::to_string(lineCountOf(facts)) + " lines)";
    } else if (location >= sizeOf(facts)) {
        rule = "pointer-past-end";
        words = "file pointer " + std::to_string(location) + " is past the end of the file (" +
                std::to_string(sizeOf(facts)) + " bytes)";
    } else {
        const auto& offsets = facts.table.offsets;
        auto first = offsets.begin() + 1;
        auto last = offsets.begin() +
                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(facts.table.lineCount, offsets.size()));
        // With lines starting at 0, 10 and 25 in a file of 40 bytes, 25 is found, 26 is inside a
        // line, and 40 was already told as past the end. The search needs rising offsets; slot 0
        // and the end offset are left out of its range.
        if (std::binary_search(first, last, location)) return std::nullopt;
        rule = "pointer-inside-line";
        words = "file pointer " + std::to_string(location) + " is inside a line, not at its start";
        hint = kChangedHint;
    }
    Problem found = problemNaming(where, rule, "TAG file ", tagFile, ": " + words);
    found.tagFile = tagFile;
    found.number = static_cast<std::int64_t>(location);
    found.hint = hint;
    return found;
}

}  // namespace

std::optional<Problem> referenceProblem(Checker& checker, const ListItem& item) {
    const Entry& entry = item.entry;
    // Entries that name no file to look up must leave before tagFileFacts, or they would be
    // counted as naming a missing one.
    if (std::strcmp(entry.tagFile, kListJump) == 0) return std::nullopt;
    if (item.index && takesNoLocation(entry.keyText)) return std::nullopt;
    TagFileFacts& facts = tagFileFacts(*checker.files, entry.tagFile, checker.name);
    // No problem is returned here because tellUnusableFiles tells it later. An entry without a
    // location still gets this far, so its file is checked all the same.
    if (noteUnusable(checker, facts, item.where, entry.tagFile)) return std::nullopt;
    if (entry.locationText == nullptr || entry.locationText[0] == '\0') return std::nullopt;
    return locationProblem(facts, item.where, entry.tagFile, entry.locationKind == kFilePointer, entry.location);
}

void checkRecordFile(Checker& checker, const TagFileTable& table, std::uint32_t k, std::uint16_t number, bool first,
                     std::uint32_t location) {
    const char* name = tagFileEntryName(table, number);
    TagFileFacts& facts = tagFileFacts(*checker.files, name, checker.name);
    if (noteUnusable(checker, facts, k, name)) return;
    std::uint16_t packed = 0;
    // The order of the tests matters: packed is compared only once tagFileTime has filled it, and
    // a time that cannot be read is no problem. A changed file still has its pointer checked
    // below, so one call can report both.
    if (first && tagFileTime(facts, checker.name, &packed) && packed != tagFileEntryTime(table, number)) {
        Problem found = problemNaming(k, "tag-file-changed", "TAG file ", name, " has changed since the list was made");
        found.tagFile = name;
        found.number = static_cast<std::int64_t>(tagFileEntryTime(table, number));
        found.hint = kRemakeHint;
        report(checker.report, found);
    }
    if (auto found = locationProblem(facts, k, name, true, location)) report(checker.report, *found);
}

// Call it after the last entry of a list and before the next list begins, since the counts are per
// list. The facts stay in checker.files, so a later list does not measure the files again.
void tellUnusableFiles(Checker& checker) {
    for (const UnusableFile& file : checker.unusable) {
        const char* rule = "";
        std::string words;
        std::string count =
            file.entries == 1 ? " (1 entry names it)" : " (" + std::to_string(file.entries) + " entries name it)";
        const std::string unset =
            file.facts->state == TagFileState::Missing ? firstUndefinedReference(file.tagFile.c_str()) : "";
        switch (file.facts->state) {
        case TagFileState::Regular: continue;
        case TagFileState::Missing:
            rule = unset.empty() ? "tag-file-missing" : "tag-file-variable-unset";
            words = unset.empty() ? " does not exist" : " does not exist: its variable ";
            break;
        case TagFileState::NotRegular: rule = "tag-file-not-regular"; words = " is not a regular file"; break;
        case TagFileState::Unreadable: rule = "tag-file-unreadable"; words = " cannot be read"; break;
        }
        Problem found = problemNaming(file.firstWhere, rule, "TAG file ", file.tagFile, words);
        // The count ends the message either way: it follows the words directly, or, when a
        // variable is named, comes after that name and " is not set".
        if (unset.empty()) {
            found.after += count;
        } else {
            found.second = unset;
            found.afterSecond = " is not set" + count;
            found.valueText = unset;
        }
        found.tagFile = file.tagFile;
        found.entries = file.entries;
        report(checker.report, found);
    }
    // Both are emptied together, as the map's values are indexes into the vector and would
    // otherwise point at records that are gone.
    checker.unusable.clear();
    checker.unusableAt.clear();
}

}  // namespace qev::tool

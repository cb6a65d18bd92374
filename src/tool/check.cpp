// check: every rule that a list QEV writes obeys, every form qev refuses or
// cannot read back, and with --files the TAG files the list points into.
// One line per problem, FILE:WHERE: message, then a summary line. WHERE is
// the line of a text list, the record of a binary TAG list (0 for its
// header) and the byte offset of a binary index. Each list is read once,
// in one pass, whatever its size.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "locate/line_table.h"
#include "locate/tag_file.h"
#include "output/index_builder.h"
#include "scan/line_reader.h"
#include "scan/utf8.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

constexpr const char* kRemakeHint = "make the list again from its line-number form with qev ... -P";
constexpr const char* kUtf8ListRule = "utf8-list";
constexpr const char* kUtf8Hint = "convert it with qev ... -U, or first with iconv -f UTF-8 -t CP932";
constexpr const char* kBrokenLineHint =
    "write the line again in characters that Shift-JIS has; iconv -f UTF-8 -t CP932 tells where it stops";
constexpr const char* kChangedHint =
    "the TAG file changed after the list was made: make the list again from its line-number form with qev ... -P";

// One problem: the words before and after a text of the list (shown in
// quotes), the stable name of the rule it breaks, and what applies of the
// TAG file, the value at fault and a hint.
struct Problem {
    std::uint64_t where = 0;
    const char* rule = "";
    std::string before;
    std::optional<std::string> quoted;  // Shift-JIS
    std::string after;
    std::optional<std::string> tagFile;  // Shift-JIS
    std::optional<std::int64_t> number;    // the value at fault, a number
    std::optional<std::string> valueText;  // or a text (Shift-JIS)
    const char* hint = nullptr;
};

Problem problemAt(std::uint64_t where, const char* rule, std::string message) {
    Problem found;
    found.where = where;
    found.rule = rule;
    found.before = std::move(message);
    return found;
}

// A problem whose message names a text of the list: before "TEXT" after.
Problem problemNaming(std::uint64_t where, const char* rule, std::string before, const std::string& text,
                      std::string after) {
    Problem found = problemAt(where, rule, std::move(before));
    found.quoted = text;
    found.after = std::move(after);
    return found;
}

nlohmann::json valueJson(const Problem& found) {
    if (found.number) return *found.number;
    if (found.valueText) return jsonText(*found.valueText);
    return nullptr;
}

struct Report {
    const CheckOptions* options = nullptr;
    const ListFile* list = nullptr;
    std::uint64_t problems = 0;
};

void report(Report& report, const Problem& found) {
    ++report.problems;
    const ListFile& list = *report.list;
    if (report.options->json) {
        std::string message = found.before;
        if (found.quoted) message += "\"" + shownUtf8(*found.quoted) + "\"" + found.after;
        writeJsonLine(nlohmann::json{{"type", "problem"},
                                     {"file", list.path},
                                     {"form", listFormKey(list.form)},
                                     {"where", whereJson(list.form, found.where)},
                                     {"rule", found.rule},
                                     {"message", message},
                                     {"tagFile", found.tagFile ? jsonText(*found.tagFile) : nlohmann::json(nullptr)},
                                     {"value", valueJson(found)},
                                     {"hint", found.hint != nullptr ? nlohmann::json(found.hint) : nullptr}});
        return;
    }
    std::string line = list.path + ":" + std::to_string(found.where) + ": " + found.before;
    if (found.quoted) line += "\"" + shownOut(*found.quoted, Escape::Line) + "\"" + found.after;
    if (found.hint != nullptr) line += std::string("; ") + found.hint;
    writeOut(line + "\n");
}

// ---- TAG files, named and measured as the converter does, once each ----

enum class TagFileState { Regular, Missing, NotRegular, Unreadable };

struct TagFileFacts {
    TagFileState state = TagFileState::Missing;
    LineTable table;
    bool timeRead = false;
    bool hasTime = false;
    std::uint16_t dosTime = 0;
};

struct TagFiles {
    std::map<std::string, TagFileFacts> byName;  // by the name the converter looks up
};

TagFileState stateAfterFailure(const std::string& name) {
    platform::FileIdentity identity;
    if (platform::ops().identifyPath(findTagFile(name).c_str(), &identity) != 0) return TagFileState::Missing;
    return identity.regular ? TagFileState::Unreadable : TagFileState::NotRegular;
}

TagFileFacts& tagFileFacts(TagFiles& files, const char* tagFile, std::string& name) {
    nameTagFile(tagFile, name);
    auto found = files.byName.find(name);
    if (found != files.byName.end()) return found->second;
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
        facts.timeRead = true;
        int fd = openTagFile(name);
        if (fd >= 0) {
            facts.hasTime = platform::ops().dosTime(fd, &facts.dosTime) == 0;
            platform::ops().close(fd);
        }
    }
    *packed = facts.dosTime;
    return facts.hasTime;
}

std::uint32_t lineCountOf(const TagFileFacts& facts) { return facts.table.lineCount - 1; }

std::uint64_t sizeOf(const TagFileFacts& facts) {
    const LineTable& table = facts.table;
    return table.offsets.size() > table.lineCount ? table.offsets[table.lineCount] : UINT64_MAX;
}

// The TAG file of an entry does not exist, is no regular file or cannot be read.
std::optional<Problem> stateProblem(const TagFileFacts& facts, std::uint64_t where, const char* tagFile) {
    const char* rule = "";
    const char* words = "";
    switch (facts.state) {
    case TagFileState::Regular: return std::nullopt;
    case TagFileState::Missing: rule = "tag-file-missing"; words = " does not exist"; break;
    case TagFileState::NotRegular: rule = "tag-file-not-regular"; words = " is not a regular file"; break;
    case TagFileState::Unreadable: rule = "tag-file-unreadable"; words = " cannot be read"; break;
    }
    Problem found = problemNaming(where, rule, "TAG file ", tagFile, words);
    found.tagFile = tagFile;
    return found;
}

// A location the file does not hold: a line past its end, a file pointer
// past its end or inside a line.
std::optional<Problem> locationProblem(const TagFileFacts& facts, std::uint64_t where, const char* tagFile,
                                       bool pointer, std::uint32_t location) {
    std::string words;
    const char* rule = "";
    const char* hint = nullptr;
    if (!pointer) {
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
        auto last = offsets.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(facts.table.lineCount, offsets.size()));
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

struct Checker {
    Report report;
    TagFiles* files = nullptr;
    std::string name;  // scratch for the TAG file naming
};

std::optional<Problem> referenceProblem(Checker& checker, const ListItem& item) {
    const Entry& entry = item.entry;
    if (std::strcmp(entry.tagFile, kListJump) == 0) return std::nullopt;
    if (item.index && takesNoLocation(entry.keyText)) return std::nullopt;
    TagFileFacts& facts = tagFileFacts(*checker.files, entry.tagFile, checker.name);
    if (auto found = stateProblem(facts, item.where, entry.tagFile)) return found;
    if (entry.locationText == nullptr || entry.locationText[0] == '\0') return std::nullopt;
    return locationProblem(facts, item.where, entry.tagFile, entry.locationKind == kFilePointer, entry.location);
}

// ---- binary TAG lists ----

// The header and TagFileTable rules; fills `table` as far as it can be walked.
void checkBatchHeader(Report& rep, unsigned char* header, TagFileTable& table) {
    const std::int16_t fileCount = batchFileCount(header);
    const std::int16_t recordCount = batchRecordCount(header);
    if (fileCount < 0 || fileCount >= static_cast<std::int16_t>(kMaxTagFileSlots)) {
        Problem found = problemAt(0, "file-count", "fileCount " + std::to_string(fileCount) + " is outside 0 to 99");
        found.number = static_cast<std::int64_t>(fileCount);
        report(rep, found);
    }
    if (recordCount < 1) {
        Problem found = problemAt(0, "record-count", "recordCount " + std::to_string(recordCount) + " is below 1");
        found.number = static_cast<std::int64_t>(recordCount);
        report(rep, found);
    }
    TableWalk walk = walkTagFileTable(header, table);
    if (walk == TableWalk::PastHeader)
        report(rep, problemAt(0, "table-past-header",
                              "TagFileTable entry " + std::to_string(table.count + 1) + " runs past the header"));
    std::vector<EntryProblem> problems;
    checkTagFileTable(table, problems);
    for (const EntryProblem& entryProblem : problems) {
        const char* name = tagFileEntryName(table, entryProblem.number);
        const std::string which = "TagFileTable entry " + std::to_string(entryProblem.number);
        Problem found;
        switch (entryProblem.fault) {
        case EntryFault::BeginsTooLate:
            found = problemAt(0, "table-entry-late",
                              which + " begins at " + std::to_string(table.nameAt[entryProblem.number - 1]) +
                                  ", beyond 1800");
            found.number = static_cast<std::int64_t>(table.nameAt[entryProblem.number - 1]);
            break;
        case EntryFault::NameLength:
            found = problemAt(0, "table-name-length",
                              which + " has a name of " + std::to_string(std::strlen(name)) + " bytes, not 1 to 80");
            found.tagFile = name;
            found.number = static_cast<std::int64_t>(std::strlen(name));
            break;
        case EntryFault::NamesListJump:
            found = problemAt(0, "table-list-jump", which + " names LIST_JUMP");
            break;
        case EntryFault::NotUpperCase:
            found = problemNaming(0, "table-name-case", which + " name ", name, " is not upper case");
            found.tagFile = name;
            break;
        case EntryFault::RepeatsName:
            found = problemNaming(0, "table-name-repeated", which + " name ", name,
                                  " repeats entry " + std::to_string(entryProblem.other));
            found.tagFile = name;
            found.number = static_cast<std::int64_t>(entryProblem.other);
            break;
        }
        report(rep, found);
    }
}

// Each TagFileTable entry points at the first record that names it, and the
// entries are first named in their order.
void checkFirstRecords(Report& rep, const TagFileTable& table, const std::vector<std::uint32_t>& firstRecord) {
    for (std::uint16_t k = 1; k <= table.count; ++k) {
        const std::string which = "TagFileTable entry " + std::to_string(k);
        std::uint32_t stored = tagFileEntryFirstRecord(table, k);
        if (firstRecord[k] == 0) {
            report(rep, problemAt(0, "table-entry-unused", which + " is named by no record"));
        } else if (stored != tagRecordOffset(firstRecord[k])) {
            Problem found = problemAt(0, "table-first-record",
                                      which + " has firstRecordOffset " + std::to_string(stored) +
                                          ", its first record is at " + std::to_string(tagRecordOffset(firstRecord[k])));
            found.number = static_cast<std::int64_t>(stored);
            report(rep, found);
        }
        if (k > 1 && firstRecord[k] != 0 && firstRecord[k - 1] != 0 && firstRecord[k] < firstRecord[k - 1])
            report(rep, problemAt(0, "table-order", which + " is first named before entry " + std::to_string(k - 1)));
    }
}

// The TAG file of record `k`, entry `number` of the table: it exists, its
// time is the entry's (checked at the entry's first record), and it holds
// the record's location.
void checkRecordFile(Checker& checker, const TagFileTable& table, std::uint32_t k, std::uint16_t number, bool first,
                     std::uint32_t location) {
    const char* name = tagFileEntryName(table, number);
    TagFileFacts& facts = tagFileFacts(*checker.files, name, checker.name);
    if (auto found = stateProblem(facts, k, name)) {
        if (first) report(checker.report, *found);
        return;
    }
    std::uint16_t packed = 0;
    if (first && tagFileTime(facts, checker.name, &packed) && packed != tagFileEntryTime(table, number)) {
        Problem found = problemNaming(k, "tag-file-changed", "TAG file ", name, " has changed since the list was made");
        found.tagFile = name;
        found.number = static_cast<std::int64_t>(tagFileEntryTime(table, number));
        found.hint = kRemakeHint;
        report(checker.report, found);
    }
    if (auto found = locationProblem(facts, k, name, true, location)) report(checker.report, *found);
}

void checkBatchList(Checker& checker, InputFile& file) {
    Report& rep = checker.report;
    unsigned char header[kBatchHeaderSize] = {};
    long got = readInput(file, header, sizeof header);
    if (got < 0) return;
    if (got != static_cast<long>(sizeof header)) {
        Problem found = problemAt(0, "header-short",
                                  "the file is " + std::to_string(got) + " bytes long, shorter than its header");
        found.number = static_cast<std::int64_t>(got);
        report(rep, found);
        return;
    }
    auto table = std::make_unique<TagFileTable>();
    checkBatchHeader(rep, header, *table);
    const std::int16_t recordCount = batchRecordCount(header);
    std::vector<std::uint32_t> firstRecord(kMaxTagFileSlots + 1, 0);
    std::uint64_t size = kBatchHeaderSize;
    unsigned char bytes[kTagRecordSize];
    for (std::uint32_t k = 1;; ++k) {
        long n = readInput(file, bytes, sizeof bytes);
        if (n <= 0) break;
        size += static_cast<std::uint64_t>(n);
        if (n != static_cast<long>(sizeof bytes) || static_cast<std::int32_t>(k) > recordCount) continue;
        TagRecord record;
        decodeTagRecord(bytes, record);
        if (record.fileNumber < 0 || record.fileNumber > table->count) {
            Problem found = problemAt(k, "record-file-number",
                                      "fileNumber " + std::to_string(record.fileNumber) + " names no TagFileTable entry");
            found.number = static_cast<std::int64_t>(record.fileNumber);
            report(rep, found);
            continue;
        }
        auto number = static_cast<std::uint16_t>(record.fileNumber);
        if (number == 0) continue;
        bool first = firstRecord[number] == 0;
        if (first) firstRecord[number] = k;
        if (checker.files != nullptr) checkRecordFile(checker, *table, k, number, first, record.location);
    }
    checkFirstRecords(rep, *table, firstRecord);
    std::uint64_t expected = kBatchHeaderSize + static_cast<std::uint64_t>(kTagRecordSize) *
                                                     static_cast<std::uint64_t>(recordCount < 0 ? 0 : recordCount);
    if (size != expected) {
        Problem found = problemAt(0, "file-length",
                                  "the file is " + std::to_string(size) + " bytes long, not 2000 + 89 x recordCount = " +
                                      std::to_string(expected));
        found.number = static_cast<std::int64_t>(size);
        report(rep, found);
    }
}

// ---- binary indexes, in one pass ----

// What the pass over the data region shares.
struct IndexPass {
    Checker* checker = nullptr;
    std::vector<Problem> problems;  // of the data region, reported after the table's
    std::vector<char> buffer = std::vector<char>(kLineBufferSize);
    std::vector<char> text = std::vector<char>(kIndexTextSize);
    std::uint32_t perBucket[kHashBuckets] = {};
    // The slots that may begin a group (rising, past the table), in order,
    // and which of them were found after a NUL byte.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> candidates;
    std::vector<bool> begun;
    std::size_t next = 0;  // the next candidate not yet passed
    int hash = -1;         // the hash of the group being read, -1 outside any
    std::uint64_t strayAt = 0;
    std::uint64_t strayCount = 0;  // NUL bytes in a row that begin no group, not yet told
};

void flushStray(IndexPass& pass) {
    if (pass.strayCount == 0) return;
    if (pass.strayCount == 1) {
        pass.problems.push_back(problemAt(pass.strayAt, "stray-nul", "a NUL byte that begins no group of the table"));
    } else {
        Problem found = problemAt(pass.strayAt, "stray-nul",
                                  std::to_string(pass.strayCount) + " NUL bytes in a row that begin no group of the table");
        found.number = static_cast<std::int64_t>(pass.strayCount);
        pass.problems.push_back(found);
    }
    pass.strayCount = 0;
}

// Passes the candidates whose byte before lies in [from, to): they begin a
// group when that byte is a NUL.
void passCandidates(IndexPass& pass, std::uint64_t from, std::uint64_t to, bool nul) {
    while (pass.next < pass.candidates.size() && pass.candidates[pass.next].first - 1ull < to) {
        if (pass.candidates[pass.next].first - 1ull >= from && nul) pass.begun[pass.next] = true;
        ++pass.next;
    }
}

void checkIndexLine(IndexPass& pass, const char* line, std::size_t length, std::uint64_t lineAt) {
    auto add = [&](Problem found) { pass.problems.push_back(std::move(found)); };
    if (lineAt == kIndexTableSize) add(problemAt(lineAt, "data-start", "the data region does not begin with a NUL byte"));
    if (length < 2 || line[length - 1] != '\n' || line[length - 2] != '\r')
        add(problemAt(lineAt, "line-end", "a line that does not end in CR LF"));
    if (length >= kLineBufferSize) {
        add(problemAt(lineAt, "line-length", "a line longer than 1999 bytes"));
        return;
    }
    char* buffer = pass.buffer.data();
    std::memcpy(buffer, line, length);
    buffer[length] = '\0';
    Entry entry;
    ExitCode refusal = kSuccess;
    if (parseIndexText(buffer, pass.text.data(), entry, &refusal) != LineResult::Entry) {
        add(problemAt(lineAt, "not-index-line", "a line that is no index line"));
        return;
    }
    std::string key = indexKeyOf(entry.keyText);
    const std::string lineKey = buffer;
    if (key.empty() || key != lineKey) {
        Problem found = problemNaming(lineAt, "key-form", "the key ", lineKey, " is not as the index builder writes it");
        found.valueText = lineKey;
        add(found);
        return;
    }
    std::uint16_t keyHash = indexKeyHash(key.c_str());
    if (pass.hash < 0) {
        add(problemAt(lineAt, "outside-group", "a line outside any group of the table"));
    } else if (keyHash != pass.hash) {
        Problem found = problemNaming(lineAt, "key-hash", "the key ", lineKey,
                                      " has hash " + std::to_string(keyHash) + ", not its group's " +
                                          std::to_string(pass.hash));
        found.valueText = lineKey;
        add(found);
    }
    std::uint32_t& count = pass.perBucket[keyHash / kHashesPerBucket];
    if (++count == kBucketCapacity + 1) {
        const int low = keyHash / kHashesPerBucket * kHashesPerBucket;
        const int high = std::min<int>(low + kHashesPerBucket - 1, kIndexHashes - 1);
        Problem found = problemAt(lineAt, "bucket-full",
                                  "more than " + std::to_string(kBucketCapacity) + " lines with hashes " +
                                      std::to_string(low) + " to " + std::to_string(high));
        found.number = static_cast<std::int64_t>(count);
        add(found);
    }
    if (pass.checker->files != nullptr) {
        ListItem item;
        item.entry = entry;
        item.where = lineAt;
        item.index = true;
        finishEntry(item.entry, true);
        if (auto found = referenceProblem(*pass.checker, item)) add(*found);
    }
}

// Reads the bytes up to and including the next LF, stopping before a NUL
// byte, each byte once. False when a read fails.
bool readPiece(InputFile& file, std::vector<char>& piece) {
    constexpr std::size_t kLook = 4096;
    piece.clear();
    for (;;) {
        const unsigned char* from = nullptr;
        const long held = peekInput(file, kLook, &from);
        if (held < 0) return false;
        if (held == 0) return true;
        const auto avail = static_cast<std::size_t>(held);
        std::size_t take = 0;
        while (take < avail && from[take] != '\n' && from[take] != 0) ++take;
        const bool lf = take < avail && from[take] == '\n';
        const bool nul = take < avail && from[take] == 0;
        if (lf) ++take;
        const std::size_t had = piece.size();
        piece.resize(had + take);
        if (readInput(file, piece.data() + had, take) != static_cast<long>(take)) return false;
        if (lf || nul) return true;
    }
}

// The data region from just past the table: groups separated as the table
// says, every line's key of its group's hash, no hash range over the
// builder's limit. Each byte is read once. Returns the file's size.
std::uint64_t checkIndexLines(IndexPass& pass, InputFile& file) {
    std::vector<char> piece;
    std::uint64_t at = kIndexTableSize;
    bool lastWasNul = false;
    for (;;) {
        // A run of NUL bytes, one at a time: each may begin a group.
        const unsigned char* next = nullptr;
        if (peekInput(file, 1, &next) <= 0) break;
        if (*next == 0) {
            unsigned char nul = 0;
            readInput(file, &nul, 1);
            passCandidates(pass, at, at + 1, true);
            ++at;
            lastWasNul = true;
            // The NUL before a group's first line; the candidates are passed
            // in order, so the one it begins is the last passed.
            if (pass.next > 0 && pass.candidates[pass.next - 1].first == at && pass.begun[pass.next - 1]) {
                flushStray(pass);
                pass.hash = pass.candidates[pass.next - 1].second;
                continue;
            }
            // A NUL that begins no group, unless it is the one that ends the file.
            if (pass.strayCount++ == 0) pass.strayAt = at - 1;
            pass.hash = -1;
            continue;
        }
        flushStray(pass);
        lastWasNul = false;
        // A line: up to its LF, or up to the next NUL byte.
        if (!readPiece(file, piece)) break;
        const std::size_t length = piece.size();
        passCandidates(pass, at, at + length, false);
        checkIndexLine(pass, piece.data(), length, at);
        at += length;
    }
    if (pass.strayCount > 0) {
        // The last NUL of the run ends the file; those before begin nothing.
        --pass.strayCount;
        flushStray(pass);
    }
    if (!lastWasNul && at > kIndexTableSize)
        pass.problems.push_back(problemAt(at - 1, "no-final-nul", "the file does not end with a NUL byte"));
    return at;
}

// The groups the table gives, in file order: rising slots inside a file of
// `size` bytes (checkIndexHashTable's rule).
std::vector<std::pair<std::uint32_t, std::uint16_t>> tableGroups(const IndexHashTable& table, std::uint64_t size) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> groups;
    std::uint32_t previous = 0;
    for (std::size_t slot = 1; slot < kLengthSlot; ++slot) {
        const std::uint32_t value = table.slots[slot];
        if (value == 0 || value <= previous || value < kFirstGroupStart || value >= size) continue;
        groups.emplace_back(value, static_cast<std::uint16_t>(slot - 1));
        previous = value;
    }
    return groups;
}

void checkBinaryIndex(Checker& checker, ListFile& list) {
    Report& rep = checker.report;
    InputFile& file = list.input();
    unsigned char bytes[kIndexTableSize];
    const long got = readInput(file, bytes, sizeof bytes);
    if (got < 0) return;
    if (got < static_cast<long>(sizeof bytes)) {
        Problem found =
            problemAt(0, "table-short", "the file is " + std::to_string(got) + " bytes long, shorter than its table");
        found.number = static_cast<std::int64_t>(got);
        report(rep, found);
        return;
    }
    auto table = std::make_unique<IndexHashTable>();
    decodeIndexHashTable(bytes, *table);
    // A file's size is known before the pass; a stream's only after it, so
    // until then its groups are taken as if the file had no end.
    std::uint64_t size = UINT64_MAX;
    if (!list.stream) {
        long long end = platform::ops().seek(file.fd, 0, platform::SeekFrom::End);
        // Back to where the buffered bytes end, so reading goes on there.
        const auto resume = static_cast<long long>(file.bufferAt) + static_cast<long long>(file.end);
        if (end < 0 || platform::ops().seek(file.fd, resume, platform::SeekFrom::Start) != resume) {
            file.failed = true;
            return;
        }
        size = static_cast<std::uint64_t>(end);
    }
    IndexPass pass;
    pass.checker = &checker;
    pass.candidates = tableGroups(*table, size);
    pass.begun.assign(pass.candidates.size(), false);
    size = checkIndexLines(pass, file);
    if (file.failed) return;

    std::vector<SlotProblem> problems;
    std::vector<std::uint16_t> hashes;
    checkIndexHashTable(*table, size, problems, hashes);
    for (const SlotProblem& slotProblem : problems) {
        const std::uint32_t value = table->slots[slotProblem.slot];
        const std::string holds = "slot " + std::to_string(slotProblem.slot) +
                                  (slotProblem.slot > 0 && slotProblem.slot < kLengthSlot
                                       ? " (hash " + std::to_string(slotProblem.slot - 1) + ")"
                                       : std::string()) +
                                  " holds " + std::to_string(value);
        Problem found;
        switch (slotProblem.fault) {
        case SlotFault::SlotZeroNotZero: found = problemAt(0, "slot-zero", holds + ", not 0"); break;
        case SlotFault::LengthNotFileSize:
            found = problemAt(slotProblem.slot * 4, "slot-length", holds + ", not the file's length " + std::to_string(size));
            break;
        case SlotFault::NotRising:
            found = problemAt(slotProblem.slot * 4, "slot-falling", holds + ", below an earlier slot");
            break;
        case SlotFault::OutsideData:
            found = problemAt(slotProblem.slot * 4, "slot-outside-data", holds + ", outside the data region");
            break;
        }
        found.number = static_cast<std::int64_t>(value);
        report(rep, found);
    }
    // Each group begins after a NUL byte.
    for (const auto& [start, hash] : tableGroups(*table, size)) {
        auto candidate = std::find(pass.candidates.begin(), pass.candidates.end(), std::make_pair(start, hash));
        if (candidate != pass.candidates.end() && pass.begun[static_cast<std::size_t>(candidate - pass.candidates.begin())])
            continue;
        Problem found = problemAt((std::uint64_t{hash} + 1) * 4, "slot-not-after-nul",
                                  "slot " + std::to_string(hash + 1) + " (hash " + std::to_string(hash) + ") holds " +
                                      std::to_string(start) + ", which follows no NUL byte");
        found.number = static_cast<std::int64_t>(start);
        report(rep, found);
    }
    for (const Problem& found : pass.problems) report(rep, found);
}

// ---- text lists ----

// A list read as Shift-JIS whose detection bytes look like UTF-8, as qev
// warns of it: at its byte order mark, or at the line of its first byte
// that is no ASCII.
std::optional<Problem> utf8Problem(const ListFile& list) {
    const unsigned char* head = list.reader->head;
    if (list.reader->lines.utf8 || head == nullptr || !looksLikeUtf8(head, list.headSize)) return std::nullopt;
    Problem found;
    if (startsWithUtf8Bom(head, list.headSize)) {
        found = problemAt(1, kUtf8ListRule,
                          "the list begins with a UTF-8 byte order mark, which qev reads as part of its first line");
    } else {
        const unsigned char* end = head + list.headSize;
        const unsigned char* notAscii = std::find_if(head, end, [](unsigned char c) { return c >= 0x80; });
        found = problemAt(1 + static_cast<std::uint64_t>(std::count(head, notAscii, '\n')), kUtf8ListRule,
                          "the list looks like UTF-8, which qev reads as Shift-JIS");
    }
    found.hint = kUtf8Hint;
    return found;
}

void checkTextList(Checker& checker, ListFile& list, std::string* reason, bool* walked) {
    Report& rep = checker.report;
    if (list.headSize == 0) {
        Problem found = problemAt(0, "empty-list", "the list is empty, which qev refuses");
        report(rep, found);
        *walked = true;
        return;
    }
    if (auto found = utf8Problem(list)) report(rep, *found);
    if (list.nulLine != 0)
        report(rep, problemAt(list.nulLine, "nul-byte",
                              "a NUL byte in a text list, or a batch search list without its magic"));
    ListVisitor visitor;
    visitor.fault = [&](std::uint64_t where, LineFault fault, ExitCode code) {
        switch (fault) {
        case LineFault::Refused:
            if (code == kBrokenLine) {
                // The line buffer holds its text as far as it converts.
                Problem found = problemNaming(where, "utf8-broken-line",
                                              "a line that is not UTF-8 or holds a character that Shift-JIS lacks, "
                                              "which qev -U passes over: it converts as far as ",
                                              list.reader->lineBuffer, "");
                found.hint = kBrokenLineHint;
                report(rep, found);
            } else if (code == kInvalidCommand) {
                report(rep, problemAt(where, "no-equals", "no \"=\" after the key, or nothing after it"));
            } else {
                report(rep, problemAt(where, "location-syntax", "a location that does not parse"));
            }
            break;
        case LineFault::LongLine:
            report(rep, problemAt(where, "line-length", "a line longer than 1999 bytes, which qev reads as several"));
            break;
        case LineFault::NoLineEnd:
            report(rep, problemAt(where, "no-line-end", "the last line has no line end: the list was cut short"));
            break;
        case LineFault::CtrlZ:
            report(rep, problemAt(where, "ctrl-z", "a Ctrl-Z begins this line: qev reads nothing after it"));
            break;
        }
    };
    if (checker.files != nullptr)
        visitor.entry = [&](const ListItem& item) {
            if (auto found = referenceProblem(checker, item)) report(rep, *found);
        };
    *walked = walkListEntries(list, visitor, reason);
}

// Returns false when the file could not be read.
bool checkFile(Checker& checker, const std::string& path) {
    std::string reason;
    ListFile list;
    if (!openList(list, path, &reason)) {
        reportTrouble(path, reason);
        return false;
    }
    list.reader->lines.utf8 = checker.report.options->utf8;
    if (!startList(list, checker.report.options->kind, &reason)) {
        closeList(list);
        reportTrouble(path, reason);
        return false;
    }
    checker.report.list = &list;
    bool ok = true;
    switch (list.form) {
    case ListForm::TextTagList:
    case ListForm::TextIndex: checkTextList(checker, list, &reason, &ok); break;
    case ListForm::BinaryTagList: checkBatchList(checker, list.input()); break;
    case ListForm::BinaryIndex: checkBinaryIndex(checker, list); break;
    }
    if (ok && list.input().failed) {
        ok = false;
        reason = "cannot be read";
    }
    closeList(list);
    checker.report.list = nullptr;
    if (!ok) reportTrouble(path, reason);
    return ok;
}

}  // namespace

void reportTrouble(const std::string& path, const std::string& reason) {
    writeErr("qevtool: " + path + ": " + reason + "\n");
}

int runCheck(const CheckOptions& options) {
    // The TAG files are measured without the converter's measuring text.
    setQuiet(true);
    TagFiles files;
    std::uint64_t problems = 0;
    std::size_t unreadable = 0;
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        writeErr("qevtool: check: standard input can be read only once\n");
        return kStatusTrouble;
    }
    for (const std::string& path : options.files) {
        Checker checker;
        checker.report.options = &options;
        checker.files = options.references ? &files : nullptr;
        if (!checkFile(checker, path)) ++unreadable;
        problems += checker.report.problems;
    }
    if (options.json) {
        writeJsonLine(nlohmann::json{{"type", "summary"},
                                     {"files", options.files.size()},
                                     {"problems", problems},
                                     {"unreadable", unreadable}});
    } else {
        std::string line = std::to_string(options.files.size()) + (options.files.size() == 1 ? " file" : " files") +
                           " checked, " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
        if (unreadable > 0) line += ", " + std::to_string(unreadable) + " could not be read";
        writeOut(line + "\n");
    }
    if (unreadable > 0) return kStatusTrouble;
    return problems > 0 ? kStatusProblems : kStatusClean;
}

}  // namespace qev::tool

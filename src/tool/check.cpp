// check: every rule that a list QEV writes obeys, and with --files the TAG
// files the list points into. One line per problem, FILE:WHERE: message,
// then a summary line. WHERE is the line of a text list, the record of a
// binary TAG list (0 for its header) and the byte offset of a binary index.
#include <cstring>
#include <memory>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "output/index_builder.h"
#include "run/run_state.h"
#include "scan/line_reader.h"
#include "system/file_stream.h"
#include "tool/commands.h"
#include "tool/tag_file_facts.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

struct Report {
    const CheckOptions* options = nullptr;
    std::string path;
    const char* whereName = "line";
    std::uint64_t problems = 0;
};

// `message` may hold Shift-JIS names from the list.
void problem(Report& report, std::uint64_t where, const std::string& message) {
    ++report.problems;
    if (report.options->json) {
        nlohmann::json object{{"file", report.path}, {report.whereName, where}, {"message", jsonText(message)}};
        writeJsonLine(object);
    } else {
        writeOut(report.path + ":" + std::to_string(where) + ": " + shownOut(message) + "\n");
    }
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// The header and TagFileTable rules; fills `table` as far as it can be walked.
void checkBatchHeader(Report& report, unsigned char* header, TagFileTable& table) {
    const std::int16_t fileCount = batchFileCount(header);
    const std::int16_t recordCount = batchRecordCount(header);
    if (fileCount < 0 || fileCount >= static_cast<std::int16_t>(kMaxTagFileSlots))
        problem(report, 0, "fileCount " + std::to_string(fileCount) + " is outside 0 to 99");
    if (recordCount < 1) problem(report, 0, "recordCount " + std::to_string(recordCount) + " is below 1");
    TableWalk walk = walkTagFileTable(header, table);
    if (walk == TableWalk::PastHeader)
        problem(report, 0, "TagFileTable entry " + std::to_string(table.count + 1) + " runs past the header");
    std::vector<EntryProblem> problems;
    checkTagFileTable(table, problems);
    for (const EntryProblem& found : problems) {
        const char* name = tagFileEntryName(table, found.number);
        std::string message = "TagFileTable entry " + std::to_string(found.number);
        switch (found.fault) {
        case EntryFault::BeginsTooLate:
            message += " begins at " + std::to_string(table.nameAt[found.number - 1]) + ", beyond 1800";
            break;
        case EntryFault::NameLength:
            message += " has a name of " + std::to_string(std::strlen(name)) + " bytes, not 1 to 80";
            break;
        case EntryFault::NamesListJump: message += " names LIST_JUMP"; break;
        case EntryFault::NotUpperCase: message += " name " + quoted(name) + " is not upper case"; break;
        case EntryFault::RepeatsName:
            message += " name " + quoted(name) + " repeats entry " + std::to_string(found.other);
            break;
        }
        problem(report, 0, message);
    }
}

// What is wrong with a TAG file that is no readable regular file, or "".
std::string stateProblem(const TagFileFacts& facts) {
    switch (facts.state) {
    case TagFileState::Regular: return "";
    case TagFileState::Missing: return " does not exist";
    case TagFileState::NotRegular: return " is not a regular file";
    case TagFileState::Unreadable: return " cannot be read";
    }
    return "";
}

void checkFileTime(Report& report, TagFileFactsCache& cache, std::uint64_t where, const char* name,
                   std::uint16_t fileTime) {
    const TagFileFacts& facts = tagFileFacts(cache, name);
    if (facts.state == TagFileState::Regular && facts.dosTime != fileTime)
        problem(report, where, "TAG file " + quoted(name) + " has changed since the list was made");
}

// The TAG file of record `k`, entry `number` of the table: it exists, its
// time is the entry's (checked at the entry's first record), and it holds
// the record's location.
void checkRecordFile(Report& report, TagFileFactsCache& cache, const TagFileTable& table, std::uint32_t k,
                     std::uint16_t number, bool first, std::uint32_t location) {
    const char* name = tagFileEntryName(table, number);
    const TagFileFacts& facts = tagFileFacts(cache, name);
    if (facts.state != TagFileState::Regular) {
        if (first) problem(report, k, "TAG file " + quoted(name) + stateProblem(facts));
        return;
    }
    if (first) checkFileTime(report, cache, k, name, tagFileEntryTime(table, number));
    std::string wrong = locationProblem(facts, true, location);
    if (!wrong.empty()) problem(report, k, "TAG file " + quoted(name) + ": " + wrong);
}

// Each TagFileTable entry points at the first record that names it, and the
// entries are first named in their order.
void checkFirstRecords(Report& report, const TagFileTable& table, const std::vector<std::uint32_t>& firstRecord) {
    for (std::uint16_t k = 1; k <= table.count; ++k) {
        const std::string which = "TagFileTable entry " + std::to_string(k);
        std::uint32_t stored = tagFileEntryFirstRecord(table, k);
        if (firstRecord[k] == 0) {
            problem(report, 0, which + " is named by no record");
        } else if (stored != tagRecordOffset(firstRecord[k])) {
            problem(report, 0, which + " has firstRecordOffset " + std::to_string(stored) + ", its first record is at " +
                                   std::to_string(tagRecordOffset(firstRecord[k])));
        }
        if (k > 1 && firstRecord[k] != 0 && firstRecord[k - 1] != 0 && firstRecord[k] < firstRecord[k - 1])
            problem(report, 0, which + " is first named before entry " + std::to_string(k - 1));
    }
}

void checkBatchList(Report& report, InputFile& file, TagFileFactsCache& cache) {
    report.whereName = "record";
    unsigned char header[kBatchHeaderSize] = {};
    long got = readInput(file, header, sizeof header);
    if (got != static_cast<long>(sizeof header)) {
        problem(report, 0, "the file is " + std::to_string(got < 0 ? 0 : got) + " bytes long, shorter than its header");
        return;
    }
    auto table = std::make_unique<TagFileTable>();
    checkBatchHeader(report, header, *table);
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
            problem(report, k, "fileNumber " + std::to_string(record.fileNumber) + " names no TagFileTable entry");
            continue;
        }
        auto number = static_cast<std::uint16_t>(record.fileNumber);
        if (number == 0) continue;
        bool first = firstRecord[number] == 0;
        if (first) firstRecord[number] = k;
        if (report.options->references) checkRecordFile(report, cache, *table, k, number, first, record.location);
    }
    checkFirstRecords(report, *table, firstRecord);
    std::uint64_t expected = kBatchHeaderSize + static_cast<std::uint64_t>(kTagRecordSize) *
                                                     static_cast<std::uint64_t>(recordCount < 0 ? 0 : recordCount);
    if (size != expected)
        problem(report, 0, "the file is " + std::to_string(size) + " bytes long, not 2000 + 89 x recordCount = " +
                               std::to_string(expected));
}

// The IndexHashTable rules; returns the groups (start, hash) in file order.
std::vector<std::pair<std::uint32_t, std::uint16_t>> checkIndexTable(Report& report, const IndexHashTable& table,
                                                                     std::uint64_t size, InputFile& file) {
    std::vector<SlotProblem> problems;
    std::vector<std::uint16_t> hashes;
    checkIndexHashTable(table, size, problems, hashes);
    for (const SlotProblem& found : problems) {
        const std::uint32_t value = table.slots[found.slot];
        const std::string holds = "slot " + std::to_string(found.slot) +
                                  (found.slot > 0 && found.slot < kLengthSlot
                                       ? " (hash " + std::to_string(found.slot - 1) + ")"
                                       : std::string()) +
                                  " holds " + std::to_string(value);
        switch (found.fault) {
        case SlotFault::SlotZeroNotZero: problem(report, 0, holds + ", not 0"); break;
        case SlotFault::LengthNotFileSize:
            problem(report, found.slot * 4, holds + ", not the file's length " + std::to_string(size));
            break;
        case SlotFault::NotRising: problem(report, found.slot * 4, holds + ", below an earlier slot"); break;
        case SlotFault::OutsideData: problem(report, found.slot * 4, holds + ", outside the data region"); break;
        }
    }
    // Each group begins after a NUL byte; one that does not is left out.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> groups;
    for (std::uint16_t hash : hashes) {
        const std::uint32_t value = table.slots[hash + 1u];
        unsigned char before = 1;
        if (readInputAt(file, value - 1, &before, 1) && before == 0) {
            groups.emplace_back(value, hash);
        } else {
            problem(report, (std::uint64_t{hash} + 1) * 4,
                    "slot " + std::to_string(hash + 1) + " (hash " + std::to_string(hash) + ") holds " +
                        std::to_string(value) + ", which follows no NUL byte");
        }
    }
    return groups;
}

// What the lines of the data region share: a copy of the line being read,
// the text its parser fills, and the count of lines in each bucket.
struct IndexLineScratch {
    std::vector<char> buffer = std::vector<char>(kLineBufferSize);
    std::vector<char> text = std::vector<char>(kIndexTextSize);
    std::uint32_t perBucket[kHashBuckets] = {};
};

// The `length` bytes of `line`, a line at `lineAt` in the group of `hash`
// (-1 outside any): its end, its form, its key and the key's hash, and its
// bucket's count.
void checkIndexLine(Report& report, IndexLineScratch& scratch, const std::vector<char>& line, std::size_t length,
                    std::uint64_t lineAt, int hash) {
    if (lineAt == kIndexTableSize)
        problem(report, lineAt, "the data region does not begin with a NUL byte");
    if (length < 2 || line[length - 1] != '\n' || line[length - 2] != '\r')
        problem(report, lineAt, "a line that does not end in CR LF");
    if (length >= kLineBufferSize) {
        problem(report, lineAt, "a line longer than 1999 bytes");
        return;
    }
    std::vector<char>& buffer = scratch.buffer;
    std::memcpy(buffer.data(), line.data(), length);
    buffer[length] = '\0';
    Entry entry;
    ExitCode refusal = kSuccess;
    if (parseIndexText(buffer.data(), scratch.text.data(), entry, &refusal) != LineResult::Entry) {
        problem(report, lineAt, "a line that is no index line");
        return;
    }
    std::string key = indexKeyOf(entry.keyText);
    const char* lineKey = buffer.data();
    if (key.empty() || key != lineKey) {
        problem(report, lineAt, "the key " + quoted(lineKey) + " is not as the index builder writes it");
        return;
    }
    std::uint16_t keyHash = indexKeyHash(key.c_str());
    if (hash < 0) {
        problem(report, lineAt, "a line outside any group of the table");
    } else if (keyHash != hash) {
        problem(report, lineAt, "the key " + quoted(lineKey) + " has hash " + std::to_string(keyHash) +
                                    ", not its group's " + std::to_string(hash));
    }
    std::uint32_t& count = scratch.perBucket[keyHash / kHashesPerBucket];
    if (++count == kBucketCapacity + 1)
        problem(report, lineAt, "more than " + std::to_string(kBucketCapacity) + " lines with hashes " +
                                    std::to_string(keyHash / kHashesPerBucket * kHashesPerBucket) + " to " +
                                    std::to_string(std::min<int>(keyHash / kHashesPerBucket * kHashesPerBucket +
                                                                     kHashesPerBucket - 1,
                                                                 kIndexHashes - 1)));
}

// The data region: groups separated as the table says, every line's key of
// its group's hash, no hash range over the builder's limit.
void checkIndexLines(Report& report, InputFile& file, std::uint64_t size,
                     const std::vector<std::pair<std::uint32_t, std::uint16_t>>& groups) {
    std::size_t next = 0;  // the next group expected
    int hash = -1;         // the hash of the group being read, -1 outside any
    std::vector<char> line;
    IndexLineScratch scratch;
    if (!seekInput(file, kIndexTableSize)) return;
    std::uint64_t at = kIndexTableSize;
    bool sawLast = false;
    while (at < size) {
        line.clear();
        if (readInputThrough(file, '\n', line) == LineRead::Failed || line.empty()) break;
        const void* nul = std::memchr(line.data(), 0, line.size());
        if (nul == line.data()) {
            seekInput(file, at + 1);
            ++at;
            if (next < groups.size() && groups[next].first == at) {
                hash = groups[next++].second;
            } else if (at == size) {
                sawLast = true;
            } else {
                problem(report, at - 1, "a NUL byte that begins no group of the table");
                hash = -1;
            }
            continue;
        }
        std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data())
                                            : line.size();
        seekInput(file, at + length);
        const std::uint64_t lineAt = at;
        at += length;
        checkIndexLine(report, scratch, line, length, lineAt, hash);
    }
    if (next < groups.size())
        problem(report, groups[next].first, "the group of hash " + std::to_string(groups[next].second) +
                                                " is never reached");
    if (!sawLast && size > kIndexTableSize) problem(report, size - 1, "the file does not end with a NUL byte");
}

void checkBinaryIndex(Report& report, InputFile& file) {
    report.whereName = "offset";
    long long end = platform::ops().seek(file.fd, 0, platform::SeekFrom::End);
    if (end < 0 || platform::ops().seek(file.fd, 0, platform::SeekFrom::Start) != 0) {
        file.failed = true;
        return;
    }
    const auto size = static_cast<std::uint64_t>(end);
    unsigned char bytes[kIndexTableSize];
    if (size < kIndexTableSize || readInput(file, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
        problem(report, 0, "the file is " + std::to_string(size) + " bytes long, shorter than its table");
        return;
    }
    auto table = std::make_unique<IndexHashTable>();
    decodeIndexHashTable(bytes, *table);
    auto groups = checkIndexTable(report, *table, size, file);
    checkIndexLines(report, file, size, groups);
}

void checkReference(Report& report, TagFileFactsCache& cache, const ListItem& item) {
    const Entry& entry = item.entry;
    if (std::strcmp(entry.tagFile, kListJump) == 0) return;
    if (item.index && takesNoLocation(entry.keyText)) return;
    const TagFileFacts& facts = tagFileFacts(cache, entry.tagFile);
    const std::string named = "TAG file " + quoted(entry.tagFile);
    if (facts.state != TagFileState::Regular) {
        problem(report, item.where, named + stateProblem(facts));
        return;
    }
    if (entry.locationText[0] == '\0') return;
    std::string wrong = locationProblem(facts, entry.locationKind == kFilePointer, entry.location);
    if (!wrong.empty()) problem(report, item.where, named + ": " + wrong);
}

// Returns false when the file could not be read.
bool checkFile(Report& report, TagFileFactsCache& cache) {
    std::string reason;
    ListForm form;
    std::uint64_t nulLine = 0;
    if (!detectListForm(report.path, report.options->kind, &form, &reason, &nulLine)) {
        reportTrouble(report.path, reason);
        return false;
    }
    if (nulLine != 0)
        problem(report, nulLine, "a NUL byte in a text list, or a batch search list without its magic");
    if (form == ListForm::TextTagList || form == ListForm::TextIndex) {
        ListVisitor visitor;
        visitor.refused = [&](std::uint64_t where, ExitCode code) {
            problem(report, where, code == kInvalidCommand ? "no \"=\" after the key, or nothing after it"
                                                           : "a location that does not parse");
        };
        if (report.options->references)
            visitor.entry = [&](const ListItem& item) { checkReference(report, cache, item); };
        if (!walkListEntries(report.path, form, visitor, &reason)) {
            reportTrouble(report.path, reason);
            return false;
        }
        return true;
    }
    InputFile file;
    if (!openInput(file, report.path.c_str())) {
        reportTrouble(report.path, cannotOpen());
        return false;
    }
    if (form == ListForm::BinaryTagList) {
        checkBatchList(report, file, cache);
    } else {
        checkBinaryIndex(report, file);
        if (report.options->references) {
            ListVisitor visitor;
            visitor.entry = [&](const ListItem& item) { checkReference(report, cache, item); };
            walkListEntries(report.path, form, visitor, &reason);
        }
    }
    bool ok = !file.failed;
    closeInput(file);
    if (!ok) reportTrouble(report.path, "cannot be read");
    return ok;
}

}  // namespace

void reportTrouble(const std::string& path, const std::string& reason) {
    writeErr("qevtool: " + path + ": " + reason + "\n");
}

int runCheck(const CheckOptions& options) {
    TagFileFactsCache cache;
    std::uint64_t problems = 0;
    std::size_t unreadable = 0;
    for (const std::string& path : options.files) {
        Report report;
        report.options = &options;
        report.path = path;
        if (!checkFile(report, cache)) ++unreadable;
        problems += report.problems;
    }
    if (options.json) {
        writeJsonLine(nlohmann::json{{"summary", {{"files", options.files.size()},
                                                  {"problems", problems},
                                                  {"unreadable", unreadable}}}});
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

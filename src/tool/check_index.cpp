// check of a binary index, in one pass: its lines are read through the
// converter's index reader, read tolerantly (each line up to its LF or the
// next NUL byte, whatever its length), and the NUL bytes between them are
// matched against the groups the table gives. Every line's key must be of
// its group's hash, no hash range may hold more lines than the builder
// takes, and the table is checked once the file's length is known.
#include <algorithm>
#include <memory>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/text_line.h"
#include "output/index_builder.h"
#include "system/platform.h"
#include "tool/check.h"

namespace qev::tool {
namespace {

// What the pass over the data region shares.
struct IndexPass {
    Checker* checker = nullptr;
    std::vector<Problem> problems;  // of the data region, reported after the table's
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

// The NUL byte at `at`: it begins the group whose slot points past it, or no group.
void passNul(IndexPass& pass, std::uint64_t at) {
    passCandidates(pass, at, at + 1, true);
    // The candidates are passed in order, so the one it begins is the last passed.
    if (pass.next > 0 && pass.candidates[pass.next - 1].first == at + 1 && pass.begun[pass.next - 1]) {
        flushStray(pass);
        pass.hash = pass.candidates[pass.next - 1].second;
        return;
    }
    // A NUL that begins no group, unless it is the one that ends the file.
    if (pass.strayCount++ == 0) pass.strayAt = at;
    pass.hash = -1;
}

// One line as the reader gave it: `read` is the parse of its first 1999 bytes.
void checkIndexLine(IndexPass& pass, const ListReader& reader, const EntryRead& read, Entry& entry) {
    const std::uint64_t lineAt = reader.lineOffset;
    auto add = [&](Problem found) { pass.problems.push_back(std::move(found)); };
    if (lineAt == kIndexTableSize) add(problemAt(lineAt, "data-start", "the data region does not begin with a NUL byte"));
    if (!reader.endsInCrLf) add(problemAt(lineAt, "line-end", "a line that does not end in CR LF"));
    if (reader.lineBytes >= kLineBufferSize) {
        add(problemAt(lineAt, "line-length", "a line longer than 1999 bytes"));
        return;
    }
    if (read.status != EntryStatus::Entry) {
        add(problemAt(lineAt, "not-index-line", "a line that is no index line"));
        return;
    }
    std::string key = indexKeyOf(entry.keyText);
    // The parse cut the line buffer at the end of the key as written.
    const std::string lineKey = reader.lineBuffer;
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

// The data region from just past the table: groups separated as the table
// says. Returns the file's size.
std::uint64_t checkIndexLines(IndexPass& pass, ListReader& reader) {
    std::uint64_t at = kIndexTableSize;  // where the last line ended
    bool lastWasNul = false;
    for (;;) {
        Entry entry;
        const EntryRead read = nextEntry(reader, entry);
        if (read.status == EntryStatus::Failed) break;
        // The NUL bytes the reader passed over before the line, or the end.
        const bool end = read.status == EntryStatus::End;
        const std::uint64_t lineAt = end ? tellInput(reader.input) : reader.lineOffset;
        for (; at < lineAt; ++at) {
            passNul(pass, at);
            lastWasNul = true;
        }
        if (end) break;
        flushStray(pass);
        lastWasNul = false;
        passCandidates(pass, lineAt, lineAt + reader.lineBytes, false);
        checkIndexLine(pass, reader, read, entry);
        at = lineAt + reader.lineBytes;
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

// The table's own rules, once the file's length is known.
void checkSlots(Report& rep, const IndexHashTable& table, std::uint64_t size) {
    std::vector<SlotProblem> problems;
    std::vector<std::uint16_t> hashes;
    checkIndexHashTable(table, size, problems, hashes);
    for (const SlotProblem& slotProblem : problems) {
        const std::uint32_t value = table.slots[slotProblem.slot];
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
}

}  // namespace

void checkBinaryIndex(Checker& checker, ListFile& list) {
    Report& rep = checker.report;
    ListReader& reader = *list.reader;
    reader.tolerant = true;
    if (readIndexTable(reader) != kSuccess) return;
    if (reader.indexTableSize < kIndexTableSize) {
        Problem found = problemAt(0, "table-short",
                                  "the file is " + std::to_string(reader.indexTableSize) +
                                      " bytes long, shorter than its table");
        found.number = static_cast<std::int64_t>(reader.indexTableSize);
        report(rep, found);
        return;
    }
    auto table = std::make_unique<IndexHashTable>();
    decodeIndexHashTable(reader.indexTable, *table);
    // A file's size is known before the pass; a stream's only after it, so
    // until then its groups are taken as if the file had no end.
    InputFile& file = reader.input;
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
    size = checkIndexLines(pass, reader);
    if (file.failed) return;

    checkSlots(rep, *table, size);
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

}  // namespace qev::tool

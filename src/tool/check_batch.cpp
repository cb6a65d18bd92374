// check of a binary TAG list: the rules of its header and TagFileTable, the
// records the header announces, read through the converter's reader read
// tolerantly (a table read as far as it walks, a record that names no table
// entry told and passed over), and the file's length.
#include <cstring>
#include <vector>

#include "formats/binary_tag_list.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "tool/check.h"

namespace qev::tool {
namespace {

// The header's counts and the walk of its TagFileTable, as the reader found them.
void checkBatchCounts(Report& rep, const ListReader& reader) {
    // The two counts are kept signed, so a stored value with its top bit set is told as a negative
    // number. Neither fault ends the check: the table and the records are still read afterwards.
    const unsigned char* header = reader.inputHeader;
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
    // The walk stopped before counting the entry that did not fit, so that entry is one past the
    // count: after 3 entries walked, entry 4 is named.
    if (reader.tableWalk == TableWalk::PastHeader)
        report(rep, problemAt(0, "table-past-header",
                              "TagFileTable entry " + std::to_string(reader.inputTable.count + 1) +
                                  " runs past the header"));
}

// The rules a writer keeps for each entry of the table.
void checkTableEntries(Report& rep, const TagFileTable& table) {
    std::vector<EntryProblem> problems;
    checkTagFileTable(table, problems);
    for (const EntryProblem& entryProblem : problems) {
        // Entry numbers begin at 1, while nameAt begins at 0, hence the `- 1` wherever nameAt is
        // read below.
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
        case EntryFault::NamesListJump: found = problemAt(0, "table-list-jump", which + " names LIST_JUMP"); break;
        case EntryFault::NotUpperCase:
            // The name is passed apart from the words around it, so that report can escape it for
            // a line or turn it into UTF-8 for JSON.
            found = problemNaming(0, "table-name-case", which + " name ", name, " is not upper case");
            found.tagFile = name;
            break;
        case EntryFault::RepeatsName:
            found = problemNaming(0, "table-name-repeated", which + " name ", name,
                                  " repeats entry " + std::to_string(entryProblem.other));
            found.tagFile = name;
            // The value at fault is the number of the entry that already has the name, not that of
            // the entry reported.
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
        // 0 marks an entry that no record named. There is then no record whose offset could be
        // compared with the stored one, so only the missing use is told.
        if (firstRecord[k] == 0) {
            report(rep, problemAt(0, "table-entry-unused", which + " is named by no record"));
        } else if (stored != tagRecordOffset(firstRecord[k])) {
            Problem found = problemAt(0, "table-first-record",
                                      which + " has firstRecordOffset " + std::to_string(stored) +
                                          ", its first record is at " + std::to_string(tagRecordOffset(firstRecord[k])));
            found.number = static_cast<std::int64_t>(stored);
            report(rep, found);
        }
        // Only neighbours are compared, and a pair with an unused entry is passed over. First
        // records 1, 5, 3 report entry 3 as named before entry 2; 5, none, 3 report nothing here.
        if (k > 1 && firstRecord[k] != 0 && firstRecord[k - 1] != 0 && firstRecord[k] < firstRecord[k - 1])
            report(rep, problemAt(0, "table-order", which + " is first named before entry " + std::to_string(k - 1)));
    }
}

// The bytes left after the records read: counted, to tell the file's length.
std::uint64_t restOfFile(InputFile& file) {
    // Counting starts from the reader's present position, so this belongs after the last record is
    // read. It reads the input to its end, and a failed read also ends the loop: the caller has to
    // look at `failed` before using the size.
    std::uint64_t size = tellInput(file);
    unsigned char bytes[4096];
    long n = 0;
    while ((n = readInput(file, bytes, sizeof bytes)) > 0) size += static_cast<std::uint64_t>(n);
    return size;
}

}  // namespace

void checkBatchList(Checker& checker, ListFile& list) {
    Report& rep = checker.report;
    ListReader& reader = *list.reader;
    // Set before the header is read, so that the header and its table are read tolerantly too.
    reader.tolerant = true;
    const ExitCode header = readTagListHeader(reader);
    // A failed read is not a problem of the list: checkFile sees the same flag and reports the
    // file as unreadable.
    if (reader.input.failed) return;
    // With no read failure, this means that the file ended inside its header. No counts or table
    // can be relied on then, so this one problem is all that is told.
    if (header == kReadError) {
        const std::uint64_t got = tellInput(reader.input);
        Problem found = problemAt(0, "header-short",
                                  "the file is " + std::to_string(got) + " bytes long, shorter than its header");
        found.number = static_cast<std::int64_t>(got);
        report(rep, found);
        return;
    }
    checkBatchCounts(rep, reader);
    const TagFileTable& table = reader.inputTable;
    checkTableEntries(rep, table);

    // Indexed by entry number from 1, with slot 0 left unused; each value is the number of the
    // first record naming that entry, 0 until one does.
    std::vector<std::uint32_t> firstRecord(kMaxTagFileSlots + 1, 0);
    for (;;) {
        Entry entry;
        const EntryRead read = nextEntry(reader, entry);
        // Both ends of the walk leave the loop here; the `failed` test after it tells them apart.
        if (read.status == EntryStatus::End || read.status == EntryStatus::Failed) break;
        const std::uint32_t k = reader.currentLine;
        const std::int16_t fileNumber = reader.inputRecord.fileNumber;
        // The record is told and passed over before its number can serve as an index into
        // firstRecord.
        if (read.status == EntryStatus::Refused) {
            Problem found = problemAt(k, "record-file-number",
                                      "fileNumber " + std::to_string(fileNumber) + " names no TagFileTable entry");
            found.number = static_cast<std::int64_t>(fileNumber);
            report(rep, found);
            continue;
        }
        auto number = static_cast<std::uint16_t>(fileNumber);
        // Entries are numbered from 1, so a record with 0 points into no TAG file and has nothing
        // to note.
        if (number == 0) continue;
        bool first = firstRecord[number] == 0;
        // Records naming entries 2, 1, 2 leave firstRecord[2] = 1 and firstRecord[1] = 2; the
        // third changes nothing, and checkFirstRecords then finds entry 2 named before entry 1.
        if (first) firstRecord[number] = k;
        if (checker.files != nullptr) checkRecordFile(checker, table, k, number, first, entry.location);
    }
    // After a walk cut short by a failed read, entries named only further on would wrongly be told
    // as unused.
    if (reader.input.failed) return;
    checkFirstRecords(rep, table, firstRecord);
    const std::int16_t recordCount = batchRecordCount(reader.inputHeader);
    const std::uint64_t size = restOfFile(reader.input);
    if (reader.input.failed) return;
    // A negative count is taken as 0, since cast to unsigned it would become a huge length. A
    // count of 3 gives 2000 + 89 x 3 = 2267; a count of -1 gives 2000.
    std::uint64_t expected = kBatchHeaderSize + static_cast<std::uint64_t>(kTagRecordSize) *
                                                     static_cast<std::uint64_t>(recordCount < 0 ? 0 : recordCount);
    // Told both for a file cut short and for one with bytes after its last announced record.
    if (size != expected) {
        Problem found = problemAt(0, "file-length",
                                  "the file is " + std::to_string(size) + " bytes long, not 2000 + 89 x recordCount = " +
                                      std::to_string(expected));
        found.number = static_cast<std::int64_t>(size);
        report(rep, found);
    }
}

}  // namespace qev::tool

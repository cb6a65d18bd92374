// What the parts of check share: a problem and how it is reported, and the
// TAG files that --files names, found and measured once for the whole run.
//
// Each part reads its form of list through the converter's own reader, read
// tolerantly (parse/list_reader.h), so that check goes on past a fault and
// reads every list by the rules qev reads it by: check_text.cpp the text
// lists, check_batch.cpp the binary TAG lists, check_index.cpp the binary
// indexes, check_tag_files.cpp what the entries say of their TAG files.
#ifndef QEV_TOOL_CHECK_H
#define QEV_TOOL_CHECK_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/tag_file_table.h"
#include "locate/line_table.h"
#include "tool/commands.h"
#include "tool/list_file.h"

namespace qev::tool {

// One problem: the words before and after a text of the list (shown in
// quotes), then maybe a second text of the list (shown as it is, escaped)
// and the words after it, the stable name of the rule it breaks, and what applies of the
// TAG file, the value at fault, the entries it stands for and a hint.
struct Problem {
    std::uint64_t where = 0;
    const char* rule = "";
    std::string before;
    std::optional<std::string> quoted;  // Shift-JIS
    std::string after;
    std::optional<std::string> second;  // Shift-JIS
    std::string afterSecond;
    std::optional<std::string> tagFile;    // Shift-JIS
    std::optional<std::int64_t> number;    // the value at fault, a number
    std::optional<std::string> valueText;  // or a text (Shift-JIS)
    std::optional<std::uint64_t> entries;  // the entries that name a TAG file that cannot be used
    const char* hint = nullptr;
};

Problem problemAt(std::uint64_t where, const char* rule, std::string message);
// A problem whose message names a text of the list: before "TEXT" after.
Problem problemNaming(std::uint64_t where, const char* rule, std::string before, const std::string& text,
                      std::string after);

struct Report {
    const CheckOptions* options = nullptr;
    const ListFile* list = nullptr;
    std::uint64_t problems = 0;
};

// Writes one problem (a line, or a JSON object) and counts it.
void report(Report& report, const Problem& found);

// ---- TAG files ----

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

// A TAG file that cannot be used, as one list names it: told once, after
// the list, at the first entry that names it.
struct UnusableFile {
    const TagFileFacts* facts = nullptr;
    std::string tagFile;  // as the first entry gives it (Shift-JIS)
    std::uint64_t firstWhere = 0;
    std::uint64_t entries = 0;
};

// The checking of one list.
struct Checker {
    Report report;
    TagFiles* files = nullptr;  // with --files
    std::string name;           // scratch for the TAG file naming
    std::map<std::string, std::size_t> unusableAt;  // by looked-up name, into unusable
    std::vector<UnusableFile> unusable;             // in the order first named
};

// What an entry of a text list or an index line says of its TAG file: a
// location the file does not hold. A file that cannot be used is noted for
// tellUnusableFiles.
std::optional<Problem> referenceProblem(Checker& checker, const ListItem& item);

// The TAG file of record `k`, entry `number` of the table: it can be used,
// its time is the entry's (checked at the entry's first record), and it
// holds the record's location.
void checkRecordFile(Checker& checker, const TagFileTable& table, std::uint32_t k, std::uint16_t number, bool first,
                     std::uint32_t location);

// Reports each TAG file the list names that cannot be used, once, with the
// count of its entries.
void tellUnusableFiles(Checker& checker);

// ---- the forms ----

// False in `*walked`, with the reason, when the list could not be read.
void checkTextList(Checker& checker, ListFile& list, std::string* reason, bool* walked);
void checkBatchList(Checker& checker, ListFile& list);
void checkBinaryIndex(Checker& checker, ListFile& list);

}  // namespace qev::tool

#endif

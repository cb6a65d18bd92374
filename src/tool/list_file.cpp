#include "tool/list_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/binary_index.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "run/run_state.h"
#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "system/file_stream.h"
#include "system/messages.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

void cutAtCr(char* text) {
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
}

bool isIndexCommentLine(const char* line) {
    return std::string(line) == std::string(sjis(*text::kIndexComment[1])) + "\r\n";
}

// The kind of a text list from its first lines (see the header).
TextKind detectTextKind(InputFile& file) {
    char line[kLineBufferSize];
    for (int lineNumber = 1;; ++lineNumber) {
        if (readLine(file, line) != LineRead::Line) return TextKind::Tag;
        if (lineNumber == 2 && isIndexCommentLine(line)) return TextKind::Index;
        char* start = skipSet(line, kBlanks);
        if (inSet(*start, ";\r\n")) continue;
        char* end = findFirstOf(start, " =\t\r");
        const std::string_view nameMarks = "(<:";
        bool nameLike = std::find_first_of(start, end, nameMarks.begin(), nameMarks.end()) != end;
        return *skipSet(end, kBlanks) == '=' && !nameLike ? TextKind::Index : TextKind::Tag;
    }
}

bool openList(InputFile& file, const std::string& path, std::string* reason) {
    if (openInput(file, path.c_str())) return true;
    *reason = cannotOpen();
    return false;
}

bool walkBinaryTagList(InputFile& file, const ListVisitor& visitor, std::string* reason) {
    unsigned char header[kBatchHeaderSize];
    if (readInput(file, header, sizeof header) != static_cast<long>(sizeof header)) {
        *reason = "is shorter than a batch search list header";
        return false;
    }
    if (!hasBatchMagic(header)) {
        *reason = "has no batch search list magic";
        return false;
    }
    auto table = std::make_unique<TagFileTable>();
    if (walkTagFileTable(header, *table) != TableWalk::Ok) {
        *reason = "has a TagFileTable that does not fit its header";
        return false;
    }
    const std::int16_t recordCount = batchRecordCount(header);
    char listJump[sizeof kListJump];
    std::memcpy(listJump, kListJump, sizeof kListJump);
    for (std::int16_t i = 0; i < recordCount; ++i) {
        unsigned char bytes[kTagRecordSize];
        if (readInput(file, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
            *reason = "ends before record " + std::to_string(i + 1);
            return false;
        }
        TagRecord record;
        decodeTagRecord(bytes, record);
        if (record.fileNumber < 0 || record.fileNumber > table->count) {
            *reason = "has a record that names no TAG file: record " + std::to_string(i + 1);
            return false;
        }
        ListItem item;
        item.where = static_cast<std::uint64_t>(i) + 1;
        auto number = static_cast<std::uint16_t>(record.fileNumber);
        item.entry.tagFile = number == 0 ? listJump : const_cast<char*>(tagFileEntryName(*table, number));
        item.hasFileTime = number != 0;
        if (item.hasFileTime) item.fileTime = tagFileEntryTime(*table, number);
        item.entry.locationKind = kFilePointer;
        item.entry.locationText = " ";
        item.entry.location = record.location;
        cutAtCr(record.text);
        item.entry.keyText = record.text;
        if (visitor.entry) visitor.entry(item);
    }
    return true;
}

// Text lines, or the lines of a binary index from just past its table.
bool walkLines(InputFile& file, bool binary, bool index, const ListVisitor& visitor, std::string* reason) {
    std::vector<char> line(kLineBufferSize);
    std::vector<char> text(kIndexTextSize);
    std::uint64_t lineNumber = 0;
    for (;;) {
        // NUL bytes between the groups of a binary index are passed over
        // here, so that a line's offset is where it begins.
        unsigned char first = 0;
        long n;
        while ((n = readInput(file, &first, 1)) == 1 && first == 0) {
        }
        if (n < 0) {
            *reason = "cannot be read";
            return false;
        }
        if (n == 0) return true;
        const std::uint64_t start = tellInput(file) - 1;
        seekInput(file, start);
        LineRead read = readLine(file, line.data());
        if (read == LineRead::Failed) {
            *reason = "cannot be read";
            return false;
        }
        if (read == LineRead::End) return true;
        ++lineNumber;
        ListItem item;
        item.where = binary ? start : lineNumber;
        item.index = index;
        ExitCode refusal = kSuccess;
        LineResult parsed = index ? parseIndexText(line.data(), text.data(), item.entry, &refusal)
                                  : parseTagText(line.data(), item.entry, &refusal);
        if (parsed == LineResult::Skipped) continue;
        if (parsed == LineResult::Refused) {
            if (visitor.refused) visitor.refused(item.where, refusal);
            continue;
        }
        finishEntry(item.entry, index);
        if (visitor.entry) visitor.entry(item);
    }
}

}  // namespace

void finishEntry(Entry& entry, bool index) {
    cutAtCr(entry.tagFile);
    cutAtCr(entry.keyText);
    if (!index) return;
    std::size_t length = std::strlen(entry.keyText);
    while (length > 0 && (entry.keyText[length - 1] == ' ' || entry.keyText[length - 1] == '\t')) --length;
    entry.keyText[length] = '\0';
}

const char* listFormName(ListForm form) {
    switch (form) {
    case ListForm::BinaryTagList: return "binary TAG list";
    case ListForm::BinaryIndex: return "binary index";
    case ListForm::TextTagList: return "text TAG list";
    case ListForm::TextIndex: return "text index";
    }
    return "";
}

bool detectListForm(const std::string& path, TextKind kind, ListForm* form, std::string* reason,
                    std::uint64_t* nulLine) {
    InputFile file;
    if (!openList(file, path, reason)) return false;
    std::vector<unsigned char> head(kBatchHeaderSize);
    long n = readInput(file, head.data(), head.size());
    if (n < 0) {
        closeInput(file);
        *reason = "cannot be read";
        return false;
    }
    const auto size = static_cast<std::size_t>(n);
    if (nulLine != nullptr) *nulLine = 0;
    if (size >= kMagicOffset + kMagicSize && hasBatchMagic(head.data())) {
        *form = ListForm::BinaryTagList;
    } else if (size >= 2 && head[0] == 0 && head[1] == 0) {
        *form = ListForm::BinaryIndex;
    } else {
        auto nul = std::find(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(size), 0);
        if (nulLine != nullptr && nul != head.begin() + static_cast<std::ptrdiff_t>(size))
            *nulLine = 1 + static_cast<std::uint64_t>(std::count(head.begin(), nul, '\n'));
        if (kind == TextKind::Detect && seekInput(file, 0)) kind = detectTextKind(file);
        *form = kind == TextKind::Index ? ListForm::TextIndex : ListForm::TextTagList;
    }
    closeInput(file);
    return true;
}

bool walkListEntries(const std::string& path, ListForm form, const ListVisitor& visitor, std::string* reason) {
    InputFile file;
    if (!openList(file, path, reason)) return false;
    bool ok = false;
    switch (form) {
    case ListForm::BinaryTagList: ok = walkBinaryTagList(file, visitor, reason); break;
    case ListForm::BinaryIndex: {
        unsigned char table[kIndexTableSize];
        ok = readInput(file, table, sizeof table) == static_cast<long>(sizeof table);
        if (!ok) *reason = "is shorter than the table of a binary index";
        else ok = walkLines(file, true, true, visitor, reason);
        break;
    }
    case ListForm::TextTagList: ok = walkLines(file, false, false, visitor, reason); break;
    case ListForm::TextIndex: ok = walkLines(file, false, true, visitor, reason); break;
    }
    closeInput(file);
    return ok;
}

}  // namespace qev::tool

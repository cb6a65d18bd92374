// check of a text list: the lines qev refuses (a location that does not
// parse shown as it is written), the forms qev reads otherwise than its
// writer meant (a line over 1999 bytes, a last line cut short, a Ctrl-Z
// before the end, a NUL byte), and a list that looks like UTF-8 when it is
// read as Shift-JIS. Read through the converter's readers, tolerantly, so
// that each refused line is at hand as it was read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/text_line.h"
#include "scan/utf8.h"
#include "tool/check.h"

namespace qev::tool {
namespace {

constexpr const char* kUtf8ListRule = "utf8-list";
constexpr const char* kUtf8Hint = "convert it with qev ... -U, or first with iconv -f UTF-8 -t CP932";
constexpr const char* kBrokenLineHint =
    "write the line again in characters that Shift-JIS has; iconv -f UTF-8 -t CP932 tells where it stops";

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

// The location of a refused line as it is written: what follows the TAG
// file name, found by parsing a copy of the line again; a bracket and what
// it holds, or the word that stands for a bare number.
std::string locationAsWritten(const std::string& line, bool index) {
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    std::vector<char> text(kIndexTextSize);
    Entry entry;
    if (index) parseIndexText(copy.data(), text.data(), entry);
    else parseTagText(copy.data(), entry);
    if (entry.tagFile == nullptr) return {};
    std::size_t from = static_cast<std::size_t>(entry.tagFile - copy.data()) + std::strlen(entry.tagFile);
    from = std::min(line.find_first_not_of(" \t", from), line.size());
    std::string written = line.substr(from);
    written.resize(std::min(written.find_first_of("\r\n"), written.size()));
    if (written.empty()) return written;
    const char close = written[0] == '(' ? ')' : written[0] == '<' ? '>' : '\0';
    const std::size_t end = close != '\0' ? written.find(close) : written.find_first_of(" \t:");
    if (end != std::string::npos) written.resize(close != '\0' ? end + 1 : end);
    return written;
}

}  // namespace

void checkTextList(Checker& checker, ListFile& list, std::string* reason, bool* walked) {
    Report& rep = checker.report;
    if (list.headSize == 0) {
        report(rep, problemAt(0, "empty-list", "the list is empty, which qev refuses"));
        *walked = true;
        return;
    }
    list.reader->tolerant = true;
    if (auto found = utf8Problem(list)) report(rep, *found);
    if (list.nulLine != 0)
        report(rep, problemAt(list.nulLine, "nul-byte",
                              "a NUL byte in a text list, or a batch search list without its magic"));
    const bool index = isIndexForm(list.form);
    ListVisitor visitor;
    visitor.fault = [&](std::uint64_t where, LineFault fault, Refusal why) {
        switch (fault) {
        case LineFault::Refused:
            if (why == Refusal::BrokenLine) {
                // The line buffer holds its text as far as it converts.
                Problem found = problemNaming(where, "utf8-broken-line",
                                              "a line that is not UTF-8 or holds a character that Shift-JIS lacks, "
                                              "which qev -U passes over: it converts as far as ",
                                              list.reader->lineBuffer, "");
                found.hint = kBrokenLineHint;
                report(rep, found);
            } else if (why == Refusal::NoEquals) {
                report(rep, problemAt(where, "no-equals", "no \"=\" after the key, or nothing after it"));
            } else {
                const std::string written = locationAsWritten(list.reader->lineText, index);
                Problem found =
                    problemNaming(where, "location-syntax", "a location that does not parse: ", written, "");
                found.valueText = written;
                report(rep, found);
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

}  // namespace qev::tool

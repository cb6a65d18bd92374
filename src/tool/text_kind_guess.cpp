#include "tool/text_kind_guess.h"

#include <algorithm>
#include <vector>

#include "formats/text_line.h"
#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "scan/utf8.h"
#include "system/messages.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// A line as the parsers take it: at most this long, CR LF included.
constexpr std::size_t kLongest = kLineLimit;
// The bytes of a UTF-8 line that its Shift-JIS form is made from, at most.
constexpr std::size_t kLongestUtf8 = 4 * kLineLimit;

bool isIndexCommentLine(const std::string& line) {
    return line == std::string(sjis(*text::kIndexComment[1])) + "\r\n";
}

// A first data line of a word and "=" (blanks around it allowed), the word
// holding none of the bytes that end a TAG file name.
bool wordAndEquals(char* start) {
    char* wordEnd = findFirstOf(start, " =\t\r");
    const std::string_view nameMarks = "(<:";
    bool nameLike = std::find_first_of(start, wordEnd, nameMarks.begin(), nameMarks.end()) != wordEnd;
    return *skipSet(wordEnd, kBlanks) == '=' && !nameLike;
}

void countAs(bool index, const std::string& line, KindCount& count) {
    std::string copy = line;
    std::vector<char> text(kIndexTextSize);
    Entry entry;
    const EntryRead read = index ? parseIndexText(copy.data(), text.data(), entry) : parseTagText(copy.data(), entry);
    if (read.status != EntryStatus::Entry) return;
    ++count.entries;
    if (entry.locationText != nullptr && entry.locationText[0] != '\0') ++count.located;
}

bool guessDone(const TextKindGuess& guess) { return guess.indexComment || guess.dataLines >= kGuessLines; }

// Reads guess.line, a line without its LF, cut at a line's length.
void readLine(TextKindGuess& guess) {
    std::string& line = guess.line;
    // A line that ends in LF alone reads as one that ends in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line += "\r\n";
    if (++guess.lineNumber == 2 && isIndexCommentLine(line)) guess.indexComment = true;
    char* start = skipSet(line.data(), kBlanks);
    if (!guess.indexComment && *start != '\0' && !inSet(*start, ";\r\n")) {
        if (guess.dataLines++ == 0) guess.firstIndexLike = wordAndEquals(start);
        countAs(false, line, guess.tag);
        countAs(true, line, guess.index);
    }
    line.clear();
}

// Appends to `held` what it can take of `bytes`, up to `limit` bytes in all.
void holdStart(std::string& held, std::string_view bytes, std::size_t limit) {
    if (held.size() < limit) held.append(bytes.substr(0, limit - held.size()));
}

// Reads the lines of Shift-JIS bytes that `bytes` end.
bool feedSjis(TextKindGuess& guess, std::string_view bytes) {
    while (!bytes.empty() && !guessDone(guess)) {
        const std::size_t end = bytes.find('\n');
        holdStart(guess.line, bytes.substr(0, end), kLongest - 2);
        if (end == std::string_view::npos) break;
        readLine(guess);
        bytes.remove_prefix(end + 1);
    }
    return !guessDone(guess);
}

// The Shift-JIS form of guess.utf8Line (its LF, if any, included), the byte
// order mark that opens a list skipped, read on.
void feedUtf8Line(TextKindGuess& guess) {
    std::string_view bytes = guess.utf8Line;
    if (!guess.utf8Started &&
        startsWithUtf8Bom(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        bytes.remove_prefix(kUtf8Bom.size());
    guess.utf8Started = true;
    std::string form;
    utf8ToSjis(std::string(bytes), &form);
    guess.utf8Line.clear();
    feedSjis(guess, form);
}

}  // namespace

bool feedKindGuess(TextKindGuess& guess, std::string_view bytes) {
    if (!guess.utf8) return feedSjis(guess, bytes);
    while (!bytes.empty() && !guessDone(guess)) {
        const std::size_t end = bytes.find('\n');
        holdStart(guess.utf8Line, bytes.substr(0, end), kLongestUtf8);
        if (end == std::string_view::npos) break;
        guess.utf8Line += '\n';
        feedUtf8Line(guess);
        bytes.remove_prefix(end + 1);
    }
    return !guessDone(guess);
}

TextKind endKindGuess(TextKindGuess& guess, bool whole) {
    if (!guessDone(guess) && !guess.utf8Line.empty()) feedUtf8Line(guess);
    // A last line that the bytes read cut short is not read, unless it is
    // the first.
    if (!guessDone(guess) && !guess.line.empty() && (whole || guess.lineNumber == 0)) readLine(guess);
    if (guess.indexComment) return TextKind::Index;
    // More entries win, then more entries with a location, then the first line.
    const KindCount& tag = guess.tag;
    const KindCount& index = guess.index;
    if (tag.entries != index.entries) return index.entries > tag.entries ? TextKind::Index : TextKind::Tag;
    if (tag.located != index.located) return index.located > tag.located ? TextKind::Index : TextKind::Tag;
    return guess.firstIndexLike ? TextKind::Index : TextKind::Tag;
}

}  // namespace qev::tool

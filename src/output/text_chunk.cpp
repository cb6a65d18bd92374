#include "output/text_chunk.h"

#include <cstring>

#include "formats/entry.h"
#include "formats/text_line.h"
#include "output/work_chunk.h"
#include "scan/line_reader.h"
#include "system/console.h"
#include "system/digits.h"

namespace qev {
namespace {

constexpr std::size_t kLineLimit = kLineBufferSize - 1;
constexpr std::size_t kShownNameLimit = 50;
constexpr char kCtrlZ = 26;

// Copies the line of `count` bytes at `from` (its LF included) into `line` as
// the line reader gives it: NUL-terminated, ending in CR LF. False for a line
// the reader would give otherwise: an LF without its CR in a line too long
// to take one more byte.
bool takeLine(const char* from, std::size_t count, char* line) {
    if (count >= 2 && from[count - 2] == '\r') {
        std::memcpy(line, from, count);
        line[count] = '\0';
        return true;
    }
    if (count >= kLineLimit) return false;
    std::memcpy(line, from, count - 1);
    line[count - 1] = '\r';
    line[count] = '\n';
    line[count + 1] = '\0';
    return true;
}

// Puts the output line of `entry` at the chunk's output end; false when the
// chunk has no room for its longest form. `counted` tells whether the entry
// is counted (an index entry without a key is not), `locationAt` where the
// location of a line that has one begins, from the line's start.
bool putEntry(TextChunk& chunk, const TextChunkForm& form, Entry& entry, bool* counted, std::size_t* locationAt) {
    if (form.workRecords) {
        *counted = true;
        return putWorkEntry(chunk, form, entry);
    }
    char* out = chunk.output.get() + chunk.outputSize;
    const std::size_t room = TextChunk::kOutputRoom - chunk.outputSize;
    char* end = nullptr;
    if (form.indexOutput) {
        TextIndexLineParts parts{};
        measureTextIndexLine(entry, parts);
        if (parts.room > room) return false;
        *counted = parts.hasKey;
        *locationAt = textIndexLineLocationAt(parts);
        end = putTextIndexLine(entry, parts, out);
    } else {
        const TextTagLineParts parts = measureTextTagLine(entry);
        if (parts.room > room) return false;
        *counted = true;
        *locationAt = textTagLineLocationAt(parts);
        end = putTextTagLine(entry, parts, out);
    }
    chunk.outputSize = static_cast<std::size_t>(end - chunk.output.get());
    return true;
}

// Notes the name the entry's running count shows: its TAG file name without
// the backspaces it may begin with, at most 50 bytes. False when the chunk's
// counts might not have room for it.
bool noteShownName(TextChunk& chunk, const Entry& entry, bool counted, std::size_t* countRoom) {
    const char* name = entry.tagFile;
    while (*name == '\b') ++name;
    const std::size_t length = strnlen(name, kShownNameLimit);
    if (*countRoom + CounterText::kRoom > TextChunk::kCountRoom) return false;
    *countRoom += CounterText::kRoom - kShownNameLimit + length;
    const std::size_t at = chunk.shown.size();
    chunk.shown.resize(at + 1 + length);
    chunk.shown[at] = static_cast<char>(length | (counted ? TextChunk::kCounted : 0));
    std::memcpy(chunk.shown.data() + at + 1, name, length);
    if (counted) ++chunk.counted;
    return true;
}

// True when the conversion changes the entry's location: it has one, of the
// other kind, and names a TAG file.
bool changesLocation(const Entry& entry, ConversionOption conversion) {
    if (conversion == None || entry.locationText[0] == '\0' || namesListJump(entry.tagFile)) return false;
    return entry.locationKind == (conversion == Pointer ? kLineNumber : kFilePointer);
}

// Notes the entry's TAG file name as the list gives it, unless the located
// entry before it in the chunk gives the same; returns where it is noted,
// or kSameName.
std::uint32_t noteName(TextChunk& chunk, const Entry& entry, std::uint32_t* lastName) {
    const std::size_t length = std::strlen(entry.tagFile);
    if (*lastName != TextChunk::kSameName && std::strcmp(chunk.names.data() + *lastName, entry.tagFile) == 0)
        return TextChunk::kSameName;
    const auto at = static_cast<std::uint32_t>(chunk.names.size());
    chunk.names.insert(chunk.names.end(), entry.tagFile, entry.tagFile + length + 1);
    *lastName = at;
    return at;
}

}  // namespace

void convertTextChunk(TextChunk& chunk, const TextChunkForm& form) {
    chunk.outputSize = 0;
    chunk.ends.clear();
    chunk.countedBy.clear();
    chunk.shown.clear();
    chunk.lines = 0;
    chunk.stopped = false;
    chunk.full = false;
    chunk.counted = 0;
    chunk.indexLines.clear();
    chunk.located.clear();
    chunk.names.clear();
    std::uint32_t lastName = TextChunk::kSameName;
    std::size_t countRoom = 0;
    char line[kLineBufferSize + 1];
    char text[kIndexTextSize];
    Entry entry;
    const char* at = chunk.input.get();
    const char* const end = at + chunk.inputSize;
    while (at < end) {
        const auto held = static_cast<std::size_t>(end - at);
        const void* lf = std::memchr(at, '\n', held < kLineLimit ? held : kLineLimit);
        if (lf == nullptr || at[0] == '\0' || at[0] == kCtrlZ) break;
        const auto count = static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1;
        if (!takeLine(at, count, line)) break;
        ExitCode refusal = kSuccess;
        const LineResult result =
            form.indexInput ? parseIndexText(line, text, entry, &refusal) : parseTagText(line, entry, &refusal);
        if (result == LineResult::Refused) break;
        if (result == LineResult::Entry) {
            bool counted = true;
            const std::size_t outputBefore = chunk.outputSize;
            const std::size_t namesBefore = chunk.names.size();
            const std::uint32_t lastNameBefore = lastName;
            // The name as listed, before the line is made: making it cuts the name at a CR.
            const bool located = changesLocation(entry, form.conversion);
            const std::uint32_t name = located ? noteName(chunk, entry, &lastName) : 0;
            std::size_t locationAt = 0;
            if (chunk.ends.size() == TextChunk::kMaxEntries || !putEntry(chunk, form, entry, &counted, &locationAt) ||
                !noteShownName(chunk, entry, counted, &countRoom)) {
                chunk.outputSize = outputBefore;
                chunk.indexLines.keep(chunk.ends.size());
                chunk.names.resize(namesBefore);
                lastName = lastNameBefore;
                chunk.full = true;
                break;
            }
            if (located)
                chunk.located.push_back({.entry = static_cast<std::uint32_t>(chunk.ends.size()),
                                         .at = static_cast<std::uint32_t>(outputBefore + locationAt),
                                         .value = entry.location,
                                         .name = name,
                                         .span = static_cast<std::uint8_t>(textLocationSpan(entry.location))});
            chunk.ends.push_back(static_cast<std::uint32_t>(chunk.outputSize));
            chunk.countedBy.push_back(chunk.counted);
        }
        ++chunk.lines;
        at += count;
    }
    chunk.stopped = at < end;
    chunk.stopAt = static_cast<std::size_t>(at - chunk.input.get());
}

void reserveTextChunk(TextChunk& chunk, const TextChunkForm& form) {
    chunk.ends.reserve(TextChunk::kMaxEntries);
    chunk.countedBy.reserve(TextChunk::kMaxEntries);
    chunk.countEnds.reserve(TextChunk::kMaxEntries);
    chunk.shown.reserve(TextChunk::kMaxEntries * (1 + kShownNameLimit));
    if (form.indexLines) chunk.indexLines.lines.reserve(TextChunk::kMaxEntries);
}

void makeChunkCounts(TextChunk& chunk, std::uint32_t before) {
    CounterText counter;
    std::uint32_t count = before;
    char* const start = chunk.counts.get();
    char* out = start;
    chunk.countEnds.resize(chunk.ends.size());
    const char* shown = chunk.shown.data();
    for (std::uint32_t& end : chunk.countEnds) {
        const auto flags = static_cast<unsigned char>(*shown);
        const std::size_t length = flags & (TextChunk::kCounted - 1);
        if ((flags & TextChunk::kCounted) != 0) ++count;
        out = counter.put(out, count, shown + 1, length);
        end = static_cast<std::uint32_t>(out - start);
        shown += 1 + length;
    }
    chunk.countsSize = static_cast<std::size_t>(out - start);
}

}  // namespace qev

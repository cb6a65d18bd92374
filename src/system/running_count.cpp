// The running count and the progress line on standard output.
#include "system/running_count.h"

#include <cstring>

#include "system/console.h"
#include "system/console_state.h"
#include "system/digits.h"
#include "system/short_copy.h"

namespace qev {
namespace {

// A terminal's running count is refreshed at most once in this many milliseconds.
constexpr std::uint64_t kCounterIntervalMillis = 33;
// The clock is read about once in this many milliseconds while counts come.
constexpr std::uint64_t kClockIntervalMillis = 2;
constexpr std::uint32_t kMaxCountsPerClock = 1024;
// Room for a running count: the escapes, ten digits, a blank and the shown name.
constexpr std::size_t kCounterRoom = 80;
static_assert(kCounterRoom >= 3 + 10 + 1 + kShownNameBytes + 7);

// The line of the last running count made, whole: the escape that saves the
// cursor, the digits, a blank, the name, and the escapes that erase the rest
// of the line and restore the cursor. The next count is most often one more,
// its last digit stepped in place; the name goes over the last one's, and
// the line is copied out in one piece of a fixed size.
// Before any count is made it holds the line of 0.
struct CounterLine {
    // Room for the longest line and the eight bytes stored behind its name.
    char bytes[kCounterRoom + 16] = {'\x1b', '[', 's', '0', '0', '0', '0', '0', ' '};
    std::size_t nameAt = 9;  // where the name begins, after the blank
    std::uint32_t value = 0;
};

// When the running count was last shown on a terminal, and the digits of
// the count last written to standard output.
struct RunningCount {
    std::uint64_t lastCounterAt = 0;
    bool counterShown = false;
    // On a terminal the clock is read once every countsPerClock counts,
    // fewer when counts come fast, so that a run of a million counts does
    // not read it a million times.
    std::uint32_t countsPerClock = 1;
    std::uint32_t countsSinceClock = 0;
    std::uint64_t lastClockAt = 0;
    CounterDigits counter;
    CounterLine line;
};

RunningCount running;

// A running count saves the cursor; after the count and the name it erases
// to the end of the line and restores the cursor.
constexpr char kSave[] = {'\x1b', '[', 's'};
constexpr char kEraseRestore[] = {'\x1b', '[', '0', 'K', '\x1b', '[', 'u'};
constexpr char kBlankEraseRestore[] = {' ', '\x1b', '[', '0', 'K', '\x1b', '[', 'u'};

}  // namespace

void printProgress(const SjisText& passName) {
    if (console.quiet) return;
    toOut({kEraseLine, "\x1b[5m   ", sjis(passName), sjis(text::kInProgress), "\x1b[m  "});
    running.counterShown = false;
}

namespace {

// True when a running count on the terminal is due now.
bool counterDue() {
    if (running.counterShown && ++running.countsSinceClock < running.countsPerClock) return false;
    running.countsSinceClock = 0;
    const std::uint64_t now = platform::ops().monotonicMillis();
    const std::uint64_t sinceClock = now - running.lastClockAt;
    running.lastClockAt = now;
    if (sinceClock < kClockIntervalMillis) {
        if (running.countsPerClock < kMaxCountsPerClock) running.countsPerClock *= 2;
    } else if (sinceClock > 2 * kClockIntervalMillis && running.countsPerClock > 1) {
        running.countsPerClock /= 2;
    }
    if (running.counterShown && now - running.lastCounterAt < kCounterIntervalMillis) return false;
    running.lastCounterAt = now;
    running.counterShown = true;
    return true;
}

// The erasing escapes and a NUL, stored as one word behind the name.
constexpr char kEraseRestoreWord[8] = {'\x1b', '[', '0', 'K', '\x1b', '[', 'u', '\0'};
static_assert(sizeof kEraseRestore + 1 == sizeof kEraseRestoreWord);

// Makes the line's digits anew for `count`: the name, which follows them,
// is written after this.
void remakeCounterDigits(CounterLine& line, std::uint32_t count) {
    running.counter.make(count);
    std::memcpy(line.bytes, kSave, sizeof kSave);
    std::memcpy(line.bytes + sizeof kSave, running.counter.digits, running.counter.length);
    line.nameAt = sizeof kSave + running.counter.length + 1;
    line.bytes[line.nameAt - 1] = ' ';
}

// Puts the `nameLength` bytes of `name` (at most kShownNameBytes) into the
// line behind its digits and appends the line to standard output, which has
// room for kCounterRoom bytes. Calls nothing: the common count is this alone.
inline void putCounterName(CounterLine& line, const char* name, std::size_t nameLength) {
    char* const at = line.bytes + line.nameAt;
    if (nameLength > 32) copyBothEnds<32>(at, name, nameLength);
    else copyShort(at, name, nameLength);
    std::memcpy(at + nameLength, kEraseRestoreWord, sizeof kEraseRestoreWord);
    const std::size_t length = line.nameAt + nameLength + sizeof kEraseRestore;
    // Copied as 32 bytes, or as the room a line may take, whatever its length.
    char* const out = console.pending + console.used;
    if (length <= 32) std::memcpy(out, line.bytes, 32);
    else std::memcpy(out, line.bytes, kCounterRoom);
    console.used += length;
}

// printCounterName for any count: on a terminal, when standard output must
// make room first, and when the count is neither the last one nor one more
// in its last digit alone.
__attribute__((noinline)) void printCounterAnyhow(std::uint32_t count, const char* name, std::size_t nameLength) {
    if (console.outTerminal && !counterDue()) return;
    if (kPendingLimit - console.used < kCounterRoom) makeRoom();
    CounterLine& line = running.line;
    char& last = line.bytes[line.nameAt - 2];
    if (count == line.value + 1 && last != '9') ++last;
    else if (count != line.value) remakeCounterDigits(line, count);
    line.value = count;
    putCounterName(line, name, nameLength);
    if (console.outTerminal) flushConsole();
}

}  // namespace

void printCounter(std::uint32_t count, const char* name) {
    if (console.quiet) return;
    while (*name == '\b') ++name;
    printCounterName(count, name, name[0] == '\0' ? 0 : strnlen(name, kShownNameBytes));
}

void printCounterName(std::uint32_t count, const char* name, std::size_t nameLength) {
    if (console.quiet) return;
    // Built in place at the end of what standard output holds: this line is
    // written for every entry and every line of a TAG file. Most often the
    // count is one more than the last, or the same, and only its last digit
    // moves, if any.
    CounterLine& line = running.line;
    char& last = line.bytes[line.nameAt - 2];
    const std::uint32_t step = count - line.value;
    if (console.outTerminal || kPendingLimit - console.used < kCounterRoom || step > 1 || (step == 1 && last == '9')) {
        printCounterAnyhow(count, name, nameLength);
        return;
    }
    last = static_cast<char>(last + static_cast<char>(step));
    line.value = count;
    putCounterName(line, name, nameLength);
}

void CounterDigits::makeAnew(std::uint32_t count) {
    if (length != 0 && count == value + 1) {
        // One more in place; a new digit in front makes it anew.
        std::size_t at = length;
        while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
        if (at > 0) {
            ++digits[at - 1];
            value = count;
            return;
        }
    }
    length = static_cast<std::size_t>(putDigits(digits, count, 5) - digits);
    value = count;
}

namespace {

// The lines of the counts first to last one by one: the few of a run
// before and after its full tens.
void appendCounterLines(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t count = first;; ++count) {
        printCounter(count, "");
        if (count == last) return;
    }
}

// Ten lines of counts that differ in their last digit alone, 0 to 9: the
// lines of the next ten are these with the digits before the last stepped.
struct CounterTen {
    char lines[10 * 32];
    std::size_t lineLength;
    std::size_t width;  // digits of each count
    std::size_t size;   // bytes of the ten lines
};

void makeCounterTen(CounterTen& ten, std::uint32_t first) {
    running.counter.make(first);
    ten.width = running.counter.length;
    ten.lineLength = sizeof kSave + ten.width + sizeof kBlankEraseRestore;
    ten.size = 10 * ten.lineLength;
    for (std::size_t i = 0; i < 10; ++i) {
        char* line = ten.lines + i * ten.lineLength;
        std::memcpy(line, kSave, sizeof kSave);
        std::memcpy(line + sizeof kSave, running.counter.digits, ten.width);
        line[sizeof kSave + ten.width - 1] = static_cast<char>('0' + i);
        std::memcpy(line + sizeof kSave + ten.width, kBlankEraseRestore, sizeof kBlankEraseRestore);
    }
}

// Steps the digits before the last of each of the ten lines to the next
// ten; false when the count gains a digit, and the lines must be made anew.
bool stepCounterTen(CounterTen& ten) {
    char* const digits = ten.lines + sizeof kSave;
    std::size_t at = ten.width - 1;
    while (at > 0 && digits[at - 1] == '9') --at;
    if (at == 0) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        char* line = digits + i * ten.lineLength;
        ++line[at - 1];
        for (std::size_t k = at; k < ten.width - 1; ++k) line[k] = '0';
    }
    return true;
}

}  // namespace

void printCounterRun(std::uint32_t first, std::uint32_t last) {
    if (console.quiet || first > last) return;
    // A terminal shows at most the last of them, as printCounter would.
    if (console.outTerminal) {
        printCounter(last, "");
        return;
    }
    // The counts up to the first full ten one by one, the full tens ten
    // lines at a time, the rest one by one again.
    const std::uint32_t firstTen = first % 10 == 0 ? first : first + (10 - first % 10);
    if (firstTen < first || last - first < 19 || last - firstTen < 9) {
        appendCounterLines(first, last);
        return;
    }
    if (firstTen > first) appendCounterLines(first, firstTen - 1);
    const std::uint32_t tens = (last - firstTen + 1) / 10;
    CounterTen ten;
    makeCounterTen(ten, firstTen);
    for (std::uint32_t i = 0;;) {
        if (kPendingLimit - console.used < ten.size) makeRoom();
        std::memcpy(console.pending + console.used, ten.lines, ten.size);
        console.used += ten.size;
        if (++i == tens) break;
        if (!stepCounterTen(ten)) makeCounterTen(ten, firstTen + 10 * i);
    }
    const std::uint32_t lastTen = firstTen + 10 * (tens - 1);
    // The count last written is known to the next one.
    std::memcpy(running.counter.digits, ten.lines + 9 * ten.lineLength + sizeof kSave, ten.width);
    running.counter.length = ten.width;
    running.counter.value = lastTen + 9;
    if (lastTen + 9 < last) appendCounterLines(lastTen + 10, last);
}

}  // namespace qev

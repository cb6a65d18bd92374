#include "system/console.h"

#include <cstring>
#include <initializer_list>

#include "system/digits.h"
#include "system/platform.h"

namespace qev {
namespace {

constexpr std::uint64_t kCounterIntervalMillis = 33;
// The clock is read about once in this many milliseconds while counts come.
constexpr std::uint64_t kClockIntervalMillis = 2;
constexpr std::uint32_t kMaxCountsPerClock = 1024;
// Standard output is written out once it holds this much.
constexpr std::size_t kPendingLimit = 65536;
// Room for a running count: the escapes, ten digits, a blank and the shown name.
constexpr std::size_t kCounterRoom = 80;
static_assert(kCounterRoom >= 3 + 10 + 1 + kShownNameBytes + 7);
// The longest reason for a failed open that is shown.
constexpr std::size_t kReasonSize = 256;

struct ConsoleState {
    char pending[kPendingLimit];  // standard output not yet written
    std::size_t used = 0;
    bool outTerminal = false;
    bool errTerminal = false;
    bool outUtf8 = false;
    bool errUtf8 = false;
    bool quiet = false;
    // A write to standard output failed since the console was started.
    bool outFailed = false;
    // Shift-JIS to UTF-8 for a terminal that shows UTF-8, opened once.
    platform::TextConverter* toUtf8 = nullptr;
    std::uint64_t lastCounterAt = 0;
    bool counterShown = false;
    // On a terminal the clock is read once every countsPerClock counts,
    // fewer when counts come fast, so that a run of a million counts does
    // not read it a million times.
    std::uint32_t countsPerClock = 1;
    std::uint32_t countsSinceClock = 0;
    std::uint64_t lastClockAt = 0;
    // The digits of the count last written to standard output.
    CounterDigits counter;
};

ConsoleState console;

constexpr std::string_view kEraseLine = "\x1b[2K\x1b[80D";
// A running count saves the cursor; after the count and the name it erases
// to the end of the line and restores the cursor.
constexpr char kSave[] = {'\x1b', '[', 's'};
constexpr char kEraseRestore[] = {'\x1b', '[', '0', 'K', '\x1b', '[', 'u'};
constexpr char kBlankEraseRestore[] = {' ', '\x1b', '[', '0', 'K', '\x1b', '[', 'u'};

// A number in decimal, zero-padded to at least `digits` digits, in `text`.
std::string_view formatNumber(char (&text)[16], std::uint32_t value, int digits) {
    const char* end = putDigits(text, value, static_cast<std::size_t>(digits));
    return {text, static_cast<std::size_t>(end - text)};
}

void writeRaw(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        long n = platform::ops().writeConsole(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            // A console that cannot be written is no reason to stop a run;
            // it is noted for the help and the version, which are nothing else.
            if (fd == 1) console.outFailed = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Writes Shift-JIS text, in UTF-8 when `toUtf8` is set and the conversion is
// open, converting through a small buffer on the stack.
void writeShown(int fd, std::string_view bytes, bool toUtf8) {
    if (!toUtf8 || console.toUtf8 == nullptr) {
        writeRaw(fd, bytes);
        return;
    }
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    char chunk[1024];
    while (left > 0) {
        std::size_t n = platform::convertText(console.toUtf8, &in, &left, chunk, sizeof chunk);
        if (n == 0) break;
        writeRaw(fd, {chunk, n});
    }
}

// Writes out what standard output holds, to make room for more.
void makeRoom() {
    if (console.used == 0) return;
    writeShown(1, {console.pending, console.used}, console.outUtf8);
    console.used = 0;
}

void appendOut(std::string_view bytes) {
    if (bytes.size() > kPendingLimit - console.used) makeRoom();
    if (bytes.size() > kPendingLimit) {
        writeShown(1, bytes, console.outUtf8);
        return;
    }
    std::memcpy(console.pending + console.used, bytes.data(), bytes.size());
    console.used += bytes.size();
}

// Appends the pieces of one console item to standard output; a terminal gets
// it at once.
void toOut(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) appendOut(piece);
    if (console.outTerminal) flushConsole();
}

// Shift-JIS text on standard error, after what standard output holds.
void toErr(std::initializer_list<std::string_view> pieces) {
    flushConsole();
    for (std::string_view piece : pieces) writeShown(2, piece, console.errUtf8);
}

// Bytes on standard error as they are: what the user typed, the system's words.
void toErrRaw(std::string_view bytes) {
    flushConsole();
    writeRaw(2, bytes);
}

}  // namespace

void startConsole() {
    console.outTerminal = platform::ops().isTerminal(1) == 1;
    console.errTerminal = platform::ops().isTerminal(2) == 1;
    console.outUtf8 = false;
    console.errUtf8 = false;
    if ((console.outTerminal || console.errTerminal) && platform::localeIsUtf8()) {
        if (console.toUtf8 == nullptr) console.toUtf8 = platform::openTextConverter("CP932", "UTF-8");
        console.outUtf8 = console.outTerminal;
        console.errUtf8 = console.errTerminal;
    }
    console.quiet = false;
    console.outFailed = false;
}

void setQuiet(bool quiet) { console.quiet = quiet; }

void flushConsole() { makeRoom(); }

void printBanner() { toErr({"\n", sjis(text::kTitle), "\n", sjis(text::kNotice), "\n\n"}); }

bool printHelp() {
    toOut({sjis(text::kHelp)});
    flushConsole();
    return !console.outFailed;
}

bool printVersion() {
    toOut({"qev ", QEV_VERSION, "\n"});
    flushConsole();
    return !console.outFailed;
}

void printRefusedArgument(const char* argument) {
    toErr({sjis(text::kRefusedOpen)});
    toErrRaw(argument);
    toErr({sjis(text::kRefusedClose), "\n"});
}

void printSummary(const SjisText& inputKind, const char* inputName, const SjisText& outputKind, const char* outputName) {
    toErr({sjis(text::kSummaryInput), sjis(inputKind), sjis(text::kFileNameColon)});
    toErrRaw(inputName);
    toErr({"\n", sjis(text::kSummaryOutput), sjis(outputKind), sjis(text::kFileNameColon)});
    toErrRaw(outputName);
    toErr({"\n\n"});
}

void printOpenFailure(const SjisText& whichFile, const char* name) {
    int error = platform::lastOpenError();
    toErr({sjis(whichFile), sjis(text::kFileColon)});
    toErrRaw(name);
    toErr({sjis(text::kCannotOpen)});
    if (!console.errTerminal) return;
    // A terminal gets the reason and a line end, so that the prompt that
    // follows starts on a line of its own.
    if (error != 0) {
        char reason[kReasonSize];
        platform::describeError(error, reason, sizeof reason);
        toErrRaw(" (");
        toErrRaw(reason);
        toErrRaw(")");
    }
    toErrRaw("\n");
}

void printUnconverted(std::uint32_t count, const char* firstName) {
    char number[16];
    toErr({kEraseLine, "   ", formatNumber(number, count, 5), sjis(text::kDoneCount), sjis(text::kTagKind),
           sjis(text::kDoneObject), sjis(text::kNotConverted), " (", firstName, ")\n"});
}

void printUnconvertedFile(std::uint32_t count, const char* listedName) {
    char number[16];
    toErr({kEraseLine, "   ", formatNumber(number, count, 5), sjis(text::kFileCountOpen), listedName, "\n"});
}

void printMoreUnconvertedFiles(std::uint32_t count) {
    char number[16];
    toErr({kEraseLine, "   ", sjis(text::kMoreFilesOpen), formatNumber(number, count, 1), sjis(text::kMoreFilesClose),
           "\n"});
}

void printLooksLikeOtherKind(const char* inputName, bool looksLikeIndex) {
    toErr({kEraseLine, "   ", sjis(text::kInputFile), sjis(text::kFileColon)});
    toErrRaw(inputName);
    toErr({sjis(looksLikeIndex ? text::kLooksLikeIndex : text::kLooksLikeTagList), "\n"});
}

void printExitMessage(ExitCode code, const char* tagFile) {
    if (code == kInvalidTagFileName)
        toErr({kEraseLine, sjis(text::kBadNameOpen), tagFile, sjis(text::kBadNameClose), "\a\n"});
    else
        toErr({kEraseLine, sjis(exitMessageText(code)), "\a\n"});
}

void printProgress(const SjisText& passName) {
    if (console.quiet) return;
    toOut({kEraseLine, "\x1b[5m   ", sjis(passName), sjis(text::kInProgress), "\x1b[m  "});
    console.counterShown = false;
}

namespace {

// True when a running count on the terminal is due now.
bool counterDue() {
    if (console.counterShown && ++console.countsSinceClock < console.countsPerClock) return false;
    console.countsSinceClock = 0;
    const std::uint64_t now = platform::ops().monotonicMillis();
    const std::uint64_t sinceClock = now - console.lastClockAt;
    console.lastClockAt = now;
    if (sinceClock < kClockIntervalMillis) {
        if (console.countsPerClock < kMaxCountsPerClock) console.countsPerClock *= 2;
    } else if (sinceClock > 2 * kClockIntervalMillis && console.countsPerClock > 1) {
        console.countsPerClock /= 2;
    }
    if (console.counterShown && now - console.lastCounterAt < kCounterIntervalMillis) return false;
    console.lastCounterAt = now;
    console.counterShown = true;
    return true;
}

// Copies `length` bytes, at least one Word and at most two, as a Word at
// each end (the two may overlap), reading nothing past the end.
template <typename Word>
inline void copyTwoWords(char* out, const char* from, std::size_t length) {
    Word head = 0;
    Word tail = 0;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + length - sizeof tail, &tail, sizeof tail);
}

// Copies the `length` bytes of a short name in line; a longer one through memcpy.
inline void copyName(char* out, const char* name, std::size_t length) {
    if (length >= 8 && length <= 16) {
        copyTwoWords<std::uint64_t>(out, name, length);
    } else if (length >= 4 && length < 8) {
        copyTwoWords<std::uint32_t>(out, name, length);
    } else if (length < 4) {
        for (std::size_t i = 0; i < length; ++i) out[i] = name[i];
    } else {
        std::memcpy(out, name, length);
    }
}

// The line of a running count at `out`: the escape that saves the cursor,
// the digits, a blank, the name, and the escapes that erase the rest of the
// line and restore the cursor. Returns the end of what it put.
char* putCounterLine(char* out, const CounterDigits& counter, const char* name, std::size_t nameLength) {
    std::memcpy(out, kSave, sizeof kSave);
    out += sizeof kSave;
    // As the digits were stored: eight bytes for a count of up to eight digits.
    if (counter.length <= 8)
        std::memcpy(out, counter.digits, 8);
    else
        std::memcpy(out, counter.digits, sizeof counter.digits);
    out += counter.length;
    *out++ = ' ';
    copyName(out, name, nameLength);
    out += nameLength;
    std::memcpy(out, kEraseRestore, sizeof kEraseRestore);
    return out + sizeof kEraseRestore;
}

}  // namespace

void printCounter(std::uint32_t count, const char* name) {
    if (console.quiet) return;
    printCounterName(count, name, name[0] == '\0' ? 0 : strnlen(name, kShownNameBytes));
}

void printCounterName(std::uint32_t count, const char* name, std::size_t nameLength) {
    if (console.quiet) return;
    if (console.outTerminal && !counterDue()) return;
    // Built in place at the end of what standard output holds: this line is
    // written for every entry and every line of a TAG file.
    if (kPendingLimit - console.used < kCounterRoom) makeRoom();
    console.counter.make(count);
    console.used = static_cast<std::size_t>(
        putCounterLine(console.pending + console.used, console.counter, name, nameLength) - console.pending);
    if (console.outTerminal) flushConsole();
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
    console.counter.make(first);
    ten.width = console.counter.length;
    ten.lineLength = sizeof kSave + ten.width + sizeof kBlankEraseRestore;
    ten.size = 10 * ten.lineLength;
    for (std::size_t i = 0; i < 10; ++i) {
        char* line = ten.lines + i * ten.lineLength;
        std::memcpy(line, kSave, sizeof kSave);
        std::memcpy(line + sizeof kSave, console.counter.digits, ten.width);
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
    std::memcpy(console.counter.digits, ten.lines + 9 * ten.lineLength + sizeof kSave, ten.width);
    console.counter.length = ten.width;
    console.counter.value = lastTen + 9;
    if (lastTen + 9 < last) appendCounterLines(lastTen + 10, last);
}

void printDone(std::uint32_t count, const SjisText& kindName, const SjisText& verb) {
    char number[16];
    toOut({kEraseLine, "   ", formatNumber(number, count, 5), sjis(text::kDoneCount), sjis(kindName),
           sjis(text::kDoneObject), sjis(verb), sjis(text::kDoneEnd), "\n"});
}

void printLineError(std::uint32_t line, ExitCode code, const char* shownText) {
    printLineError(line, exitMessageText(code), shownText);
}

void printLineError(std::uint32_t line, const SjisText& message, const char* shownText) {
    char number[16];
    toOut({kEraseLine, "   ERORR:", formatNumber(number, line, 5), sjis(text::kErrorOpen), sjis(message),
           sjis(text::kErrorClose), std::string_view(shownText, strnlen(shownText, 45)), "\n"});
}

void printUtf8Warning(const char* inputName) {
    toErr({kEraseLine, "   ", sjis(text::kInputFile), sjis(text::kFileColon)});
    toErrRaw(inputName);
    toErr({sjis(text::kLooksLikeUtf8), "\n"});
}

void printOut(std::string_view bytes) {
    if (console.quiet) return;
    toOut({bytes});
}

}  // namespace qev

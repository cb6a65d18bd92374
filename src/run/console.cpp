/*
 * Builds the program's console lines in Shift-JIS and sends them to the two standard streams. Text
 * for standard output gathers in one shared string, which goes out at once on a terminal and
 * otherwise when it reaches the limit or is flushed, so a run has to end with flushConsole. Text
 * for standard error is written directly, after that string. startConsole decides for each stream
 * whether bytes are turned into UTF-8; until it has run, neither counts as a terminal and bytes go
 * out unconverted.
 */
#include "run/console.h"

#include <cstring>

#include "run/messages.h"
#include "run/platform.h"

namespace qev {
namespace {

constexpr std::uint64_t kCounterIntervalMillis = 33;
// Standard output is written out once it holds this much.
constexpr std::size_t kPendingLimit = 65536;

struct ConsoleState {
    std::string pending;  // standard output not yet written
    bool outTerminal = false;
    bool outUtf8 = false;
    bool errUtf8 = false;
    std::uint64_t lastCounterAt = 0;
    bool counterShown = false;
};

ConsoleState& state() {
    static ConsoleState console;
    return console;
}

// Sends the bytes in as many writes as it takes, since one write may accept only part of them. If
// the conversion is unavailable, the bytes go out as they are.
void writeAll(int fd, const std::string& bytes, bool toUtf8) {
    std::string shown;
    const std::string* data = &bytes;
    if (toUtf8 && platform::convertText("CP932", "UTF-8", bytes, &shown)) data = &shown;
    std::size_t done = 0;
    while (done < data->size()) {
        long n = platform::ops().write(fd, data->data() + done, data->size() - done);
        if (n <= 0) return;  // a console that cannot be written is no reason to stop
        done += static_cast<std::size_t>(n);
    }
}

// Writes standard output out on a terminal at once, else when enough is held.
void flushIfDue() {
    ConsoleState& console = state();
    if (console.outTerminal || console.pending.size() >= kPendingLimit) flushConsole();
}

void toOut(const std::string& bytes) {
    state().pending += bytes;
    flushIfDue();
}

// Held standard output goes first, so that the two streams keep their order when they share a
// terminal.
void toErr(const std::string& bytes) {
    flushConsole();
    writeAll(2, bytes, state().errUtf8);
}

const char* kEraseLine = "\x1b[2K\x1b[80D";

}  // namespace

void startConsole() {
    ConsoleState& console = state();
    console.outTerminal = platform::ops().isTerminal(1) == 1;
    bool errTerminal = platform::ops().isTerminal(2) == 1;
    if (console.outTerminal || errTerminal) {
        // The locale is looked up only when a stream is a terminal: a file or pipe gets Shift-JIS
        // whatever the locale.
        bool utf8 = platform::localeIsUtf8();
        console.outUtf8 = console.outTerminal && utf8;
        console.errUtf8 = errTerminal && utf8;
    }
}

void flushConsole() {
    ConsoleState& console = state();
    if (console.pending.empty()) return;
    writeAll(1, console.pending, console.outUtf8);
    // Cleared even when the write broke off, so the same bytes are not sent twice.
    console.pending.clear();
}

// Digits fill the buffer from its end, lowest first: 42 with five digits puts '2' at index 15 and
// '4' at 14, then three zeros and those two bytes are appended, giving 00042. A longer value is
// not cut; the ten digits of the largest 32-bit number fit the buffer.
void appendNumber(std::string& out, std::uint32_t value, int digits) {
    char text[16];
    int n = 0;
    do {
        text[15 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < digits) out.append(static_cast<std::size_t>(digits - n), '0');
    out.append(text + 16 - n, static_cast<std::size_t>(n));
}

void printBanner() {
    std::string line = "\n" + sjis(text::kTitle) + "\n" + sjis(text::kNotice) + "\n\n";
    toErr(line);
}

void printUsage() { printExitMessage(kUsage, ""); }

void printSummary(const char* inputKind, const char* inputName, const char* outputKind, const char* outputName) {
    std::string line = sjis(text::kSummaryInput) + sjis(inputKind) + sjis(text::kFileNameColon) + inputName + "\n" +
                       sjis(text::kSummaryOutput) + sjis(outputKind) + sjis(text::kFileNameColon) + outputName + "\n\n";
    toErr(line);
}

void printOpenFailure(const char* whichFile, const char* name) {
    toErr(sjis(whichFile) + sjis(text::kFileColon) + name + sjis(text::kCannotOpen));
}

void printExitMessage(ExitCode code, const char* tagFile) {
    std::string line = kEraseLine;
    if (code == kInvalidTagFileName)
        line += sjis(text::kBadNameOpen) + tagFile + sjis(text::kBadNameClose);
    else
        line += sjis(exitMessageText(code));
    line += "\a\n";
    toErr(line);
}

void printProgress(const char* passName) {
    toOut(std::string(kEraseLine) + "\x1b[5m   " + sjis(passName) + sjis(text::kInProgress) + "\x1b[m  ");
    // Makes the first counter of the new pass appear without waiting for the interval.
    state().counterShown = false;
}

void printCounter(std::uint32_t count, const char* name) {
    ConsoleState& console = state();
    if (console.outTerminal) {
        std::uint64_t now = platform::ops().monotonicMillis();
        // With the last counter drawn at 100 ms, one at 132 is dropped and one at 133 is drawn.
        // Off a terminal none is dropped.
        if (console.counterShown && now - console.lastCounterAt < kCounterIntervalMillis) return;
        console.lastCounterAt = now;
        console.counterShown = true;
    }
    // Built in place at the end of what standard output holds: this line is
    // written for every entry and every line of a TAG file.
    std::string& out = console.pending;
    // The cursor is saved here and restored at the end, so the next counter overwrites this one.
    out += "\x1b[s";
    appendNumber(out, count, 5);
    out.push_back(' ');
    out.append(name, strnlen(name, 50));
    out += "\x1b[0K\x1b[u";
    flushIfDue();
}

void printDone(std::uint32_t count, const char* kindName, const char* verb) {
    std::string line = std::string(kEraseLine) + "   ";
    appendNumber(line, count, 5);
    line += sjis(text::kDoneCount) + sjis(kindName) + sjis(text::kDoneObject) + sjis(verb) + sjis(text::kDoneEnd) + "\n";
    toOut(line);
}

void printLineError(std::uint32_t line, ExitCode code, const char* shownText) {
    std::string report = std::string(kEraseLine) + "   ERORR:";
    appendNumber(report, line, 5);
    report += sjis(text::kErrorOpen) + sjis(exitMessageText(code)) + sjis(text::kErrorClose);
    report.append(shownText, strnlen(shownText, 45));
    report.push_back('\n');
    toOut(report);
}

void printOut(const std::string& bytes) { toOut(bytes); }

}  // namespace qev

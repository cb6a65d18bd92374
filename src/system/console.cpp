#include "system/console.h"

#include <cstring>
#include <initializer_list>

#include "system/console_state.h"
#include "system/digits.h"
#include "system/platform.h"

namespace qev {

ConsoleState console;

namespace {

// The longest reason for a failed open that is shown.
constexpr std::size_t kReasonSize = 256;
// A line's report shows at most this many bytes of its start.
constexpr std::size_t kShownLineBytes = 45;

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

void appendOut(std::string_view bytes) {
    if (bytes.size() > kPendingLimit - console.used) makeRoom();
    if (bytes.size() > kPendingLimit) {
        writeShown(1, bytes, console.outUtf8);
        return;
    }
    std::memcpy(console.pending + console.used, bytes.data(), bytes.size());
    console.used += bytes.size();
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

void makeRoom() {
    if (console.used == 0) return;
    writeShown(1, {console.pending, console.used}, console.outUtf8);
    console.used = 0;
}

void toOut(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) appendOut(piece);
    if (console.outTerminal) flushConsole();
}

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
           sjis(text::kErrorClose), std::string_view(shownText, strnlen(shownText, kShownLineBytes)), "\n"});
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

#include "system/console.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "system/digits.h"
#include "system/platform.h"
#include "system/thread.h"

namespace qev {
namespace {

constexpr std::uint64_t kCounterIntervalMillis = 33;
// The clock is read about once in this many milliseconds while counts come.
constexpr std::uint64_t kClockIntervalMillis = 2;
constexpr std::uint32_t kMaxCountsPerClock = 1024;
// Standard output is written out once it holds this much.
constexpr std::size_t kPendingLimit = 65536;
// Room for a running count: the escapes, ten digits, a blank and 50 bytes of name.
constexpr std::size_t kCounterRoom = 80;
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
    // Where standard output goes instead, while a caller takes it.
    ConsoleCapture* capture = nullptr;
};

ConsoleState console;

// The buffer standard output is held in: the console's own, or a capture's.
char* heldBytes() { return console.capture != nullptr ? console.capture->bytes : console.pending; }
std::size_t& heldUsed() { return console.capture != nullptr ? console.capture->used : console.used; }
std::size_t heldRoom() { return console.capture != nullptr ? console.capture->room : kPendingLimit; }
// Both at once, for a caller that writes there through a pointer of its own
// (after which the compiler cannot tell that the capture stayed the same).
struct HeldBuffer {
    char* bytes;
    std::size_t& used;
};
HeldBuffer heldBuffer() {
    ConsoleCapture* const capture = console.capture;
    return capture != nullptr ? HeldBuffer{capture->bytes, capture->used} : HeldBuffer{console.pending, console.used};
}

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

// Empties what standard output holds to make room for more: a capture takes
// it, else it is written.
void makeRoom() {
    if (console.capture != nullptr) {
        if (console.capture->used > 0) console.capture->drain();
        return;
    }
    if (console.used == 0) return;
    writeShown(1, {console.pending, console.used}, console.outUtf8);
    console.used = 0;
}

void appendOut(std::string_view bytes) {
    if (bytes.size() > heldRoom() - heldUsed()) makeRoom();
    if (bytes.size() > heldRoom()) {
        if (console.capture == nullptr) {
            writeShown(1, bytes, console.outUtf8);
            return;
        }
        // A capture takes it a roomful at a time.
        for (;;) {
            const std::size_t take = std::min(bytes.size(), heldRoom() - heldUsed());
            std::memcpy(heldBytes() + heldUsed(), bytes.data(), take);
            heldUsed() += take;
            bytes.remove_prefix(take);
            if (bytes.empty()) return;
            makeRoom();
        }
    }
    std::memcpy(heldBytes() + heldUsed(), bytes.data(), bytes.size());
    heldUsed() += bytes.size();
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

void flushConsole() {
    makeRoom();
    if (console.capture != nullptr) console.capture->settle();
}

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
    printCounterName(count, name, name[0] == '\0' ? 0 : strnlen(name, 50));
}

void printCounterName(std::uint32_t count, const char* name, std::size_t nameLength) {
    if (console.quiet) return;
    if (console.outTerminal && !counterDue()) return;
    // Built in place at the end of what standard output holds: this line is
    // written for every entry and every line of a TAG file.
    if (heldRoom() - heldUsed() < kCounterRoom) makeRoom();
    console.counter.make(count);
    const HeldBuffer held = heldBuffer();
    held.used = static_cast<std::size_t>(putCounterLine(held.bytes + held.used, console.counter, name, nameLength) -
                                         held.bytes);
    if (console.outTerminal) flushConsole();
}

bool everyCountWritten() { return console.quiet || !console.outTerminal; }

bool countsShown() { return !console.quiet; }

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

char* CounterText::put(char* out, std::uint32_t count, const char* name, std::size_t nameLength) {
    digits_.make(count);
    return putCounterLine(out, digits_, name, nameLength);
}

void captureConsole(ConsoleCapture* capture) { console.capture = capture; }

namespace {

// Waits a moment in a loop that spins.
inline void relax(unsigned& spins) {
    if (++spins % 64 == 0) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// A ring of buffers of the console's size, and while an output is taken,
// pieces of the output: the printing thread fills one while the writing
// thread writes those handed before it, in the order they were handed. Once
// at work, each waits for the other by spinning: a wake-up costs more than
// the write of a buffer.
//
// When a write of the output fails, the writing thread writes nothing more
// and keeps where the console was when that piece was handed: the printing
// thread finds the output failed at the offset the write reached, and the
// console then holds what it held at that moment, as if the piece had been
// written there and then.
struct OutputBehind::Writer {
    // Two console buffers and two pieces of the index: while one of each
    // is written the build fills the other (and the output's own buffer).
    static constexpr std::size_t kBuffers = 2;
    static constexpr std::size_t kPieces = 2;
    // More than can be handed and not yet written: every console buffer and
    // every piece.
    static constexpr std::size_t kItems = 8;
    struct Item {
        bool console = true;  // a console buffer, else a piece of the output
        int fd = 1;
        const char* bytes = nullptr;
        std::size_t size = 0;
        std::uint64_t at = 0;  // where a piece goes in the output
        // Where the console was when a piece was handed: the buffer being
        // filled and the bytes it held.
        std::size_t consoleBuffer = 0;
        std::size_t consoleUsed = 0;
    };
    std::unique_ptr<char[]> buffers[kBuffers];
    std::unique_ptr<unsigned char[]> pieces[kPieces];
    Item items[kItems];
    // The printing thread's own: what it has handed, and for each buffer
    // and piece the items written before it may be filled again.
    std::uint64_t itemsHere = 0;
    std::uint64_t buffersHere = 0;
    std::uint64_t piecesHere = 0;
    std::uint64_t bufferFreeAt[kBuffers] = {};
    std::uint64_t pieceFreeAt[kPieces] = {};
    alignas(64) std::atomic<std::uint64_t> handed{0};
    alignas(64) std::atomic<std::uint64_t> written{0};
    alignas(64) std::atomic<bool> ending{false};
    // Set by the writing thread, before `failed`: where the failed write
    // stopped, and the console buffer and bytes to keep.
    alignas(64) std::atomic<bool> failed{false};
    std::uint64_t failedAt = 0;
    std::size_t keptBuffer = 0;
    std::size_t keptUsed = 0;
    std::mutex mutex;
    std::condition_variable start;
    bool atWork = false;  // under `mutex`, as `ending` is while it waits
    Thread thread;

    Writer() {
        for (std::unique_ptr<char[]>& buffer : buffers) buffer = std::make_unique_for_overwrite<char[]>(kPendingLimit);
    }
    // Writes a piece of the output whole; false when a write fails.
    bool writePiece(const Item& item) {
        const std::size_t done = writeWhole(item.fd, item.bytes, item.size);
        if (done == item.size) return true;
        failedAt = item.at + done;
        keptBuffer = item.consoleBuffer;
        keptUsed = item.consoleUsed;
        failed.store(true, std::memory_order_release);
        return false;
    }
    void write() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            start.wait(lock, [this] { return atWork || ending.load(); });
        }
        std::uint64_t done = 0;
        unsigned spins = 0;
        for (;;) {
            const std::uint64_t until = handed.load(std::memory_order_acquire);
            if (until == done) {
                if (ending.load(std::memory_order_acquire) && handed.load(std::memory_order_acquire) == done) return;
                relax(spins);
                continue;
            }
            for (; done < until; ++done) {
                const Item& item = items[done % kItems];
                if (item.console) writeShown(1, {item.bytes, item.size}, console.outUtf8);
                else if (!writePiece(item)) return;
                written.store(done + 1, std::memory_order_release);
            }
        }
    }
    // Waits until `count` items are written; false when a write of the
    // output failed first.
    bool waitUntilWritten(std::uint64_t count) const {
        unsigned spins = 0;
        while (written.load(std::memory_order_acquire) < count) {
            if (failed.load(std::memory_order_acquire)) return false;
            relax(spins);
        }
        return true;
    }
    bool hasFailed() const { return failed.load(std::memory_order_acquire); }
    // Hands the item to the writing thread; false when a write of the output
    // has failed.
    bool handItem(const Item& item) {
        if (itemsHere >= kItems && !waitUntilWritten(itemsHere - kItems + 1)) return false;
        items[itemsHere % kItems] = item;
        ++itemsHere;
        handed.store(itemsHere, std::memory_order_release);
        return true;
    }
    void end() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        start.notify_all();
        thread.join();
    }
};

namespace {

// The writing thread started ahead, until an OutputBehind takes it.
std::unique_ptr<OutputBehind::Writer> waitingWriter;

}  // namespace

void startOutputBehind() {
    if (waitingWriter != nullptr || !countsShown() || !everyCountWritten()) return;
    auto writer = std::make_unique<OutputBehind::Writer>();
    OutputBehind::Writer* const taken = writer.get();
    try {
        writer->thread = Thread([taken] { taken->write(); });
    } catch (const std::system_error&) {
        return;  // no thread to be had: standard output is written by the thread that prints
    }
    waitingWriter = std::move(writer);
}

void stopOutputBehind() {
    if (waitingWriter == nullptr) return;
    waitingWriter->end();
    waitingWriter.reset();
}

OutputBehind::OutputBehind() : writer_(std::move(waitingWriter)) {
    if (writer_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        writer_->atWork = true;
    }
    writer_->start.notify_all();
    bytes = writer_->buffers[0].get();
    room = kPendingLimit;
    used = console.used;
    std::memcpy(bytes, console.pending, used);
    console.used = 0;
    captureConsole(this);
}

void OutputBehind::drain() {
    Writer& writer = *writer_;
    if (!writer.hasFailed()) {
        const std::size_t buffer = writer.buffersHere % Writer::kBuffers;
        if (writer.handItem({.console = true, .fd = 1, .bytes = bytes, .size = used})) {
            writer.bufferFreeAt[buffer] = writer.itemsHere;
            ++writer.buffersHere;
            // The next buffer is free once the item that took it last is written.
            const std::size_t next = writer.buffersHere % Writer::kBuffers;
            if (writer.waitUntilWritten(writer.bufferFreeAt[next])) {
                bytes = writer.buffers[next].get();
                used = 0;
                return;
            }
        }
    }
    // After a failed write of the output the console's bytes go nowhere, in
    // a buffer that is neither being written nor the one kept.
    bytes = writer.buffers[(writer.keptBuffer + 1) % Writer::kBuffers].get();
    used = 0;
}

void OutputBehind::settle() { writer_->waitUntilWritten(writer_->itemsHere); }

bool OutputBehind::takeOutput(OutputFile& file) {
    if (writer_ == nullptr || file.behind != nullptr) return false;
    for (std::unique_ptr<unsigned char[]>& piece : writer_->pieces) {
        if (piece == nullptr) piece.reset(new (std::nothrow) unsigned char[kStreamBufferSize]);
        if (piece == nullptr) return false;  // no memory for them: the output is written as it was
    }
    output_ = &file;
    file.behind = this;
    return true;
}

bool OutputBehind::outputFailed(OutputFile& file) {
    file.failed = true;
    file.bufferAt = writer_->failedAt;
    file.used = 0;
    return false;
}

bool OutputBehind::hand(OutputFile& file) {
    Writer& writer = *writer_;
    if (writer.hasFailed()) return outputFailed(file);
    if (file.used == 0) return true;
    const std::size_t piece = writer.piecesHere % Writer::kPieces;
    if (!writer.waitUntilWritten(writer.pieceFreeAt[piece])) return outputFailed(file);
    std::swap(file.buffer, writer.pieces[piece]);
    const Writer::Item item{.console = false,
                            .fd = file.fd,
                            .bytes = reinterpret_cast<const char*>(writer.pieces[piece].get()),
                            .size = file.used,
                            .at = file.bufferAt,
                            .consoleBuffer = writer.buffersHere % Writer::kBuffers,
                            .consoleUsed = used};
    if (!writer.handItem(item)) return outputFailed(file);
    writer.pieceFreeAt[piece] = writer.itemsHere;
    ++writer.piecesHere;
    file.bufferAt += file.used;
    file.used = 0;
    return true;
}

bool OutputBehind::settle(OutputFile& file) {
    return writer_->waitUntilWritten(writer_->itemsHere) || outputFailed(file);
}

OutputBehind::~OutputBehind() {
    if (writer_ == nullptr) return;
    if (output_ != nullptr) {
        settle(*output_);
        output_->behind = nullptr;
    }
    writer_->end();
    captureConsole(nullptr);
    // The rest goes back to the console, to be written with what follows;
    // after a failed write of the output, what it held then.
    if (writer_->hasFailed()) {
        used = writer_->keptUsed;
        bytes = writer_->buffers[writer_->keptBuffer].get();
    }
    std::memcpy(console.pending, bytes, used);
    console.used = used;
}

std::size_t heldOutputBytes() { return console.used; }

void takeBackOutputBytes(std::size_t keep) {
    if (keep < console.used) console.used = keep;
}

void writeOutNow(std::string_view bytes) {
    // The console's own buffer, whatever takes standard output meanwhile: in
    // one write with these bytes where they fit together.
    if (console.used > 0 && bytes.size() <= kPendingLimit - console.used) {
        std::memcpy(console.pending + console.used, bytes.data(), bytes.size());
        bytes = {console.pending, console.used + bytes.size()};
    } else if (console.used > 0) {
        writeShown(1, {console.pending, console.used}, console.outUtf8);
    }
    console.used = 0;
    writeShown(1, bytes, console.outUtf8);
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
        if (heldRoom() - heldUsed() < ten.size) makeRoom();
        std::memcpy(heldBytes() + heldUsed(), ten.lines, ten.size);
        heldUsed() += ten.size;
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

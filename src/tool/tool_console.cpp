#include "tool/tool_console.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "scan/sjis.h"
#include "system/platform.h"

namespace qev::tool {
namespace {

constexpr std::size_t kFlushAt = 1u << 16;

struct Stream {
    int fd;
    std::string pending;
    bool failed = false;
    bool readerGone = false;  // the write failed with EPIPE
};

Stream& out() {
    static Stream stream{1, {}, false, false};
    return stream;
}

Stream& err() {
    static Stream stream{2, {}, false, false};
    return stream;
}

void drain(Stream& stream) {
    std::size_t done = 0;
    while (!stream.failed && done < stream.pending.size()) {
        errno = 0;
        long n = platform::ops().writeConsole(stream.fd, stream.pending.data() + done, stream.pending.size() - done);
        if (n <= 0) {
            stream.failed = true;
            stream.readerGone = n < 0 && errno == EPIPE;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    stream.pending.clear();
}

void append(Stream& stream, const std::string& bytes) {
    stream.pending += bytes;
    if (stream.pending.size() >= kFlushAt) drain(stream);
}

// The conversions are opened once, when first needed, and kept for the run.
platform::TextConverter* sjisToUtf8Converter() {
    static platform::TextConverter* converter = platform::openTextConverter("CP932", "UTF-8");
    return converter;
}

platform::TextConverter* utf8ToSjisConverter() {
    static platform::TextConverter* converter = platform::openTextConverter("UTF-8", "CP932");
    return converter;
}

// UTF-8 to itself: a text that passes whole is valid UTF-8.
platform::TextConverter* utf8Checker() {
    static platform::TextConverter* converter = platform::openTextConverter("UTF-8", "UTF-8");
    return converter;
}

// What is known of the locale and --raw is asked only when a text that is
// no ASCII is first converted or shown: an ASCII text is the same bytes in
// every character set, and neither the locale nor a conversion need be
// loaded for it. Whether standard output is a terminal matters only with
// --raw, and is asked only then.
enum class Known { No, Yes, NotYet };

struct Settings {
    Known localeUtf8 = Known::NotYet;  // the locale's character set is UTF-8
    Known utf8 = Known::NotYet;        // list texts are written in UTF-8
    Known terminal = Known::NotYet;    // standard output is a terminal
    bool raw = false;
};

Settings& settings() {
    static Settings held;
    return held;
}

Known knownAs(bool value) { return value ? Known::Yes : Known::No; }

// Whether list texts are written in UTF-8, decided when first asked.
bool textsUtf8() {
    Settings& now = settings();
    if (now.utf8 == Known::NotYet) now.utf8 = knownAs(!now.raw && localeUsesUtf8() && sjisToUtf8Converter() != nullptr);
    return now.utf8 == Known::Yes;
}

bool outputIsTerminal() {
    Settings& now = settings();
    if (now.terminal == Known::NotYet) now.terminal = knownAs(platform::ops().isTerminal(1) == 1);
    return now.terminal == Known::Yes;
}

bool isTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
bool isHalfWidthKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

void appendEscape(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

// A control byte (or DEL) as `how` writes it.
void appendControl(std::string& out, unsigned char c, Escape how) {
    if (how == Escape::Field) {
        switch (c) {
        case '\t': out += "\\t"; return;
        case '\r': out += "\\r"; return;
        case '\n': out += "\\n"; return;
        default: break;
        }
    } else if (c == '\t') {
        out += '\t';
        return;
    }
    appendEscape(out, c);
}

// One character of one or two bytes that is no ASCII: converted to UTF-8,
// or as its own bytes, or escaped when it does not convert.
void appendCharacter(std::string& out, std::string_view bytes, bool utf8) {
    if (!utf8) {
        out += bytes;
        return;
    }
    std::string converted;
    if (sjisToUtf8(std::string(bytes), &converted)) {
        out += converted;
        return;
    }
    for (char c : bytes) appendEscape(out, static_cast<unsigned char>(c));
}

// A run of characters that are no ASCII, `starts` marking where each begins:
// converted in one call, and only when some character of it does not
// convert, character by character.
void appendCharacters(std::string& out, std::string_view run, const std::vector<std::size_t>& starts, bool utf8) {
    std::string converted;
    if (!utf8) {
        out += run;
    } else if (sjisToUtf8(std::string(run), &converted)) {
        out += converted;
    } else {
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : run.size();
            appendCharacter(out, run.substr(starts[k], end - starts[k]), utf8);
        }
    }
}

// The length of the character that is no ASCII and may convert at `i`, or 0
// for a byte that is written as ASCII or as an escape (see shown).
std::size_t characterLength(std::string_view text, std::size_t i, bool utf8) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool hasNext = i + 1 < text.size();
    const auto next = hasNext ? static_cast<unsigned char>(text[i + 1]) : static_cast<unsigned char>(' ');
    if (isLeadByte(c) && hasNext && isTrailByte(next)) return 2;
    if (isLeadByte(c) && (next < 0x20 || next == 0x7F)) return 0;
    return c >= 0x80 && (isHalfWidthKana(c) || !utf8) ? 1 : 0;
}

// A lead byte is written as its own byte only when what follows it cannot
// be read as its trail byte: before a byte that is written as an escape it
// is escaped too, so that the "\\" of the escape is not taken for a trail.
std::string shown(const std::string& text, Escape how, bool utf8) {
    std::string out;
    out.reserve(text.size());
    const std::string_view view(text);
    std::size_t runStart = 0;  // the characters that are no ASCII, from here
    std::vector<std::size_t> starts;
    auto endRun = [&](std::size_t at) {
        if (starts.empty()) return;
        appendCharacters(out, view.substr(runStart, at - runStart), starts, utf8);
        starts.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = characterLength(view, i, utf8);
        if (length > 0) {
            if (starts.empty()) runStart = i;
            starts.push_back(i - runStart);
            i += length - 1;
            continue;
        }
        endRun(i);
        if (c < 0x20 || c == 0x7F) {
            appendControl(out, c, how);
        } else if (c == '\\') {
            out += how == Escape::Field ? "\\\\" : "\\";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            appendEscape(out, c);
        }
    }
    endRun(text.size());
    return out;
}

}  // namespace

void startToolConsole(bool raw) {
    out().failed = false;
    out().readerGone = false;
    err().failed = false;
    err().readerGone = false;
    settings().raw = raw;
    settings().localeUtf8 = Known::NotYet;
    settings().utf8 = Known::NotYet;
    settings().terminal = Known::NotYet;
}

void writeOut(const std::string& bytes) { append(out(), bytes); }

void writeErr(const std::string& bytes) {
    drain(out());  // what went before stays before
    // Once the reader of the results has gone, the run ends without a word.
    if (out().readerGone) return;
    append(err(), bytes);
    drain(err());
}

bool flushToolConsole() {
    drain(out());
    drain(err());
    return !out().failed;
}

bool outputReaderGone() { return out().readerGone; }

std::string shownOut(const std::string& sjisText, Escape how) {
    const Settings& now = settings();
    if (how == Escape::Exact) {
        if (now.raw && !outputIsTerminal()) return sjisText;
        how = Escape::Line;
    }
    return shown(sjisText, how, !isAsciiText(sjisText) && textsUtf8());
}

std::string shownUtf8(const std::string& sjisText) { return shown(sjisText, Escape::Line, true); }

bool textsInUtf8() { return textsUtf8(); }

bool localeUsesUtf8() {
    Settings& now = settings();
    if (now.localeUtf8 == Known::NotYet) now.localeUtf8 = knownAs(platform::localeIsUtf8());
    return now.localeUtf8 == Known::Yes;
}

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool sjisToUtf8(const std::string& sjisText, std::string* utf8) {
    if (isAsciiText(sjisText)) {
        *utf8 = sjisText;
        return true;
    }
    platform::TextConverter* converter = sjisToUtf8Converter();
    return converter != nullptr && platform::convertExactly(converter, sjisText, utf8);
}

bool utf8ToSjis(const std::string& utf8, std::string* sjisText) {
    if (isAsciiText(utf8)) {
        *sjisText = utf8;
        return true;
    }
    platform::TextConverter* converter = utf8ToSjisConverter();
    return converter != nullptr && platform::convertExactly(converter, utf8, sjisText);
}

std::string cannotOpen() {
    std::string text = "cannot be opened";
    if (int error = platform::lastOpenError(); error != 0) {
        char reason[256];
        platform::describeError(error, reason, sizeof reason);
        text += std::string(": ") + reason;
    }
    return text;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned>(static_cast<unsigned char>(bytes[i + k])) : 0u);
        for (std::size_t k = 0; k < 4; ++k) encoded.push_back(k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return encoded;
}

nlohmann::json jsonText(const std::string& sjisText) {
    // Some characters have two codes (the duplicates of the NEC and IBM
    // extensions); only a text whose UTF-8 gives back its own bytes is text.
    std::string utf8;
    std::string again;
    if (sjisToUtf8(sjisText, &utf8) && utf8ToSjis(utf8, &again) && again == sjisText)
        return nlohmann::json{{"text", utf8}};
    return nlohmann::json{{"bytes", base64(sjisText)}};
}

nlohmann::json jsonName(const std::string& name) {
    std::string same;
    if (isAsciiText(name) || (utf8Checker() != nullptr && platform::convertExactly(utf8Checker(), name, &same) &&
                              same == name))
        return nlohmann::json{{"text", name}};
    return nlohmann::json{{"bytes", base64(name)}};
}

std::string jsonLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void writeJsonLine(const nlohmann::json& value) { writeOut(jsonLine(value)); }

}  // namespace qev::tool

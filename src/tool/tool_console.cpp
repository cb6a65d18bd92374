#include "tool/tool_console.h"

#include <algorithm>

#include "system/platform.h"

namespace qev::tool {
namespace {

constexpr std::size_t kFlushAt = 1u << 16;

struct Stream {
    int fd;
    std::string pending;
    bool utf8 = false;
    bool failed = false;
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
        long n = platform::ops().writeConsole(stream.fd, stream.pending.data() + done, stream.pending.size() - done);
        if (n <= 0) stream.failed = true;
        else done += static_cast<std::size_t>(n);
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

// A byte that does not convert shows as '?'.
std::string shown(const Stream& stream, const std::string& text) {
    platform::TextConverter* converter = stream.utf8 ? sjisToUtf8Converter() : nullptr;
    if (converter == nullptr) return text;
    std::string converted;
    const char* in = text.data();
    std::size_t left = text.size();
    char chunk[1024];
    while (left > 0) converted.append(chunk, platform::convertText(converter, &in, &left, chunk, sizeof chunk));
    return converted;
}

}  // namespace

void startToolConsole() {
    out().failed = false;
    err().failed = false;
    bool utf8 = platform::localeIsUtf8();
    out().utf8 = utf8 && platform::ops().isTerminal(1) == 1;
    err().utf8 = utf8 && platform::ops().isTerminal(2) == 1;
}

void writeOut(const std::string& bytes) { append(out(), bytes); }

void writeErr(const std::string& bytes) {
    drain(out());  // what went before stays before
    append(err(), bytes);
    drain(err());
}

bool flushToolConsole() {
    drain(out());
    drain(err());
    return !out().failed;
}

std::string shownOut(const std::string& sjisText) { return shown(out(), sjisText); }
std::string shownErr(const std::string& sjisText) { return shown(err(), sjisText); }


bool sjisToUtf8(const std::string& sjisText, std::string* utf8) {
    platform::TextConverter* converter = sjisToUtf8Converter();
    return converter != nullptr && platform::convertExactly(converter, sjisText, utf8);
}

bool utf8ToSjis(const std::string& utf8, std::string* sjisText) {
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
    std::string utf8;
    if (sjisToUtf8(sjisText, &utf8)) return utf8;
    return nlohmann::json{{"bytes", base64(sjisText)}};
}

void writeJsonLine(const nlohmann::json& value) {
    writeOut(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace qev::tool

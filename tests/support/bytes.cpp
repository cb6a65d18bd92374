/*
 * Builds byte strings for the tests, reads numbers back out of them and reports where two of them
 * differ. The readers check their range first and assemble the value from unsigned bytes, so the
 * result does not depend on the host's byte order. A failed check is added to the current test as
 * a non-fatal failure, and the caller goes on with a usable value: 0, or the bytes converted so
 * far.
 */
#include "support/bytes.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qevtest {

std::string hex(const std::string& bytes, std::size_t limit) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        // Unsigned, since a char of 0x80 or more may be negative and would index before the table.
        auto c = static_cast<unsigned char>(bytes[i]);
        if (i != 0) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    // With limit 2, the three bytes A CR LF give "41 0d ... (3 bytes)".
    if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

bool convertBytes(const char* from, const char* to, const std::string& in, std::string* out) {
    out->clear();
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv_open " << from << " to " << to;
        return false;
    }
    // iconv takes a pointer to non-const input, so it works on a copy.
    std::string source = in;
    char* inPtr = source.data();
    std::size_t inLeft = source.size();
    bool ok = true;
    // Each pass yields up to 4096 bytes, and iconv itself moves inPtr and inLeft past what it has
    // converted. Empty input skips the loop and counts as converted.
    while (inLeft > 0 && ok) {
        char chunk[4096];
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        // E2BIG means that the chunk is full with input left, so the loop goes on. Other errors,
        // such as an invalid or cut character, end it.
        ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) || errno == E2BIG;
        // Appended before ok is tested, so what precedes a bad byte is kept.
        out->append(chunk, static_cast<std::size_t>(outPtr - chunk));
    }
    ::iconv_close(cd);
    return ok;
}

std::string sjisOf(const std::string& utf8) {
    std::string bytes;
    if (!convertBytes("UTF-8", "CP932", utf8, &bytes)) ADD_FAILURE() << "no Shift-JIS for " << hex(utf8);
    return bytes;
}

// The null test must come first, as a std::string cannot be built from a null pointer.
std::string hex(const char* text) { return text == nullptr ? "(null)" : hex(std::string(text)); }

std::string le16(std::uint16_t value) {
    // Low byte first: 0x1234 becomes 34 12.
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(std::uint32_t value) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
}

namespace {

bool fits(const std::string& bytes, std::size_t offset, std::size_t size) {
    // Subtracting avoids the overflow that offset + size could have, and the first test keeps the
    // subtraction from wrapping. Two bytes at offset 3 of 4 fail, since 2 > 1.
    if (offset <= bytes.size() && size <= bytes.size() - offset) return true;
    ADD_FAILURE() << "a " << size << "-byte number at offset " << offset << " of " << bytes.size() << " bytes";
    return false;
}

// Without the cast, a byte such as 0xFF could be sign-extended and set the higher bits of the
// number it is joined into.
std::uint32_t byteAt(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::string printable(const std::string& bytes, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return text;
}

// Rows of 16 bytes from `from` to `to`, each with its offset and its
// printable characters, in the manner of `hexdump -C`.
std::string hexDump(const std::string& bytes, std::size_t from, std::size_t to) {
    std::string dump;
    char line[32];
    // Starts at a multiple of 16, so rows of both dumps line up by offset.
    for (std::size_t row = from - from % 16; row < to && row < bytes.size(); row += 16) {
        std::snprintf(line, sizeof line, "  %08zx: ", row);
        dump += line;
        for (std::size_t i = row; i < row + 16; ++i) {
            if (i < bytes.size() && i >= from && i < to) {
                std::snprintf(line, sizeof line, "%02x ", static_cast<unsigned char>(bytes[i]));
                dump += line;
            } else {
                // Positions outside the range are padded to keep the columns in place.
                dump += "   ";
            }
        }
        dump += " |" + printable(bytes, std::max(row, from), std::min(row + 16, to)) + "|\n";
    }
    return dump;
}

}  // namespace

std::uint16_t readLe16(const std::string& bytes, std::size_t offset) {
    if (!fits(bytes, offset, 2)) return 0;
    return static_cast<std::uint16_t>(byteAt(bytes, offset) | byteAt(bytes, offset + 1) << 8);
}

std::uint32_t readLe32(const std::string& bytes, std::size_t offset) {
    if (!fits(bytes, offset, 4)) return 0;
    std::uint32_t v = 0;
    // Runs from offset + 3 down to offset, so the last byte ends up highest; testing before the
    // decrement stops the unsigned i at 0.
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | byteAt(bytes, offset + i);
    return v;
}

std::string repeat(char byte, std::size_t n) { return std::string(n, byte); }

std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

void expectBytes(const std::string& what, const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    std::size_t diff = 0;
    while (diff < expected.size() && diff < actual.size() && expected[diff] == actual[diff]) ++diff;
    // A difference at byte 100 gives 52, rounded down to 48, and the dump ends before byte 180.
    std::size_t from = diff > 48 ? diff - 48 : 0;
    from -= from % 16;
    std::size_t to = diff + 80;
    // Null when no test is running; the name is then "?".
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "?";
    std::string shown = from == 0 && to >= std::max(expected.size(), actual.size())
                            ? "" : " (bytes " + std::to_string(from) + " to " + std::to_string(to) + ")";
    ADD_FAILURE() << name << ": " << what << " differs at byte " << diff << "; expected "
                  << expected.size() << " bytes, got " << actual.size() << shown << "\n"
                  << "expected:\n" << hexDump(expected, from, std::min(to, expected.size()))
                  << "actual:\n" << hexDump(actual, from, std::min(to, actual.size()));
}

}  // namespace qevtest

// Bytes as the tests build and show them: little-endian numbers as they stand
// in the binary lists and work records, lines with CR LF, hex for failure
// messages, and a byte-for-byte comparison that shows where two texts part.
#ifndef QEV_TESTS_SUPPORT_BYTES_H
#define QEV_TESTS_SUPPORT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qevtest {

// "41 0d 0a" for the bytes A CR LF; a text longer than `limit` bytes is cut
// there and its length told.
std::string hex(const std::string& bytes, std::size_t limit = std::numeric_limits<std::size_t>::max());
// The same for a NUL-ended text; "(null)" for a null pointer.
std::string hex(const char* text);

std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);
// The number at `offset`; a number that does not fit in `bytes` is a failure
// of the current test, and reads as 0.
std::uint16_t readLe16(const std::string& bytes, std::size_t offset);
std::uint32_t readLe32(const std::string& bytes, std::size_t offset);

// A text of n bytes, each the given byte.
std::string repeat(char byte, std::size_t n);

// Lines joined as a list file holds them: each followed by CR LF.
std::string crlf(const std::vector<std::string>& lines);

// `in` converted with iconv(3) from the character set `from` to `to` (such as
// "UTF-8" and "CP932"), as far as it converts; false when some byte does not.
bool convertBytes(const char* from, const char* to, const std::string& in, std::string* out);

// The Shift-JIS (CP932) bytes of a UTF-8 text; a text that does not convert
// is a failure of the current test.
std::string sjisOf(const std::string& utf8);

// Compares two byte strings; on a difference reports a failure naming `what`
// with a hex dump of both around the first differing byte.
void expectBytes(const std::string& what, const std::string& expected, const std::string& actual);

}  // namespace qevtest

#endif

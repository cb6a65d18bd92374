// What the tests of the line parsers share: a line put into a reader's line
// buffer as the line reader leaves it, and the results a parser gives.
#ifndef QEV_TESTS_SUPPORT_LIST_READER_FIXTURE_H
#define QEV_TESTS_SUPPORT_LIST_READER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parse/list_reader.h"

namespace qevtest {

// Puts `line` (shorter than the buffer) into the reader's line buffer,
// NUL bytes behind it.
inline void putLine(qev::ListReader& reader, const std::string& line) {
    ASSERT_LT(line.size(), sizeof reader.lineBuffer);
    std::memset(reader.lineBuffer, 0, sizeof reader.lineBuffer);
    std::memcpy(reader.lineBuffer, line.data(), line.size());
}

inline constexpr qev::EntryRead kEntry{.status = qev::EntryStatus::Entry};
inline constexpr qev::EntryRead kSkipped{.status = qev::EntryStatus::Skipped};

}  // namespace qevtest

#endif

// parseDecimal: digits only, any number of leading zeros, and every value
// from 0 to 4294967295; anything else, larger numbers included, is refused.
#include "scan/decimal.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace {

using qevtest::hex;

// `value` counts only when `accepted` is true; refused rows carry 0 there as filler, and the loop
// does not compare it.
struct DecimalCase {
    const char* name;
    std::string text;
    bool accepted;
    std::uint32_t value;
};

TEST(ParseDecimal, AcceptsDigitsOnlyUpToTheLargestUnsigned) {
    // Some refused numbers are chosen to expose a missing range check: 4294967296 wraps to 0 in 32
    // bits and 18446744073709551616 wraps to 0 in 64 bits, so either could pass for a valid zero.
    // The rows with 500 and 3000 zeros show that length alone is no reason to refuse.
    const DecimalCase cases[] = {
        {"empty is 0", "", true, 0},
        {"zero", "0", true, 0},
        {"leading zeros", "0012", true, 12},
        {"long run of zeros", std::string(500, '0') + "7", true, 7},
        {"long run of zeros only", std::string(3000, '0'), true, 0},
        {"zeros before the largest value", std::string(40, '0') + "4294967295", true, 4294967295u},
        {"2^31", "2147483648", true, 2147483648u},
        {"largest value", "4294967295", true, 4294967295u},
        {"2^32 refused", "4294967296", false, 0},
        {"ten times the largest", "42949672950", false, 0},
        {"twenty nines", "99999999999999999999", false, 0},
        {"2^64 exactly", "18446744073709551616", false, 0},
        {"trailing letter", "12a", false, 0},
        {"leading blank", " 12", false, 0},
        {"trailing blank", "12 ", false, 0},
        {"plus sign", "+12", false, 0},
        {"minus one", "-1", false, 0},
        {"slash below 0", "1/", false, 0},
        {"colon above 9", "1:", false, 0},
        {"CR", "12\r", false, 0},
        {"high byte", "1\xb1", false, 0},
        {"full-width digit", "\x82\x4f", false, 0},
    };
    for (const DecimalCase& c : cases) {
        const std::optional<std::uint32_t> value = qev::parseDecimal(c.text.c_str());
        EXPECT_EQ(value.has_value(), c.accepted) << c.name << ": " << hex(c.text);
        // EXPECT_EQ lets the test go on after a failure, so the optional is checked again:
        // dereferencing it for a wrongly refused row would be undefined behaviour.
        if (c.accepted && value) {
            EXPECT_EQ(*value, c.value) << c.name << ": " << hex(c.text);
        }
    }
}

}  // namespace

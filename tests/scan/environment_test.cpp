// expandEnvironment against a fixed set of variables: defined names are
// replaced, undefined ones and lone "%" stay, and the result is never cut.
#include "scan/environment.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/platform_guard.h"
#include "system/platform.h"

namespace {

using qevtest::hex;

// The table is built on the first call and stays unchanged until the program ends, so the pointers
// that fakeEnvironment hands out remain valid after it returns.
const std::map<std::string, std::string>& variables() {
    static const std::map<std::string, std::string> table = {
        {"DOCS", "D:\\TEXT"},
        {"B", "x"},
        {"EMPTY", ""},
        {"LONG", std::string(700, 'L')},
        {"PCT", "%B%"},
    };
    return table;
}

// Null means undefined, while an empty string means defined as empty; the tests depend on the
// difference, since %EMPTY% vanishes but %NONE% stays as written.
const char* fakeEnvironment(const char* name) {
    auto found = variables().find(name);
    return found == variables().end() ? nullptr : found->second.c_str();
}

// In the first test `expected` is the expanded text; in the second it is the bare name of the
// first undefined variable, or empty when there is none.
struct ExpandCase {
    const char* name;
    std::string in;
    std::string expected;
};

TEST(ExpandEnvironment, References) {
    qevtest::OpsGuard guard;
    qev::platform::ops().environment = fakeEnvironment;
    // In "%A%B%" the undefined name does not use up the percent after it: "%A" is copied, then
    // that same percent opens %B%, giving "%Ax".
    const ExpandCase cases[] = {
        {"defined name", "%DOCS%\\A.TXT", "D:\\TEXT\\A.TXT"},
        {"undefined name unchanged", "%NONE%\\A.TXT", "%NONE%\\A.TXT"},
        {"single percent unchanged", "A%B", "A%B"},
        {"undefined then defined", "%A%B%", "%Ax"},
        {"name is case sensitive", "%docs%\\A", "%docs%\\A"},
        {"two references", "%B%%B%", "xx"},
        {"empty name", "%%B", "%%B"},
        {"defined as empty", "%EMPTY%A.TXT", "A.TXT"},
        {"value is not expanded again", "%PCT%", "%B%"},
        {"no percent", "C:\\DIR\\F.TXT", "C:\\DIR\\F.TXT"},
        {"percent at the end", "F%", "F%"},
        {"empty input", "", ""},
        {"far longer than 500 bytes", "%LONG%\\%LONG%.TXT", std::string(700, 'L') + "\\" + std::string(700, 'L') + ".TXT"},
        {"high bytes copied", "\x83\x5c%B%\xb1", "\x83\x5cx\xb1"},
    };
    for (const ExpandCase& c : cases) {
        std::string in = c.in;
        // Old text in `out` must be replaced, not appended to, even for the empty input, where the
        // result has to be empty.
        std::string out = "garbage left from before";
        qev::expandEnvironment(out, in.c_str());
        EXPECT_EQ(out, c.expected) << c.name << ": " << hex(c.in) << " gave " << hex(out);
        EXPECT_EQ(in, c.in) << c.name << ": the input was changed";
    }
}

TEST(ExpandEnvironment, TheFirstReferenceLeftAsItIs) {
    qevtest::OpsGuard guard;
    qev::platform::ops().environment = fakeEnvironment;
    // An empty name, as in "%%", and an unclosed percent, as in "50%.TXT", do not count as
    // undefined references.
    const ExpandCase cases[] = {
        {"undefined name", "%NONE%\\A.TXT", "NONE"},
        {"after a defined one", "%DOCS%\\%NONE%\\%OTHER%", "NONE"},
        {"undefined then defined", "%A%B%", "A"},
        {"all defined", "%B%%EMPTY%", ""},
        {"empty name", "%%", ""},
        {"a percent alone", "50%.TXT", ""},
        {"no percent", "A.TXT", ""},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(qev::firstUndefinedReference(c.in.c_str()), c.expected) << c.name;
}

}  // namespace

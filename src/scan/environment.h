// %NAME% references in TAG file names.
#ifndef QEV_SCAN_ENVIRONMENT_H
#define QEV_SCAN_ENVIRONMENT_H

#include <string>

namespace qev {

// Copies `in` into `out`, replacing each %NAME% whose NAME is a defined
// environment variable (exact case) by its value. A "%" that opens no defined
// name is copied as it is, and its partner "%" may open the next reference:
// with A undefined and B = x, %A%B% gives %Ax. The result is never cut.
void expandEnvironment(std::string& out, const char* in);

// The NAME of the first %NAME% reference in `in` that expandEnvironment
// leaves as it is, for NAME is not a defined variable; "" when there is none
// (an empty NAME, as in "%%", counts as none).
std::string firstUndefinedReference(const char* in);

}  // namespace qev

#endif

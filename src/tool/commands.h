// The subcommands of qevtool. Each returns the process's exit status.
#ifndef QEV_TOOL_COMMANDS_H
#define QEV_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "tool/list_file.h"

namespace qev::tool {

inline constexpr int kStatusFound = 0;
inline constexpr int kStatusClean = 0;
inline constexpr int kStatusNotFound = 1;
inline constexpr int kStatusProblems = 1;
inline constexpr int kStatusTrouble = 2;

struct FindOptions {
    // Keys as typed, in the locale's character set: converted, upper-cased
    // and cut to their first word here.
    std::vector<std::string> keys;
    std::string keysFile;  // one key a line; "-" standard input; "" none
    std::vector<std::string> indexes;
    bool prefix = false;  // every key that begins with a key given
    bool list = false;    // every key of the index, once
    bool json = false;
    bool utf8 = false;    // -U: a text index is read as UTF-8, as qev -U reads it
};

struct CheckOptions {
    std::vector<std::string> files;
    bool references = false;  // --files
    bool json = false;
    bool utf8 = false;  // -U: a text list is read as UTF-8, as qev -U reads it
    TextKind kind = TextKind::Detect;
    std::string base;  // --base: the folder TAG file names are found from; "" the current one
};

struct DumpOptions {
    std::vector<std::string> files;
    bool json = false;
    ListOptions list;  // -U, --as, --base
};

// 0 some line found, 1 none, 2 an index could not be read or is unsound.
int runFind(const FindOptions& options);
// 0 clean, 1 problems found, 2 a file could not be read.
int runCheck(const CheckOptions& options);
// 0, or 2 when a list could not be read or walked.
int runDump(const DumpOptions& options);

// "qevtool: FILE: reason" on standard error.
void reportTrouble(const std::string& path, const std::string& reason);

}  // namespace qev::tool

#endif

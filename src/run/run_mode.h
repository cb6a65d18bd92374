// The command line: QEV MODE [NAME | OPTION] ...
//
// MODE is three letters in any case: the input kind (T or I), the output
// format (B or T) and the output kind (T or I). An option is "-" or "/" and
// one of L, P, D, Q, S, U. Any other argument is a file name, and so is one that
// begins with "/" and is longer than two bytes (an absolute path): the first
// is the input name, the second the output name; a third is refused. File
// names have no length limit.
#ifndef QEV_RUN_RUN_MODE_H
#define QEV_RUN_RUN_MODE_H

#include <cstdint>
#include <string>

#include "formats/list_form.h"
#include "locate/conversion_option.h"
#include "system/exit_code.h"

namespace qev {

struct RunMode {
    std::int16_t inputKind = -1;
    std::int16_t outputFormat = -1;
    std::int16_t outputKind = -1;
    ConversionOption conversion = None;
    std::uint16_t workDump = 0;
    std::uint16_t quiet = 0;  // -Q: no progress line, running count or measuring text
    std::uint16_t utf8 = 0;   // -U: a text input list is UTF-8
    std::uint16_t strict = 0; // -S: a refused line or an unconverted entry fails the run
    std::uint16_t modeFlags = 0;  // the bits of formats/list_form.h
    std::string inputName;
    std::string outputName;
};

// Fills `mode` from the arguments (the program's path first). Returns 0 when
// the command line is accepted, 1 when it is refused (the caller then shows
// the usage text); `refused` then points at the argument refused, or is null
// when there was no argument at all. Only the input-binary bit of
// `modeFlags` is left open.
ExitCode parseCommandLine(int argc, const char* const* argv, RunMode& mode, const char** refused = nullptr);

// The modeFlags of a mode whose kinds and format are set, with the
// input-binary bit as given.
std::uint16_t modeFlagsOf(const RunMode& mode, bool inputBinary);

enum class InfoRequest { None, Help, Version };

// "--help" or "--version" in the place of the mode.
InfoRequest findInfoRequest(int argc, const char* const* argv);

}  // namespace qev

#endif

#include "run/run_mode.h"

#include <cstring>

#include "output/output_modes.h"
#include "scan/sjis.h"

namespace qev {
namespace {

// The letter of a one-letter argument part: `text` must hold exactly one
// character, else 0.
char singleLetter(const char* text) {
    if (text[0] == '\0' || text[1] != '\0') return 0;
    return upperAscii(text[0]);
}

// An option: every argument that begins with "-", and one that begins with
// "/" and has at most one byte after it. A longer "/..." is an absolute path.
bool isOption(const char* arg) { return arg[0] == '-' || (arg[0] == '/' && (arg[1] == '\0' || arg[2] == '\0')); }

ExitCode refuse(const char* arg, const char** refused) {
    if (refused != nullptr) *refused = arg;
    return kUsage;
}


// The three letters of the mode, with the input name to take when none is
// given; false when they are not a mode.
bool parseModeLetters(const char* modeArg, RunMode& mode, const char** defaultInput) {
    switch (upperAscii(modeArg[0])) {
    case 'I': mode.inputKind = IndexList; *defaultInput = "ZELKO.IDX"; break;
    case 'T': mode.inputKind = TagList; *defaultInput = "ZELKO.TGL"; break;
    default: return false;
    }
    switch (upperAscii(modeArg[1])) {
    case 'B': mode.outputFormat = Binary; break;
    case 'T': mode.outputFormat = Text; break;
    default: return false;
    }
    switch (singleLetter(modeArg + 2)) {
    case 'I': mode.outputKind = IndexList; break;
    case 'T': mode.outputKind = TagList; break;
    default: return false;
    }
    mode.modeFlags = modeFlagsOf(mode, false);
    return true;
}

// One option (after its "-" or "/"); false when it is none of ours.
bool parseOption(const char* letters, RunMode& mode) {
    switch (singleLetter(letters)) {
    case 'D': mode.workDump = 1; return true;
    case 'L': mode.conversion = Line; return true;
    case 'P': mode.conversion = Pointer; return true;
    case 'Q': mode.quiet = 1; return true;
    case 'S': mode.strict = 1; return true;
    case 'U': mode.utf8 = 1; return true;
    default: return false;
    }
}

// The input name with the extension of the output in place of its own. Only
// a "." in the last path component starts an extension.
std::string defaultOutputName(const RunMode& mode) {
    std::string name = mode.inputName;
    std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + outputModeOf(mode.modeFlags).extension;
}

}  // namespace

InfoRequest findInfoRequest(int argc, const char* const* argv) {
    if (argc < 2) return InfoRequest::None;
    if (std::strcmp(argv[1], "--help") == 0) return InfoRequest::Help;
    if (std::strcmp(argv[1], "--version") == 0) return InfoRequest::Version;
    return InfoRequest::None;
}

ExitCode parseCommandLine(int argc, const char* const* argv, RunMode& mode, const char** refused) {
    if (refused != nullptr) *refused = nullptr;
    if (argc < 2) return kUsage;
    const char* defaultInput = nullptr;
    if (!parseModeLetters(argv[1], mode, &defaultInput)) return refuse(argv[1], refused);

    bool haveInput = false;
    bool haveOutput = false;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (isOption(arg)) {
            if (!parseOption(arg + 1, mode)) return refuse(arg, refused);
        } else if (!haveInput) {
            mode.inputName = arg;
            haveInput = !mode.inputName.empty();
        } else if (!haveOutput) {
            mode.outputName = arg;
            haveOutput = !mode.outputName.empty();
        } else {
            return refuse(arg, refused);
        }
    }
    if (!haveInput) mode.inputName = defaultInput;
    if (!haveOutput) mode.outputName = defaultOutputName(mode);
    if (mode.outputKind == TagList && mode.outputFormat == Binary) mode.conversion = Pointer;
    return kSuccess;
}

std::uint16_t modeFlagsOf(const RunMode& mode, bool inputBinary) {
    std::uint16_t flags = 0;
    if (inputBinary) flags |= kInputBinary;
    if (mode.inputKind == IndexList) flags |= kInputIndex;
    if (mode.outputFormat == Binary) flags |= kOutputBinary;
    if (mode.outputKind == IndexList) flags |= kOutputIndex;
    return flags;
}

}  // namespace qev

// parseCommandLine: the eight modes, option forms, file names in any order
// with options, default and derived names, and every command line refused.
#include "run/run_mode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qev::Binary;
using qev::IndexList;
using qev::Line;
using qev::None;
using qev::Pointer;
using qev::TagList;
using qev::Text;

// One command line that must be accepted, with every field expected from it. The three letters of
// the mode set inputKind, outputFormat and outputKind in that order, so "ITT" reads an IndexList
// and writes a TagList as Text.
struct ModeCase {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    std::int16_t inputKind;
    std::int16_t outputFormat;
    std::int16_t outputKind;
    // None unless -L or -P is given, and the later of the two wins. A binary TagList is the
    // exception: TBT and IBT expect Pointer with no option and even with -L.
    qev::ConversionOption conversion;
    // 1 once -D is given; giving it twice still leaves 1.
    std::uint16_t workDump;
    // A sum taken from the mode alone: 2 for IndexList input, 4 for Binary output, 8 for IndexList
    // output. IBT is 2 + 4 = 6 and IBI is 2 + 4 + 8 = 14. Options do not change it.
    std::uint16_t modeFlags;
    // Without a name on the command line this is ZELKO.TGL for TagList input and ZELKO.IDX for
    // IndexList input.
    std::string inputName;
    // The second name if there is one, else the input name with a new extension: .TXT for Text,
    // .KGL for a Binary TagList, .BDX for a Binary IndexList. Only a dot after the last slash
    // starts an extension, so "../a.b/c.d" gives "../a.b/c.KGL" but "dir.v2/TAGS" gives
    // "dir.v2/TAGS.TXT".
    std::string outputName;
};

// Puts each argument in brackets for failure messages, so that an empty one or a trailing blank
// can be seen: {"TTT", "-L "} prints as "qev [TTT] [-L ]".
std::string joined(const std::vector<std::string>& args) {
    std::string text = "qev";
    for (const std::string& arg : args) text += " [" + arg + "]";
    return text;
}

// Builds argv as main receives it: the program's name, the arguments, then a null pointer that the
// count leaves out. The pointers lead into the strings of args, so they hold only while args
// lives.
qev::ExitCode parse(const std::vector<std::string>& args, qev::RunMode& mode) {
    std::vector<const char*> argv = {"qev"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    return qev::parseCommandLine(static_cast<int>(args.size() + 1), argv.data(), mode);
}

TEST(ParseCommandLine, AcceptedCommandLines) {
    // With its extension the name is 304 bytes long, and both names must come through uncut.
    const std::string longName(300, 'n');
    const ModeCase cases[] = {
        // The eight modes with an input named LIST.DAT.
        {"TTT", {"TTT", "LIST.DAT"}, TagList, Text, TagList, None, 0, 0, "LIST.DAT", "LIST.TXT"},
        {"TTI", {"TTI", "LIST.DAT"}, TagList, Text, IndexList, None, 0, 8, "LIST.DAT", "LIST.TXT"},
        {"TBT", {"TBT", "LIST.DAT"}, TagList, Binary, TagList, Pointer, 0, 4, "LIST.DAT", "LIST.KGL"},
        {"TBI", {"TBI", "LIST.DAT"}, TagList, Binary, IndexList, None, 0, 12, "LIST.DAT", "LIST.BDX"},
        {"ITT", {"ITT", "LIST.DAT"}, IndexList, Text, TagList, None, 0, 2, "LIST.DAT", "LIST.TXT"},
        {"ITI", {"ITI", "LIST.DAT"}, IndexList, Text, IndexList, None, 0, 10, "LIST.DAT", "LIST.TXT"},
        {"IBT", {"IBT", "LIST.DAT"}, IndexList, Binary, TagList, Pointer, 0, 6, "LIST.DAT", "LIST.KGL"},
        {"IBI", {"IBI", "LIST.DAT"}, IndexList, Binary, IndexList, None, 0, 14, "LIST.DAT", "LIST.BDX"},
        // Letter case of the mode.
        {"tbi", {"tbi", "LIST.DAT"}, TagList, Binary, IndexList, None, 0, 12, "LIST.DAT", "LIST.BDX"},
        {"tBi", {"tBi", "LIST.DAT"}, TagList, Binary, IndexList, None, 0, 12, "LIST.DAT", "LIST.BDX"},
        {"iTt", {"iTt", "LIST.DAT"}, IndexList, Text, TagList, None, 0, 2, "LIST.DAT", "LIST.TXT"},
        {"ibT", {"ibT", "LIST.DAT"}, IndexList, Binary, TagList, Pointer, 0, 6, "LIST.DAT", "LIST.KGL"},
        // Options in both forms and both cases.
        {"-L", {"TTT", "-L"}, TagList, Text, TagList, Line, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"-l", {"TTT", "-l"}, TagList, Text, TagList, Line, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"/L", {"TTT", "/L"}, TagList, Text, TagList, Line, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"/l", {"TTT", "/l"}, TagList, Text, TagList, Line, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"-p", {"TTT", "-p"}, TagList, Text, TagList, Pointer, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"/P", {"TTT", "/P"}, TagList, Text, TagList, Pointer, 0, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"-d", {"TTT", "-d"}, TagList, Text, TagList, None, 1, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"/D twice", {"TTT", "/D", "-D"}, TagList, Text, TagList, None, 1, 0, "ZELKO.TGL", "ZELKO.TXT"},
        {"-L then -P", {"TTI", "-L", "-P"}, TagList, Text, IndexList, Pointer, 0, 8, "ZELKO.TGL", "ZELKO.TXT"},
        {"-P then -L", {"TTI", "-P", "/l"}, TagList, Text, IndexList, Line, 0, 8, "ZELKO.TGL", "ZELKO.TXT"},
        {"TBT with -L", {"TBT", "-L"}, TagList, Binary, TagList, Pointer, 0, 4, "ZELKO.TGL", "ZELKO.KGL"},
        {"IBT with -L", {"IBT", "-L", "X"}, IndexList, Binary, TagList, Pointer, 0, 6, "X", "X.KGL"},
        {"IBI with -L", {"IBI", "-L"}, IndexList, Binary, IndexList, Line, 0, 14, "ZELKO.IDX", "ZELKO.BDX"},
        // File names and options in any order after the mode.
        {"two names", {"TTI", "IN.LST", "OUT.IDX"}, TagList, Text, IndexList, None, 0, 8, "IN.LST", "OUT.IDX"},
        {"options between names", {"TTI", "-L", "IN", "-P", "OUT", "-D"}, TagList, Text, IndexList, Pointer, 1, 8, "IN",
         "OUT"},
        {"option before the name", {"ITI", "/D", "A.B"}, IndexList, Text, IndexList, None, 1, 10, "A.B", "A.TXT"},
        // Default and derived names.
        {"ITT defaults", {"ITT"}, IndexList, Text, TagList, None, 0, 2, "ZELKO.IDX", "ZELKO.TXT"},
        {"TBT defaults", {"TBT"}, TagList, Binary, TagList, Pointer, 0, 4, "ZELKO.TGL", "ZELKO.KGL"},
        {"IBI defaults", {"IBI"}, IndexList, Binary, IndexList, None, 0, 14, "ZELKO.IDX", "ZELKO.BDX"},
        {"last dot counts", {"TTT", "A.B.DAT"}, TagList, Text, TagList, None, 0, 0, "A.B.DAT", "A.B.TXT"},
        {"no dot", {"TBI", "LIST"}, TagList, Binary, IndexList, None, 0, 12, "LIST", "LIST.BDX"},
        {"dot in a directory only", {"TTT", "dir.v2/TAGS"}, TagList, Text, TagList, None, 0, 0, "dir.v2/TAGS",
         "dir.v2/TAGS.TXT"},
        {"dot directory", {"TTT", "./TAGS"}, TagList, Text, TagList, None, 0, 0, "./TAGS", "./TAGS.TXT"},
        {"dots in directory and name", {"TBT", "../a.b/c.d"}, TagList, Binary, TagList, Pointer, 0, 4, "../a.b/c.d",
         "../a.b/c.KGL"},
        {"input already .TXT", {"TTT", "LIST.TXT"}, TagList, Text, TagList, None, 0, 0, "LIST.TXT", "LIST.TXT"},
        {"names kept as typed", {"ITI", "lower.idx", "Out.Txt"}, IndexList, Text, IndexList, None, 0, 10, "lower.idx",
         "Out.Txt"},
        {"empty argument is no name", {"TTT", "", "OUT"}, TagList, Text, TagList, None, 0, 0, "OUT", "OUT.TXT"},
        {"empty argument between names", {"TTT", "A", "", "B"}, TagList, Text, TagList, None, 0, 0, "A", "B"},
        {"long name", {"TTT", longName + ".DAT"}, TagList, Text, TagList, None, 0, 0, longName + ".DAT",
         longName + ".TXT"},
        // A "/" argument longer than two bytes is an absolute path.
        {"absolute input", {"TTT", "/srv/lists/in.tgl"}, TagList, Text, TagList, None, 0, 0, "/srv/lists/in.tgl",
         "/srv/lists/in.TXT"},
        {"absolute names and options", {"TBI", "/L", "/ab", "-P", "/b/c.bdx", "/D"}, TagList, Binary, IndexList,
         Pointer, 1, 12, "/ab", "/b/c.bdx"},
        {"slash and two letters is a name", {"TTT", "/LP"}, TagList, Text, TagList, None, 0, 0, "/LP", "/LP.TXT"},
    };
    for (const ModeCase& c : cases) {
        // A new RunMode for each row, so that no option of an earlier row can carry over into this
        // one.
        qev::RunMode mode;
        ASSERT_EQ(parse(c.args, mode), 0) << c.name << ": " << joined(c.args);
        // No row uses -Q, -U or -S, so all three flags must stay 0 whatever else is given.
        EXPECT_EQ(mode.quiet, 0) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.utf8, 0) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.strict, 0) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.inputKind, c.inputKind) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.outputFormat, c.outputFormat) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.outputKind, c.outputKind) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.conversion, c.conversion) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.workDump, c.workDump) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.modeFlags, c.modeFlags) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.inputName, c.inputName) << c.name << ": " << joined(c.args);
        EXPECT_EQ(mode.outputName, c.outputName) << c.name << ": " << joined(c.args);
    }
}

// -Q (quiet), -S (strict) and -U (a UTF-8 list) set their own flag and nothing else.
TEST(ParseCommandLine, QuietStrictAndUtf8InEitherFormAndCase) {
    for (const char* option : {"-Q", "-q", "/Q", "/q", "-S", "-s", "/S", "/s", "-U", "-u", "/U", "/u"}) {
        qev::RunMode mode;
        // The option stands between the name and -P, so the parser must carry on after it for
        // Pointer to be set. The argument strings are gone once this statement ends, so the names
        // checked below must not point into them.
        ASSERT_EQ(parse({"TTT", "IN", option, "-P"}, mode), 0) << option;
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: 'q' (0x71) becomes
        // 'Q' (0x51), and 'Q' stays as it is.
        const char letter = static_cast<char>(option[1] & ~0x20);
        EXPECT_EQ(mode.quiet, letter == 'Q' ? 1 : 0) << option;
        EXPECT_EQ(mode.strict, letter == 'S' ? 1 : 0) << option;
        EXPECT_EQ(mode.utf8, letter == 'U' ? 1 : 0) << option;
        EXPECT_EQ(mode.conversion, Pointer) << option;
        EXPECT_EQ(mode.inputName, "IN") << option;
        EXPECT_EQ(mode.outputName, "IN.TXT") << option;
    }
}

// The mode must come first, so an option or a name in its place is the argument refused. After it,
// anything that starts with "-" is read as an option, even "-list.txt", and so is "/" with at most
// one letter. A third name is refused itself, wherever options stand between the names.
TEST(ParseCommandLine, RefusedCommandLinesNameTheArgumentRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int refused;  // index into args of the argument refused, -1 for none
    };
    const Case cases[] = {
        {"no argument", {}, -1},
        {"empty mode", {""}, 0},
        {"four letters", {"TBIX"}, 0},
        {"two letters", {"TB"}, 0},
        {"one letter", {"T"}, 0},
        {"X as input kind", {"XTT"}, 0},
        {"X as output format", {"TXT"}, 0},
        {"X as output kind", {"TTX"}, 0},
        {"B as output kind", {"TTB"}, 0},
        {"I as output format", {"TIT"}, 0},
        {"mode with a blank after it", {"TTT "}, 0},
        {"whole word as mode", {"TAG"}, 0},
        {"option first", {"-L", "TTT"}, 0},
        {"name first", {"LIST", "TTT"}, 0},
        {"absolute name first", {"/srv/list", "TTT"}, 0},
        {"help after the mode", {"TTT", "--help"}, 1},
        {"dash alone", {"TTT", "-"}, 1},
        {"slash alone", {"TTT", "/"}, 1},
        {"unknown option", {"TTT", "-X"}, 1},
        {"unknown slash option", {"TTT", "/x"}, 1},
        {"slash and one letter is an option", {"TTT", "/a"}, 1},
        {"whole word option", {"TTT", "-Line"}, 1},
        {"double dash", {"TTT", "--"}, 1},
        {"two option letters", {"TTT", "-LP"}, 1},
        {"U with another letter", {"TTT", "-UL"}, 1},
        {"option with a blank", {"TTT", "-L "}, 1},
        {"dash name is an option", {"TTT", "-list.txt"}, 1},
        {"three names", {"TTT", "A", "B", "C"}, 3},
        {"three names with options", {"TTT", "-L", "A", "/D", "B", "-P", "C"}, 6},
        {"three absolute names", {"TTT", "/a/1", "/a/2", "/a/3"}, 3},
        {"bad option after good ones", {"TTT", "A", "-L", "-Q", "-H"}, 4},
    };
    for (const Case& c : cases) {
        qev::RunMode mode;
        // Built here and not through parse(), because the check below needs the very pointers that
        // were passed in. No null pointer follows the last argument, so the count alone tells the
        // parser where to stop.
        std::vector<const char*> argv = {"qev"};
        for (const std::string& arg : c.args) argv.push_back(arg.c_str());
        // Neither null nor an entry of argv, so a parser that never writes to it fails whichever
        // check applies.
        const char* refused = "not set";
        EXPECT_EQ(qev::parseCommandLine(static_cast<int>(argv.size()), argv.data(), mode, &refused), qev::kUsage)
            << c.name << ": " << joined(c.args);
        // Both checks compare addresses, not text: the parser must hand back the argv entry
        // itself, or null when there was no argument to blame. The 1 added skips the program's
        // name, so 3 for "TTT A B C" means argv[4], the "C".
        if (c.refused < 0)
            EXPECT_EQ(refused, nullptr) << c.name;
        else
            EXPECT_EQ(refused, argv[static_cast<std::size_t>(c.refused) + 1]) << c.name << ": " << joined(c.args);
    }
}

}  // namespace

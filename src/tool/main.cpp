// qevtool: looks into the lists that qev reads and writes. find shows the
// index lines of a key, check tells whether a list is sound before it is
// trusted, dump lists the entries of any list for scripts, places lists them
// as places for an editor, tags makes a tags file of their keys.
#include <algorithm>
#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scan/sjis.h"
#include "system/platform.h"
#include "tool/command_parser.h"
#include "tool/commands.h"
#include "tool/places.h"
#include "tool/tags.h"
#include "tool/tool_console.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace {

using qev::tool::TextKind;

// What the refusals list as accepted.
constexpr const char* kSubcommands = "find|check|dump|places|tags";
constexpr const char* kKinds = "tag|index";

// The kind that --as names, in either case; Detect for any other word.
TextKind kindNamed(std::string word) {
    for (char& c : word) c = qev::upperAscii(c);
    if (word == "TAG") return TextKind::Tag;
    if (word == "INDEX") return TextKind::Index;
    return TextKind::Detect;
}

// -U, which reads a text list as UTF-8.
void addUtf8Option(CLI::App* command, bool* utf8) {
    command->add_flag("-U", *utf8, "Read a text list as UTF-8, as qev -U reads it");
}

// --base DIR, the folder TAG file names are found from.
void addBaseOption(CLI::App* command, std::string* base) {
    command->add_option("--base", *base, "Find TAG file names from DIR instead of the current folder")
        ->type_name("DIR");
}

void addKindOption(CLI::App* command, TextKind* kind) {
    command
        ->add_option_function<std::string>(
            "--as", [kind](const std::string& word) { *kind = kindNamed(word); },
            "Read a text list as this kind instead of guessing")
        ->option_text(kKinds)
        ->check(CLI::Validator(
            [](const std::string& word) {
                if (kindNamed(word) != TextKind::Detect) return std::string();
                return "\"" + word + "\" is not a kind of list; the kinds are " + kKinds;
            },
            ""));
}

// The number of one-byte edits that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The name nearest to a word that was refused, when it is near enough to be
// what was meant (a slip of a key or two, or the word begun); "" otherwise.
std::string nearest(const std::string& word, const std::vector<std::string>& names) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        std::size_t distance = editDistance(word, name);
        if (name.size() > word.size() && name.compare(0, word.size(), word) == 0 && word.size() > 2) distance = 1;
        if (best.empty() || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return !best.empty() && bestDistance <= std::max<std::size_t>(1, word.size() / 3) ? best : "";
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
    const std::string name = nearest(word, names);
    return name.empty() ? "" : " (did you mean \"" + name + "\"?)";
}

// The options of a subcommand as they are typed: "--files", "-U".
std::vector<std::string> optionNames(const CLI::App* command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command->get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

// A refused command line in plain words: what was wrong, what is accepted,
// and where the usage of the command in question is.
std::string refusal(const CLI::App* app, const CLI::Error& error) {
    std::vector<CLI::App*> chosen = app->get_subcommands();
    std::string command = "qevtool";
    std::string what = error.what();
    if (!chosen.empty()) {
        command += " " + chosen.front()->get_name();
        // The word refused, which CLI11 names at the end of its message.
        const std::string::size_type colon = what.rfind(": ");
        const std::string word = colon == std::string::npos ? "" : what.substr(colon + 2);
        if (error.get_name() == "ArgumentMismatch" && what.rfind("--as:", 0) == 0)
            what = std::string("--as needs a kind: ") + kKinds;
        else if (error.get_name() == "RequiredError" && what.find("KEY/INDEX") != std::string::npos)
            what = "a KEY and an INDEX are required, or an INDEX after -e, --keys or --list";
        else if (what.rfind("The following argument", 0) == 0 && word.rfind('-', 0) == 0 && word.find(' ') == std::string::npos)
            what = "unknown option \"" + word + "\"" + didYouMean(word.substr(0, word.find('=')), optionNames(chosen.front()));
    } else if (error.get_name() == "RequiredError") {
        // No subcommand was recognised: say what stood in its place.
        std::vector<std::string> left = app->remaining();
        const std::vector<std::string> subcommands = {"find", "check", "dump", "places"};
        if (left.empty())
            what = std::string("a subcommand is required: ") + kSubcommands;
        else if (left.front().rfind('-', 0) == 0)
            what = "unknown option \"" + left.front() + "\"" + didYouMean(left.front(), {"--help", "--version"}) +
                   "; a subcommand is required: " + kSubcommands;
        else
            what = "\"" + left.front() + "\" is not a subcommand" + didYouMean(left.front(), subcommands) +
                   "; the subcommands are " + kSubcommands;
    }
    return command + ": " + what + "\nRun \"" + command + " --help\" for its usage.\n";
}

// Parses the command line. True when a subcommand is to run; otherwise the
// help, the version or the refusal is written and `status` set.
bool parseCommandLine(CLI::App& app, int argc, char** argv, int* status) {
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        *status = app.exit(e, out, err) == 0 ? 0 : qev::tool::kStatusTrouble;
        qev::tool::writeOut(out.str());
        qev::tool::writeErr(err.str());
        return false;
    }
}

// Without a key from an option, the first argument of find is the key and
// the others are indexes. False, with the status, when no index is left.
bool takeFindArguments(const std::vector<std::string>& arguments, qev::tool::FindOptions& find, int* status) {
    auto indexes = arguments.begin();
    if (find.keys.empty() && find.keysFile.empty() && !find.list) find.keys.push_back(*indexes++);
    find.indexes.assign(indexes, arguments.end());
    if (!find.indexes.empty()) return true;
    qev::tool::writeErr("qevtool find: no index is named\nRun \"qevtool find --help\" for its usage.\n");
    *status = qev::tool::kStatusTrouble;
    return false;
}

// What the command line sets, and the subcommands that were set up.
struct Commands {
    bool raw = false;
    qev::tool::FindOptions find;
    std::vector<std::string> findArguments;
    qev::tool::CheckOptions check;
    qev::tool::DumpOptions dump;
    qev::tool::PlacesOptions places;
    qev::tool::TagsOptions tags;
    CLI::App* findCommand = nullptr;
    CLI::App* checkCommand = nullptr;
    CLI::App* dumpCommand = nullptr;
    CLI::App* placesCommand = nullptr;
    CLI::App* tagsCommand = nullptr;
};

void addFind(CLI::App& app, Commands& commands) {
    qev::tool::FindOptions& find = commands.find;
    CLI::App* findCommand = app.add_subcommand("find", "The index lines of a key, of several, or every key");
    findCommand->add_flag("--json", find.json, "One JSON object a line");
    findCommand->add_option("-e,--key", find.keys, "A key to look up (may be given again); then every argument is an index")
        ->allow_extra_args(false)
        ->type_name("KEY");
    findCommand->add_option("--keys", find.keysFile, "Keys one a line from FILE, or - for standard input")
        ->type_name("FILE");
    findCommand->add_flag("--prefix", find.prefix, "Every key that begins with a key given");
    findCommand->add_flag("--list", find.list, "Every key of the index, once");
    findCommand->add_flag("--raw", commands.raw, "The lists' own bytes, not the locale's character set");
    addUtf8Option(findCommand, &find.utf8);
    findCommand->add_option("KEY/INDEX", commands.findArguments, "KEY and INDEX..., or INDEX... after --key, --keys or --list")
        ->type_name("")
        ->required();
    commands.findCommand = findCommand;
}

void addCheck(CLI::App& app, Commands& commands) {
    qev::tool::CheckOptions& check = commands.check;
    CLI::App* checkCommand = app.add_subcommand("check", "Every rule a list that qev writes obeys");
    checkCommand->add_flag("--files", check.references, "Also check the TAG files the entries point into");
    checkCommand->add_flag("--json", check.json, "One JSON object a line");
    checkCommand->add_flag("--raw", commands.raw, "The lists' own bytes, not the locale's character set");
    addUtf8Option(checkCommand, &check.utf8);
    addBaseOption(checkCommand, &check.base);
    addKindOption(checkCommand, &check.kind);
    checkCommand->add_option("FILE", check.files, "Lists of any form")->required();
    commands.checkCommand = checkCommand;
}

void addDump(CLI::App& app, Commands& commands) {
    qev::tool::DumpOptions& dump = commands.dump;
    CLI::App* dumpCommand = app.add_subcommand("dump", "Every entry of a list, one a line");
    dumpCommand->add_flag("--json", dump.json, "One JSON object a line (JSON Lines)");
    dumpCommand->add_flag("--raw", commands.raw, "The lists' own bytes, not the locale's character set");
    addUtf8Option(dumpCommand, &dump.list.utf8);
    addKindOption(dumpCommand, &dump.list.kind);
    addBaseOption(dumpCommand, &dump.list.base);
    dumpCommand->add_option("FILE", dump.files, "Lists of any form, or - for standard input")->required();
    commands.dumpCommand = dumpCommand;
}

// The options of the subcommands that find the TAG files of lists.
void addListsOptions(CLI::App* command, qev::tool::ListsOptions& lists, bool* raw) {
    command->add_flag("--raw", *raw, "The lists' own bytes, not the locale's character set");
    addBaseOption(command, &lists.base);
    addUtf8Option(command, &lists.utf8);
    addKindOption(command, &lists.kind);
    command->add_option("LIST", lists.lists, "Lists of any form, or - for standard input")->required();
}

void addPlaces(CLI::App& app, Commands& commands) {
    CLI::App* placesCommand = app.add_subcommand(
        "places", "Every entry as PATH:LINE:COLUMN:TEXT, as a grep tool's --vimgrep writes a match, for an editor");
    addListsOptions(placesCommand, commands.places.lists, &commands.raw);
    commands.placesCommand = placesCommand;
}

void addTags(CLI::App& app, Commands& commands) {
    CLI::App* tagsCommand = app.add_subcommand("tags", "A tags file of every key, for an editor to jump to it");
    tagsCommand->add_flag("--etags", commands.tags.etags, "An Emacs TAGS file instead of a vi tags file");
    addListsOptions(tagsCommand, commands.tags.lists, &commands.raw);
    commands.tagsCommand = tagsCommand;
}

// Sets up the subcommand that the first argument names, and only it: a
// subcommand's options are all written after it, so the others could not
// take part. Without one named (the usage of all, the version, a refusal)
// every subcommand is set up.
void addSubcommands(CLI::App& app, Commands& commands, int argc, char** argv) {
    struct Named {
        const char* name;
        void (*add)(CLI::App&, Commands&);
    };
    static constexpr Named kNamed[] = {{"find", addFind}, {"check", addCheck}, {"dump", addDump}, {"places", addPlaces},
                                       {"tags", addTags}};
    if (argc > 1) {
        for (const Named& named : kNamed) {
            if (std::string_view(argv[1]) == named.name) {
                named.add(app, commands);
                return;
            }
        }
    }
    for (const Named& named : kNamed) named.add(app, commands);
}

bool chosen(const CLI::App* command) { return command != nullptr && command->parsed(); }

// The plainest lookup, `find KEY INDEX...` with no word that begins with
// "-", as the parser would take it: the key and the indexes. Taken without
// setting up the parser, whose set-up would cost a single lookup more than
// the lookup itself.
bool plainFind(int argc, char** argv, qev::tool::FindOptions& find) {
    if (argc < 4 || std::string_view(argv[1]) != "find") return false;
    for (int k = 2; k < argc; ++k)
        if (argv[k][0] == '-') return false;
    find.keys.emplace_back(argv[2]);
    find.indexes.assign(argv + 3, argv + argc);
    return true;
}

// Writes out what is left, and makes a failed write of the results trouble;
// but a reader of the results that went away (| head) leaves the status
// that the results so far give, without a word.
int finish(int status, bool results) {
    if (!qev::tool::flushToolConsole()) {
        if (results && qev::tool::outputReaderGone()) return status;
        // Results, help or version that did not reach standard output are
        // no success.
        qev::tool::writeErr("qevtool: standard output: write error\n");
        return qev::tool::kStatusTrouble;
    }
    return status;
}

int run(int argc, char** argv) {
    if (qev::tool::FindOptions find; plainFind(argc, argv, find)) {
        qev::tool::startToolConsole();
        return finish(qev::tool::runFind(find), true);
    }
    qev::tool::startStandardStreams();
    CLI::App app{"qevtool: find a key in an index, check a list, dump any list, list its places, make tags"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qevtool ") + QEV_VERSION);
    app.failure_message(refusal);
    Commands commands;
    addSubcommands(app, commands, argc, argv);

    qev::tool::startToolConsole();
    int status = qev::tool::kStatusTrouble;
    bool results = false;
    if (parseCommandLine(app, argc, argv, &status) &&
        (!chosen(commands.findCommand) ||
         takeFindArguments(commands.findArguments, commands.find, &status))) {
        // Looked at again, now that --raw is known.
        qev::tool::startToolConsole(commands.raw);
        results = true;
        if (chosen(commands.findCommand)) status = qev::tool::runFind(commands.find);
        else if (chosen(commands.checkCommand)) status = qev::tool::runCheck(commands.check);
        else if (chosen(commands.dumpCommand)) status = qev::tool::runDump(commands.dump);
        else if (chosen(commands.placesCommand)) status = qev::tool::runPlaces(commands.places);
        else if (chosen(commands.tagsCommand)) status = qev::tool::runTags(commands.tags);
    }
    return finish(status, results);
}

}  // namespace

int main(int argc, char** argv) {
    // As qev does: no file opened later takes the place of a closed standard
    // descriptor, and a reader that went away (| head) is a failed write of
    // the results, not a silent death.
    qev::platform::ops().openStandardDescriptors();
    qev::platform::ops().catchSignals();
    // An exception that gets this far (in practice a failed allocation) ends
    // the run as other trouble does: a message and the trouble status, not an
    // abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Said without asking for memory, which has just run out.
        static constexpr char kOutOfMemory[] = "qevtool: out of memory: the list is too large for the memory allowed\n";
        qev::platform::ops().writeConsole(2, kOutOfMemory, sizeof kOutOfMemory - 1);
        return qev::tool::kStatusTrouble;
    } catch (const std::exception& e) {
        qev::tool::writeErr(std::string("qevtool: ") + e.what() + "\n");
        return qev::tool::kStatusTrouble;
    }
}

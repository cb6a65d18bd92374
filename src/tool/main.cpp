// qevtool: looks into the lists that qev reads and writes. find shows the
// index lines of a key, check tells whether a list is sound before it is
// trusted, dump lists the entries of any list for scripts.
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "scan/sjis.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace {

using qev::tool::TextKind;

// What the refusals list as accepted.
constexpr const char* kSubcommands = "find|check|dump";
constexpr const char* kKinds = "tag|index";

// The kind that --as names, in either case; Detect for any other word.
TextKind kindNamed(std::string word) {
    for (char& c : word) c = qev::upperAscii(c);
    if (word == "TAG") return TextKind::Tag;
    if (word == "INDEX") return TextKind::Index;
    return TextKind::Detect;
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

// A refused command line in plain words: what was wrong, what is accepted,
// and where the usage of the command in question is.
std::string refusal(const CLI::App* app, const CLI::Error& error) {
    std::vector<CLI::App*> chosen = app->get_subcommands();
    std::string command = "qevtool";
    std::string what = error.what();
    if (!chosen.empty()) {
        command += " " + chosen.front()->get_name();
        if (error.get_name() == "ArgumentMismatch" && what.rfind("--as:", 0) == 0)
            what = std::string("--as needs a kind: ") + kKinds;
    } else if (error.get_name() == "RequiredError") {
        // No subcommand was recognised: say what stood in its place.
        std::vector<std::string> left = app->remaining();
        if (left.empty()) what = std::string("a subcommand is required: ") + kSubcommands;
        else if (left.front().rfind('-', 0) == 0)
            what = "unknown option \"" + left.front() + "\"; a subcommand is required: " + kSubcommands;
        else what = "\"" + left.front() + "\" is not a subcommand; the subcommands are " + kSubcommands;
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

int run(int argc, char** argv) {
    CLI::App app{"qevtool: find a key in an index, check a list, dump any list"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qevtool ") + QEV_VERSION);
    app.failure_message(refusal);

    qev::tool::FindOptions find;
    CLI::App* findCommand = app.add_subcommand("find", "The index lines whose key equals KEY");
    findCommand->add_flag("--json", find.json, "One JSON object a line");
    findCommand->add_option("KEY", find.key, "The key, taken as the index builder takes it")->required();
    findCommand->add_option("INDEX", find.indexes, "Binary or text indexes")->required();

    qev::tool::CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand("check", "Every rule a list that qev writes obeys");
    checkCommand->add_flag("--files", check.references, "Also check the TAG files the entries point into");
    checkCommand->add_flag("--json", check.json, "One JSON object a line");
    addKindOption(checkCommand, &check.kind);
    checkCommand->add_option("FILE", check.files, "Lists of any form")->required();

    qev::tool::DumpOptions dump;
    CLI::App* dumpCommand = app.add_subcommand("dump", "Every entry of a list, one a line");
    dumpCommand->add_flag("--json", dump.json, "One JSON object a line (JSON Lines)");
    addKindOption(dumpCommand, &dump.kind);
    dumpCommand->add_option("FILE", dump.file, "A list of any form")->required();

    qev::tool::startToolConsole();
    int status = qev::tool::kStatusTrouble;
    if (parseCommandLine(app, argc, argv, &status)) {
        if (*findCommand) status = qev::tool::runFind(find);
        else if (*checkCommand) status = qev::tool::runCheck(check);
        else if (*dumpCommand) status = qev::tool::runDump(dump);
    }
    if (!qev::tool::flushToolConsole()) {
        // Results, help or version that did not reach standard output are
        // no success.
        qev::tool::writeErr("qevtool: standard output: write error\n");
        status = qev::tool::kStatusTrouble;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // An exception that gets this far (in practice a failed allocation) ends
    // the run as other trouble does: a message and the trouble status, not an
    // abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        qev::tool::writeErr(std::string("qevtool: ") + e.what() + "\n");
        return qev::tool::kStatusTrouble;
    }
}

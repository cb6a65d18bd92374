// qevtool: looks into the lists that qev reads and writes. find shows the
// index lines of a key, check tells whether a list is sound before it is
// trusted, dump lists the entries of any list for scripts.
#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "system/platform.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace {

using qev::tool::TextKind;

void addKindOption(CLI::App* command, TextKind* kind) {
    static const std::map<std::string, TextKind> kinds{{"tag", TextKind::Tag}, {"index", TextKind::Index}};
    command->add_option("--as", *kind, "Read a text list as this kind (tag or index) instead of guessing")
        ->transform(CLI::CheckedTransformer(kinds, CLI::ignore_case));
}

int run(int argc, char** argv) {
    bool raw = false;
    CLI::App app{"qevtool: find a key in an index, check a list, dump any list"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qevtool ") + QEV_VERSION);

    qev::tool::FindOptions find;
    std::vector<std::string> findArguments;
    CLI::App* findCommand = app.add_subcommand("find", "The index lines of a key, of several, or every key");
    findCommand->add_flag("--json", find.json, "One JSON object a line");
    findCommand->add_option("-e,--key", find.keys, "A key to look up (may be given again); then every argument is an index")
        ->allow_extra_args(false)
        ->type_name("KEY");
    findCommand->add_option("--keys", find.keysFile, "Keys one a line from FILE, or - for standard input")
        ->type_name("FILE");
    findCommand->add_flag("--prefix", find.prefix, "Every key that begins with a key given");
    findCommand->add_flag("--list", find.list, "Every key of the index, once");
    findCommand->add_flag("--raw", raw, "The lists' own bytes, not the locale's character set");
    findCommand->add_option("ARGS", findArguments, "KEY and INDEX..., or INDEX... after --key, --keys or --list")
        ->type_name("")
        ->required();

    qev::tool::CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand("check", "Every rule a list that qev writes obeys");
    checkCommand->add_flag("--files", check.references, "Also check the TAG files the entries point into");
    checkCommand->add_flag("--json", check.json, "One JSON object a line");
    checkCommand->add_flag("--raw", raw, "The lists' own bytes, not the locale's character set");
    addKindOption(checkCommand, &check.kind);
    checkCommand->add_option("FILE", check.files, "Lists of any form")->required();

    qev::tool::DumpOptions dump;
    CLI::App* dumpCommand = app.add_subcommand("dump", "Every entry of a list, one a line");
    dumpCommand->add_flag("--json", dump.json, "One JSON object a line (JSON Lines)");
    dumpCommand->add_flag("--raw", raw, "The lists' own bytes, not the locale's character set");
    addKindOption(dumpCommand, &dump.kind);
    dumpCommand->add_option("FILE", dump.file, "A list of any form")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : qev::tool::kStatusTrouble;
    }
    if (*findCommand) {
        // Without a key from an option, the first argument is the key.
        auto indexes = findArguments.begin();
        if (find.keys.empty() && find.keysFile.empty() && !find.list) find.keys.push_back(*indexes++);
        find.indexes.assign(indexes, findArguments.end());
        if (find.indexes.empty()) {
            qev::tool::writeErr("qevtool: find: no index named\n");
            qev::tool::flushToolConsole();
            return qev::tool::kStatusTrouble;
        }
    }
    qev::tool::startToolConsole(raw);
    int status = qev::tool::kStatusTrouble;
    if (*findCommand) status = qev::tool::runFind(find);
    else if (*checkCommand) status = qev::tool::runCheck(check);
    else if (*dumpCommand) status = qev::tool::runDump(dump);
    if (!qev::tool::flushToolConsole()) {
        // Results that did not reach standard output are no success.
        qev::tool::writeErr("qevtool: standard output: write error\n");
        status = qev::tool::kStatusTrouble;
    }
    return status;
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
    } catch (const std::exception& e) {
        qev::tool::writeErr(std::string("qevtool: ") + e.what() + "\n");
        return qev::tool::kStatusTrouble;
    }
}

// qevtool: looks into the lists that qev reads and writes. find shows the
// index lines of a key, check tells whether a list is sound before it is
// trusted, dump lists the entries of any list for scripts.
#include <exception>
#include <string>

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
    CLI::App app{"qevtool: find a key in an index, check a list, dump any list"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qevtool ") + QEV_VERSION);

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

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : qev::tool::kStatusTrouble;
    }
    qev::tool::startToolConsole();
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

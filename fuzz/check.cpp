// qevtool check, dump and find over a fuzzed list. The first byte picks the
// run: bit 0 --files, bit 1 --json, bits 2-3 the text kind (guessed, TAG
// list, index), bit 4 --raw, bit 5 find --prefix, bit 6 find --list; the
// rest is the list, written to a file of the scratch directory, where the
// TAG files DOC.TXT and MEMO.TXT exist. qevtool reads untrusted files by
// design: whatever the bytes, each subcommand ends with status 0, 1 or 2
// (dump 0 or 2), reads the list once, in one pass, and leaves no descriptor
// open.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qev::fuzz::setUpFileTarget(argc, argv);
    qev::fuzz::writeWholeFile("DOC.TXT", "ab\r\ncd\r\nef\r\n", 12);
    qev::fuzz::writeWholeFile("MEMO.TXT", "one\ntwo", 7);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    qev::fuzz::writeWholeFile("LIST", data + 1, size - 1);
    const qev::tool::TextKind kinds[] = {qev::tool::TextKind::Detect, qev::tool::TextKind::Tag,
                                         qev::tool::TextKind::Index, qev::tool::TextKind::Detect};
    const bool json = (mode & 2) != 0;
    qev::tool::startToolConsole((mode & 16) != 0);

    qev::fuzz::trackDescriptors();
    qev::tool::CheckOptions check;
    check.files = {"LIST"};
    check.references = (mode & 1) != 0;
    check.json = json;
    check.kind = kinds[(mode >> 2) & 3];
    const int checked = qev::tool::runCheck(check);

    qev::tool::DumpOptions dump;
    dump.files = {"LIST"};
    dump.json = json;
    dump.list.kind = check.kind;
    const int dumped = qev::tool::runDump(dump);

    qev::tool::FindOptions find;
    find.indexes = {"LIST"};
    find.json = json;
    find.prefix = (mode & 32) != 0;
    find.list = (mode & 64) != 0;
    if (!find.list) find.keys = {"A"};
    const int found = qev::tool::runFind(find);
    qev::tool::flushToolConsole();
    qev::fuzz::expectAllClosed();
    if (checked < 0 || checked > 2 || (dumped != 0 && dumped != 2) || found < 0 || found > 2) std::abort();
    return 0;
}

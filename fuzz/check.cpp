// qevtool check over a fuzzed list. The first byte picks the run: bit 0
// --files, bit 1 --json, bits 2-3 the text kind (guessed, TAG list, index);
// the rest is the list, written to a file of the scratch directory, where
// the TAG files DOC.TXT and MEMO.TXT exist. check reads untrusted files by
// design: whatever the bytes, it ends with status 0, 1 or 2 and leaves no
// descriptor open.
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
    qev::tool::startToolConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    qev::fuzz::writeWholeFile("LIST", data + 1, size - 1);
    qev::tool::CheckOptions options;
    options.files = {"LIST"};
    options.references = (mode & 1) != 0;
    options.json = (mode & 2) != 0;
    const qev::tool::TextKind kinds[] = {qev::tool::TextKind::Detect, qev::tool::TextKind::Tag,
                                         qev::tool::TextKind::Index, qev::tool::TextKind::Detect};
    options.kind = kinds[(mode >> 2) & 3];

    qev::fuzz::trackDescriptors();
    int status = qev::tool::runCheck(options);
    qev::tool::flushToolConsole();
    qev::fuzz::expectAllClosed();
    if (status < 0 || status > 2) std::abort();
    return 0;
}

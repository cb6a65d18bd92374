// The records the writer tests hand to the procedure tested: the entry and
// the writer's own record, on the heap; with them the scratch directory, the
// console capture and the byte and file helpers of the support library.
#ifndef QEV_TESTS_SUPPORT_WRITER_FIXTURE_H
#define QEV_TESTS_SUPPORT_WRITER_FIXTURE_H

#include <memory>

#include "formats/entry.h"
#include "output/entry_writer.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace qevtest {

struct WriterRecords {
    qev::Entry entry;
    qev::EntryWriter writer;
};

inline std::unique_ptr<WriterRecords> makeWriter() { return std::make_unique<WriterRecords>(); }

}  // namespace qevtest

#endif

// What differs between the four outputs (text or binary, TAG list or
// index), in one table: a new output kind is one more row here and its
// writer. The row is chosen by the output bits of the run's modeFlags.
#ifndef QEV_OUTPUT_OUTPUT_MODES_H
#define QEV_OUTPUT_OUTPUT_MODES_H

#include <cstdint>

#include "formats/entry.h"
#include "formats/list_form.h"
#include "output/entry_writer.h"
#include "system/exit_code.h"
#include "system/messages.h"

namespace qev {

struct OutputMode {
    const SjisText* kindName;                // the kind the summary names
    const char* extension;                   // of an output name made from the input name
    ExitCode (*preamble)(EntryWriter& writer);                // before the first entry
    ExitCode (*write)(EntryWriter& writer, Entry& entry);     // one entry
    ExitCode (*endAnalysis)(EntryWriter& writer);             // once every entry is written; null when nothing
    ExitCode (*build)(EntryWriter& writer);                   // after the analysis phase; null when nothing
};

// The row of an output, or of an input of the same kind and form (for its
// kind name).
const OutputMode& outputMode(bool index, bool binary);

// The row of the run's output.
inline const OutputMode& outputModeOf(std::uint16_t modeFlags) {
    return outputMode((modeFlags & kOutputIndex) != 0, (modeFlags & kOutputBinary) != 0);
}

}  // namespace qev

#endif

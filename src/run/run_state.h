// The state of one run: the parsed command line, the current entry and the
// records of the folders below that work on it: the list reader's, the
// location converter's and the entry writer's. One RunState lives for the
// whole process; procedures take it (or the records they use) as a
// parameter so that a test can build its own.
#ifndef QEV_RUN_RUN_STATE_H
#define QEV_RUN_RUN_STATE_H

#include <string>

#include "formats/entry.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/list_reader.h"
#include "run/analysis_phase.h"
#include "run/run_mode.h"

namespace qev {

// Where a replaced output is written: a new file beside the output, renamed
// over it once the run has ended well. Both names are empty while the output
// is written in place.
struct OutputReplacement {
    std::string newName;    // ".QEV#" and seven digits, in the output's folder
    std::string finalName;  // the output's name, its symbolic links followed
};

struct RunState {
    RunMode mode;
    Entry entry;
    ListReader reader;
    LocationState location;
    EntryWriter writer;
    OutputReplacement replacement;
    RefusedLines refused;

    // The analysis phase over this state's records, with its conversion
    // option as it stands.
    AnalysisPhase analysis() { return {reader, entry, mode.conversion, location, writer, refused}; }
};

}  // namespace qev

#endif

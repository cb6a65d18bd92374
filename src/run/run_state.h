// The state of one run: the parsed command line, the current entry and the
// records of the folders below that work on it: the list reader's, the
// location converter's and the entry writer's. One RunState lives for the
// whole process; procedures take it (or the records they use) as a
// parameter so that a test can build its own.
#ifndef QEV_RUN_RUN_STATE_H
#define QEV_RUN_RUN_STATE_H

#include "formats/entry.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/list_reader.h"
#include "run/analysis_phase.h"
#include "run/run_mode.h"

namespace qev {

struct RunState {
    RunMode mode;
    Entry entry;
    ListReader reader;
    LocationState location;
    EntryWriter writer;

    // The analysis phase over this state's records, with its conversion
    // option as it stands.
    AnalysisPhase analysis() { return {reader, entry, mode.conversion, location, writer}; }
};

}  // namespace qev

#endif

// The state of one run: the parsed command line, the current entry and the
// records of the folders below that work on it: the list reader's, the
// location converter's and the entry writer's. One RunState lives for the
// whole process; procedures take it (or the records they use) as a
// parameter so that a test can build its own.
#ifndef QEV_RUN_RUN_STATE_H
#define QEV_RUN_RUN_STATE_H

#include <memory>

#include "formats/entry.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/list_reader.h"
#include "run/analysis_phase.h"
#include "run/output_emptying.h"
#include "run/run_mode.h"
#include "run/text_pipeline.h"
#include "system/platform.h"
#include "system/thread.h"

namespace qev {

struct RunState {
    RunMode mode;
    Entry entry;
    ListReader reader;
    LocationState location;
    EntryWriter writer;
    platform::FileIdentity outputIdentity;  // the output's, as it was opened
    OutputEmptying emptying;  // of a regular output
    bool outputCreated = false;  // the run created the output
    // The text pipeline of the analysis phase, once it has let its threads
    // go: they leave while the run goes on, and the run's end waits for them.
    std::unique_ptr<TextPipeline> releasedPipeline;
    // Removes the work file of a run that ended well while its last lines
    // are written; the run's end waits for it.
    Thread workRemoval;

    // The analysis phase over this state's records, with its conversion
    // option as it stands.
    AnalysisPhase analysis() { return {reader, entry, mode.conversion, location, writer}; }
};

}  // namespace qev

#endif

// TAG files measured on a thread of their own, ahead of the entries that
// name them, while a conversion of locations runs on several threads: the
// threads that convert the list's chunks ask for the files their entries
// name, and the conversion, entry after entry in the list's order, takes a
// file's table when its first entry comes, writing the measuring as though
// it measured the file then (LocationState::ahead).
//
// Only what is sure to come out the same is measured ahead: a file under a
// name whose table is kept, and not the run's own output, which changes as
// the run goes. A file that cannot be found or opened is left to the
// conversion; so is one that the conversion met first (it waits for one
// being measured ahead), or that was measured ahead before. Each file is
// measured once either way. A measuring that a failed read ends is kept as
// it ended, so that its entry ends the run where it would. At most two
// tables wait to be taken; they wait, for the list reader too, until their
// entry comes.
#ifndef QEV_RUN_MEASURING_AHEAD_H
#define QEV_RUN_MEASURING_AHEAD_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "locate/line_table.h"
#include "locate/location_converter.h"
#include "run/output_emptying.h"
#include "system/exit_code.h"
#include "system/platform.h"
#include "system/thread.h"

namespace qev {

class MeasuringAhead final : public TablesAhead {
public:
    // Starts the measuring thread; nothing of the run's output is measured.
    // The conversion measures a file itself only once `emptying` (if any)
    // is done with the output.
    MeasuringAhead(const platform::FileIdentity& output, OutputEmptying* emptying);
    ~MeasuringAhead();
    MeasuringAhead(const MeasuringAhead&) = delete;
    MeasuringAhead& operator=(const MeasuringAhead&) = delete;

    // Asks for the TAG file that an entry names, as the list gives it.
    void ask(const char* listed);

    bool take(const std::string& name, LineTable& table, ExitCode* code) override;
    void kept(const std::string& name) override;
    void beforeMeasuring() override;

private:
    struct Measured {
        LineTable table;
        ExitCode code = kSuccess;
    };

    void measure();

    const platform::FileIdentity output_;
    OutputEmptying* const emptying_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a name is asked for, a table taken or measured, or the end
    std::deque<std::string> asked_;
    std::string lastAsked_;
    std::unordered_map<std::string, Measured> waiting_;
    // The names not to measure: met by the conversion, or measured ahead.
    std::unordered_set<std::string> known_;
    std::string measuring_;  // the name being measured ahead, if any
    bool stopping_ = false;
    Thread thread_;
};

}  // namespace qev

#endif

// A RunState on the heap for the tests of the run (its records go to the
// procedure tested); with it the console texts of a reported line, the
// scratch directory, the console capture and the byte and file helpers of
// the support library.
#ifndef QEV_TESTS_SUPPORT_RUN_STATE_FIXTURE_H
#define QEV_TESTS_SUPPORT_RUN_STATE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/run_state.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/console_texts.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "system/console.h"
#include "system/platform.h"

namespace qevtest {

inline std::unique_ptr<qev::RunState> makeState() { return std::make_unique<qev::RunState>(); }

}  // namespace qevtest

#endif

// The stopping signals of a run: SIGPIPE ignored, and SIGINT, SIGTERM and
// SIGHUP made to remove the run's work file and its new output before they
// end the process as though they had not been caught. The platform table
// (platform.h) reaches these through its signal entries.
#ifndef QEV_SYSTEM_STOP_SIGNALS_H
#define QEV_SYSTEM_STOP_SIGNALS_H

namespace qev::platform {

int systemCatchSignals();
void systemRemoveOnSignal(const char* path);
void systemRemoveOutputOnSignal(const char* path);
void systemHoldSignals(bool hold);

}  // namespace qev::platform

#endif

// The signals the console front end answers: SIGINT and SIGTERM ask it to
// stop and close, SIGUSR1 to press Start, SIGUSR2 to press Stop. The handlers
// only set flags; the window's loop looks at them between events.
#pragma once

namespace console {

void InstallSignalHandlers();
bool CloseRequested();
// Each returns true once per signal received (several arriving before a look
// count as one).
bool TakeStartRequest();
bool TakeStopRequest();

}  // namespace console

// How a Linux program built on the layer is ended from outside: SIGTERM (XScreenSaver, kill)
// and SIGINT (a terminal) become WM_CLOSE for the program's windows. Included by the
// screen-saver library's Linux entry only.
#pragma once

namespace qvwin::user {

// From now on SIGTERM and SIGINT post WM_CLOSE to every top-level window of ours (a child of a
// foreign window counts as one), or the quit message to the calling thread when there is
// none; the message loop wakes at once. A second signal ends the program the default way,
// unless this is called again.
void closeWindowsOnTerminationSignals();

}  // namespace qvwin::user

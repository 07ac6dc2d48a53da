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

// Whether a termination signal has come since then; it stays so.
bool terminationSignalled();

// Modal loops that GTK runs outside our message queue (message boxes, the folder browser) end
// on a termination signal too: while a watch lives, the first signal calls end(data) from the
// GTK loop. A loop about to start checks terminationSignalled() first.
class TerminationWatch {
 public:
  TerminationWatch(void (*end)(void*), void* data);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // Called by the GTK loop's source when the signal comes.
  void signalCame();

 private:
  void (*end_)(void*);
  void* data_;
  unsigned source_ = 0;
};

}  // namespace qvwin::user

// SIGTERM and SIGINT into the message loop through a self-pipe: the handler only writes a
// byte; the queue's wait sees the pipe and posts WM_CLOSE as if the user had closed the windows.
#include "termination.h"

#include "user_internal.h"

#include <glib-unix.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qvwin::user {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> installed{false};
std::atomic<bool> signalled{false};  // lock-free, so the handler may set it
std::shared_ptr<Queue> mainQueue;

void onSignal(int signal) {
  int saved = errno;
  signalled = true;
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t n = write(pipeFds[1], &byte, 1);
  (void)n;  // a full pipe already holds a pending close
  errno = saved;
}

}  // namespace

void closeWindowsOnTerminationSignals() {
  if (!installed) {
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    mainQueue = currentQueue();
    installed = true;
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: should the program hang on its way out, a second signal still ends it.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int terminationFd() { return installed ? pipeFds[0] : -1; }

bool terminationSignalled() { return signalled; }

TerminationWatch::TerminationWatch(void (*end)(void*), void* data) : end_(end), data_(data) {
  // The byte stays in the pipe, so the message queue still closes the windows afterwards.
  if (installed)
    source_ = g_unix_fd_add(
        pipeFds[0], G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
          static_cast<TerminationWatch*>(self)->signalCame();
          return G_SOURCE_REMOVE;
        },
        this);
}

TerminationWatch::~TerminationWatch() {
  if (source_) g_source_remove(source_);
}

void TerminationWatch::signalCame() {
  source_ = 0;  // the source removes itself
  end_(data_);
}

void handleTermination() {
  if (!installed) return;
  unsigned char bytes[16];
  bool signalled = false;
  while (read(pipeFds[0], bytes, sizeof bytes) > 0) signalled = true;
  if (!signalled) return;
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  bool posted = false;
  for (HWND h : s.order) {
    Window* w = find(h);
    if (!w || w->destroying) continue;
    if (!(w->style & WS_CHILD) || w->foreignParent) posted |= postLocked(h, WM_CLOSE, 0, 0);
  }
  if (!posted && mainQueue) {
    mainQueue->quit = true;
    mainQueue->quitCode = 0;
    mainQueue->wake();
  }
}

}  // namespace qvwin::user

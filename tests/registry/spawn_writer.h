// Linux only: starting the registry_writer helper (QV_REGISTRY_WRITER names it) and waiting
// for it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawns the helper with the caller's environment and hands back its pid, plus a pipe end if
// output was asked for. The caller then passes the pid to waitFor to reap it, and closes the pipe
// end itself.
extern char** environ;

struct Child {
  pid_t pid = -1;
  int output = -1;  // read end of its standard output, when asked for
};

inline Child spawnWriter(const std::vector<std::string>& args, bool captureOutput) {
  std::vector<std::string> all = {QV_REGISTRY_WRITER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in all, which must not change until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  if (captureOutput) {
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  }
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) {
    // With the parent's write end closed, reading reaches end of file once the child is gone
    // instead of blocking.
    close(pipeEnds[1]);
    child.output = pipeEnds[0];
  }
  return child;
}

inline int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}


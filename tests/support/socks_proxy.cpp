/*
 * Starts a Python script as a child process and learns its port from the number the child prints
 * into a pipe. The constructor blocks until that number or the end of the output arrives, and
 * reports trouble as a test failure instead of throwing. Requests reads the record file, whose
 * path the child got as an argument, afresh on each call.
 */
#include "tests/support/socks_proxy.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

extern char** environ;

namespace testsupport {

TSocksProxy::TSocksProxy() {
  int Pipe[2];
  if (pipe(Pipe) != 0) {
    ADD_FAILURE() << "no pipe for the SOCKS proxy";
    return;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  std::string Script = SOCKS_PROXY_SCRIPT, Record = FFolder.File("record").string(), Python = "python3";
  char* Argv[] = {Python.data(), Script.data(), Record.data(), nullptr};
  const int Spawned = posix_spawnp(&FChild, "python3", &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent must drop its own writing end: while that is open, a child that dies without
  // printing would leave fscanf waiting for ever.
  close(Pipe[1]);
  if (Spawned != 0) FChild = -1;
  // The port, once the proxy listens; nothing when it could not start.
  FILE* Output = fdopen(Pipe[0], "r");
  unsigned Port = 0;
  if (Output == nullptr || std::fscanf(Output, "%u", &Port) != 1 || Port == 0 || Port > 65535)
    ADD_FAILURE() << "the SOCKS proxy did not start";
  FPort = static_cast<std::uint16_t>(Port);
  // fclose closes Pipe[0] as well; the plain close is for a failed fdopen, which takes no
  // ownership.
  if (Output != nullptr) std::fclose(Output);
  else close(Pipe[0]);
}

TSocksProxy::~TSocksProxy() {
  // kill with -1 would signal every process this user may signal, and with 0 the whole process
  // group, so a child that never started must end here.
  if (FChild <= 0) return;
  kill(FChild, SIGTERM);
  // Reaps the child, which would otherwise stay a zombie until the test program ends.
  waitpid(FChild, nullptr, 0);
}

std::vector<std::string> TSocksProxy::Requests() const {
  std::istringstream Lines(ReadFileBytes(FFolder.File("record")));
  std::vector<std::string> Requests;
  for (std::string Line; std::getline(Lines, Line);) Requests.push_back(Line);
  return Requests;
}

}  // namespace testsupport

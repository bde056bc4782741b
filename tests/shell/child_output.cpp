/*
 * Helpers for tests that start shell scripts and look at what the children leave behind.
 * WriteScript prepares a script, WaitForFile waits for a file to appear, and the two parsers take
 * apart zero-separated words and a process stat line.
 */
#include "tests/shell/child_output.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/temp_folder.h"

namespace shelltest {

bool WaitForFile(const std::filesystem::path& Path) {
  // A bound against hanging, not a speed requirement.
  constexpr int Attempts = 600;
  // 600 waits of 50 ms are about 30 seconds.
  for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
    if (std::filesystem::exists(Path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void WriteScript(const std::filesystem::path& Path, const std::string& Body, std::filesystem::perms Mode) {
  testsupport::WriteFileBytes(Path, "#!/bin/sh\n" + Body + "\n");
  // Set after writing, so a mode without write permission does not block the write.
  std::filesystem::permissions(Path, Mode);
}

std::vector<std::string> ZeroTerminatedWords(const std::string& Bytes) {
  std::vector<std::string> Words;
  std::size_t Start = 0;
  // Only words closed by a zero count; bytes after the last zero are dropped, and two zeros in a
  // row give an empty word.
  for (std::size_t End = Bytes.find('\0'); End != std::string::npos; End = Bytes.find('\0', Start)) {
    Words.push_back(Bytes.substr(Start, End - Start));
    Start = End + 1;
  }
  return Words;
}

TProcessIds ParseProcessStat(const std::string& StatLine) {
  TProcessIds Ids;
  std::istringstream(StatLine) >> Ids.Pid;
  // The command name in parentheses may hold blanks; the fields after it do not.
  std::istringstream Rest(StatLine.substr(StatLine.rfind(')') + 1));
  // State and Group are read only to reach the fields behind them.
  char State = 0;
  pid_t Group = 0;
  Rest >> State >> Ids.Parent >> Group >> Ids.Session;
  return Ids;
}

}  // namespace shelltest

#pragma once
// Reading what a started program left behind: it runs on its own, so the test waits for
// the files it writes.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace shelltest {

// Waits until Path exists (a program writes it elsewhere and renames it into place, so it
// is complete once seen). False when it never appears within a generous bound.
bool WaitForFile(const std::filesystem::path& Path);

// Writes a "#!/bin/sh" script with Body and the given mode.
void WriteScript(const std::filesystem::path& Path, const std::string& Body, std::filesystem::perms Mode);

// Splits the zero-terminated words of a file written with printf '%s\0' "$@".
std::vector<std::string> ZeroTerminatedWords(const std::string& Bytes);

// The identity of a process from its /proc/<pid>/stat line.
struct TProcessIds {
  pid_t Pid = 0;
  pid_t Parent = 0;
  pid_t Session = 0;
};
TProcessIds ParseProcessStat(const std::string& StatLine);

}  // namespace shelltest

#pragma once
// The two ways StartFile starts a file on a POSIX desktop.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// What StartFile returns for a start: any value above 32 means success.
constexpr std::intptr_t StartedResult = 42;

// The file's first bytes (up to 4096: enough to tell a program and to guess the type of
// anything else), read at offset 0 whatever position Fd has. False (errno set) on failure.
bool ReadHead(int Fd, std::string& Head);
// A program is started directly: an ELF image or a "#!" script.
bool IsElfImage(std::string_view Head);
bool IsScript(std::string_view Head);

// Starts the executable open at Fd (an ELF image, or a "#!" script when IsScript) with
// Arguments as its argument list (the first is its name), in the folder open at
// DirectoryFd (-1: the current one), in a session of its own and not as our child, so it
// outlives us and never lingers as a zombie. Returns 0 once the program runs, else the
// errno of the step that failed, the exec included.
int StartExecutable(int Fd, bool IsScript, const std::vector<std::string>& Arguments, int DirectoryFd);

// Hands the file at Path to the desktop's default handler for its type, guessed from its
// name and its first bytes (Head). Verified is the status of the descriptor that was
// checked: the handler opens the file by its path, so Path must still name that file.
// Returns a StartFile result.
std::intptr_t OpenWithDefaultHandler(const std::string& Path, const struct stat& Verified, std::string_view Head,
                                     int DirectoryFd);

}  // namespace shell

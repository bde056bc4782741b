#pragma once
// Starting a file the way the desktop's shell does ("open").

#include <cstdint>
#include <string_view>

namespace shell {

constexpr int SW_SHOWNORMAL = 1;

// Windows-style results: above 32 on success, else one of these.
constexpr std::intptr_t SE_ERR_FNF = 2;          // file not found
constexpr std::intptr_t SE_ERR_PNF = 3;          // start folder not found
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_OOM = 8;
constexpr std::intptr_t ERROR_BAD_FORMAT = 11;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// Starts File with Operation "open". An executable (ELF or "#!" script) is made executable
// for its owner and started directly, Parameters split into words as a shell would split
// them but never expanded and never passed through a shell; any other file goes to the
// desktop's default handler. When VerifiedFd is an open descriptor of File, exactly the
// bytes behind it are started, so the file cannot be swapped after it was checked. When
// VerifiedLength is less than the file's size, only that many leading bytes were verified
// (a signature appended to the file follows them): an executable is then started from a
// sealed in-memory copy of exactly those bytes, since a script's interpreter would otherwise
// go on reading into the unverified rest. Directory empty means the current folder. The child outlives this program. Operation is
// "open" in any letter case (the empty text means the same); any other verb has no
// association here.
std::intptr_t ShellExecute(std::uintptr_t OwnerWindow, std::u16string_view Operation, std::u16string_view File,
                           std::u16string_view Parameters, std::u16string_view Directory, int ShowCmd,
                           int VerifiedFd = -1, std::uint64_t VerifiedLength = UINT64_MAX);

}  // namespace shell

#pragma once
// Files on POSIX systems, for the backends: writing a whole buffer, and memory files that
// are filled once and then sealed, so that what runs from them is exactly what was put in.

#include <cstddef>

#include "platform/sys/files.h"

namespace sys {

// The descriptor a file object holds.
inline int Fd(const TFileHandle& File) { return static_cast<int>(File.Native()); }

// Writes all Size bytes at the file's position, going on after interruptions. False (errno
// set) on failure.
bool WriteAll(int Fd, const void* Data, std::size_t Size);

// A new, empty memory file that may be sealed and mapped for execution (a library, a
// program), closed on exec; Name is what /proc/PID/maps shows. Invalid (errno set) on
// failure.
TFileHandle NewSealableMemoryFile(const char* Name);

// Seals a memory file's content for good: nobody can write, shrink or grow it any more,
// nor take the seals off. False (errno set) on failure.
bool SealContent(int Fd);

}  // namespace sys

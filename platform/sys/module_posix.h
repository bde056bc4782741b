#pragma once
// Modules of this program: shared libraries built with it that hold the parts linking a
// large library (WebKit, libcurl, OpenSSL), so that the program pays for such a library
// only once it needs it and not at every start. Their bytes are built into the program,
// which stays one file wherever it is copied; a module is never looked for on disk, where
// whoever can write beside the program, or wherever a path points, could put a library of
// their own. At first use the bytes go into a sealed memory file that the dynamic linker
// opens; the system libraries a module names are found where the system keeps them. A
// module then stays: none of these libraries can be unloaded safely.

#include <span>

namespace sys {

// A module built into the program. Its entry EntryName takes no arguments and returns the
// module's function table, whose first field is an int version that must equal Version.
struct TModuleImage {
  const char* Name;  // of its memory file, as /proc/PID/maps shows it
  std::span<const unsigned char> Bytes;
  const char* EntryName;
  int Version;
};

// The module's table; null when it cannot be loaded or lacks the entry or the version.
const void* OpenModuleTable(const TModuleImage& Image);

template <class TTable>
const TTable* OpenModule(const TModuleImage& Image) {
  return static_cast<const TTable*>(OpenModuleTable(Image));
}

}  // namespace sys

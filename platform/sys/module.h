#pragma once
// Modules of this program: shared libraries built with it that hold the parts linking a
// large library (WebKit, libcurl, OpenSSL), so that the program pays for such a library
// only once it needs it and not at every start. A module is opened at first use and then
// stays: none of these libraries can be unloaded safely.

namespace sys {

// Where a module is looked for: at InstalledPath, then at BuiltPath (both absolute, fixed
// at build time); never beside the program, since a program started from a download folder
// would run whatever library was dropped next to it, and never anywhere the environment
// could point to. Its entry EntryName takes no arguments and returns the module's function table,
// whose first field is an int version that must equal Version.
struct TModuleLocation {
  const char* InstalledPath;
  const char* BuiltPath;
  const char* EntryName;
  int Version;
};

// The table of the first module found that has the entry and the version; null when none.
const void* OpenModuleTable(const TModuleLocation& Location);

template <class TTable>
const TTable* OpenModule(const TModuleLocation& Location) {
  return static_cast<const TTable*>(OpenModuleTable(Location));
}

}  // namespace sys

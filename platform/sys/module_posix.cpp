#include "platform/sys/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace sys {

const void* OpenModuleTable(const TModuleLocation& Location) {
  const std::string Candidates[] = {Location.InstalledPath, Location.BuiltPath};
  for (const std::string& Path : Candidates) {
    if (Path.empty() || Path[0] != '/' || access(Path.c_str(), R_OK) != 0) continue;
    void* Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) continue;
    using TEntry = const void* (*)();
    auto Entry = reinterpret_cast<TEntry>(dlsym(Library, Location.EntryName));
    const void* Table = Entry != nullptr ? Entry() : nullptr;
    // Every table starts with its version.
    if (Table != nullptr && *static_cast<const int*>(Table) == Location.Version) return Table;
    dlclose(Library);
  }
  return nullptr;
}

}  // namespace sys

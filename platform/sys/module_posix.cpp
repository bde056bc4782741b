#include "platform/sys/module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace sys {

namespace {

// A library only root or this user could have put there and nobody else can change.
bool IsTrustworthyFile(const std::string& Path) {
  struct stat Info {};
  return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && (Info.st_uid == 0 || Info.st_uid == geteuid()) &&
         (Info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

const void* OpenModuleTable(const TModuleLocation& Location) {
  const std::string Candidates[] = {Location.InstalledPath, Location.BuiltPath};
  for (const std::string& Path : Candidates) {
    if (Path.empty() || Path[0] != '/' || !IsTrustworthyFile(Path)) continue;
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

#include "platform/sys/module_posix.h"

#include <dlfcn.h>

#include <string>

#include "platform/sys/files_posix.h"

namespace sys {

const void* OpenModuleTable(const TModuleImage& Image) {
  // Sealed before it is opened, so the library mapped is the one built in.
  TFileHandle File = NewSealableMemoryFile(Image.Name);
  if (!File || !WriteAll(Fd(File), Image.Bytes.data(), Image.Bytes.size()) || !SealContent(Fd(File)))
    return nullptr;
  const std::string Path = "/proc/self/fd/" + std::to_string(Fd(File));
  void* Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Library == nullptr) return nullptr;
  using TEntry = const void* (*)();
  auto Entry = reinterpret_cast<TEntry>(dlsym(Library, Image.EntryName));
  const void* Table = Entry != nullptr ? Entry() : nullptr;
  // Every table starts with its version.
  if (Table == nullptr || *static_cast<const int*>(Table) != Image.Version) {
    dlclose(Library);
    return nullptr;
  }
  // The file stays open as long as the module stays loaded: the dynamic linker knows a
  // library by the path it was opened under, and would take a later module given the same
  // descriptor number for this one.
  File.Release();
  return Table;
}

}  // namespace sys

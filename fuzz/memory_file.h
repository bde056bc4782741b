#pragma once
// The bytes of one fuzz input as a file with a descriptor, for readers that take one; in
// memory and closed on every way out.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"

class TMemoryFile {
 public:
  TMemoryFile(const std::uint8_t* Data, std::size_t Size) : FFd(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    FUZZ_CHECK(FFd >= 0);
    for (std::size_t Done = 0; Done < Size;) {
      const ssize_t Written = write(FFd, Data + Done, Size - Done);
      FUZZ_CHECK(Written > 0);
      Done += static_cast<std::size_t>(Written);
    }
  }
  ~TMemoryFile() { close(FFd); }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

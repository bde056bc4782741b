/*
 * Supplies the constructor and the raw Read for POSIX descriptors. The constructor fixes type and
 * size once, and reads are bounded by that size, even if the file grows later.
 */
#include "platform/trust/file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trust {

TFileReader::TFileReader(TNativeFile File) : FFile(File) {
  struct stat Info{};
  // If any test fails, the flag stays false and Read refuses every request, even an empty one.
  if (File >= 0 && fstat(static_cast<int>(File), &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size >= 0) {
    FIsRegularFile = true;
    FSize = static_cast<std::uint64_t>(Info.st_size);
  }
}

bool TFileReader::Read(std::uint64_t Offset, std::size_t Count, void* Into) const {
  if (!FIsRegularFile || !Contains(Offset, Count)) return false;
  auto* Target = static_cast<unsigned char*>(Into);
  while (Count > 0) {
    ssize_t Got = pread(static_cast<int>(FFile), Target, Count, static_cast<off_t>(Offset));
    // A signal that interrupts pread before any byte arrives is no failure, so the same range is
    // asked for again.
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;  // an error, or the file shrank under us
    // pread may return fewer bytes than asked, so target, offset and remaining count advance
    // together.
    Target += Got;
    Offset += static_cast<std::uint64_t>(Got);
    Count -= static_cast<std::size_t>(Got);
  }
  return true;
}

}  // namespace trust

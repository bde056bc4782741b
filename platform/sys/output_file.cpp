// The buffering of an output file, the same on every system; the backends create the file,
// write a buffer out and say what went wrong.

#include "platform/sys/files.h"

namespace sys {

TOutputFile::~TOutputFile() {
  try {
    Close();
  } catch (const std::system_error&) {
    // Reported only to callers that close explicitly.
  }
}

void TOutputFile::Write(const void* Data, std::size_t Count) {
  if (!FHandle) throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "file is closed");
  if (FBuffer.size() + Count > BufferSize) Flush();
  if (Count >= BufferSize) {
    FBuffer.assign(static_cast<const char*>(Data), Count);
    Flush();
  } else {
    FBuffer.append(static_cast<const char*>(Data), Count);
  }
}

void TOutputFile::Close() {
  if (!FHandle) return;
  try {
    Flush();
  } catch (...) {
    FHandle.Close();
    throw;
  }
  if (!FHandle.Close()) ThrowLastError("cannot close file");
}

}  // namespace sys

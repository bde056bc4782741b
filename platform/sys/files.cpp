// What files.h does alike on every system: owning a file and a run's folder, buffering an
// output file. The backends make, open, close, write and remove.

#include "platform/sys/files.h"

namespace sys {

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
  if (this != &Other) {
    Close();
    FNative = Other.Release();
  }
  return *this;
}

TFileHandle::TNative TFileHandle::Release() {
  const TNative Native = FNative;
  FNative = NoFile;
  return Native;
}

TRunFolder& TRunFolder::operator=(TRunFolder&& Other) noexcept {
  if (this != &Other) {
    RemoveIfEmpty();
    FPath = std::move(Other.FPath);
    Other.FPath.clear();
  }
  return *this;
}

void TRunFolder::RemoveIfEmpty() {
  if (!FPath.empty()) RemoveEmptyFolder(FPath);
  FPath.clear();
}

TOutputFile::~TOutputFile() {
  try {
    Close();
  } catch (const TFileError&) {
    // Reported only to callers that close explicitly.
  }
}

void TOutputFile::Write(const void* Data, std::size_t Count) {
  if (!FHandle) throw TFileError(std::make_error_code(std::errc::bad_file_descriptor), "file is closed");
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

#include "platform/trust/file_reader.h"

#include <windows.h>

#include <algorithm>

namespace trust {

namespace {

HANDLE HandleOf(TFileReader::TNativeFile File) { return reinterpret_cast<HANDLE>(File); }

// ReadFile takes a 32-bit count.
constexpr std::size_t MaxPiece = std::size_t{1} << 30;

}  // namespace

TFileReader::TFileReader(TNativeFile File) : FFile(File) {
  LARGE_INTEGER Size{};
  if (HandleOf(File) != INVALID_HANDLE_VALUE && GetFileType(HandleOf(File)) == FILE_TYPE_DISK &&
      GetFileSizeEx(HandleOf(File), &Size) && Size.QuadPart >= 0) {
    FIsRegularFile = true;
    FSize = static_cast<std::uint64_t>(Size.QuadPart);
  }
}

bool TFileReader::Read(std::uint64_t Offset, std::size_t Count, void* Into) const {
  if (!FIsRegularFile || !Contains(Offset, Count)) return false;
  auto* Target = static_cast<unsigned char*>(Into);
  while (Count > 0) {
    // Each read says where it starts; on a handle opened for synchronous use it also moves
    // the handle's position, which the caller puts back.
    OVERLAPPED At{};
    At.Offset = static_cast<DWORD>(Offset);
    At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
    DWORD Got = 0;
    if (!ReadFile(HandleOf(FFile), Target, static_cast<DWORD>(std::min(Count, MaxPiece)), &Got, &At) || Got == 0)
      return false;  // an error, or the file shrank under us
    Target += Got;
    Offset += Got;
    Count -= Got;
  }
  return true;
}

}  // namespace trust

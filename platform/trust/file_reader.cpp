#include "platform/trust/file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace trust {

namespace {

// Large enough that hashing, not the system calls, sets the pace.
constexpr std::size_t StreamBufferSize = 256 * 1024;

}  // namespace

TFileReader::TFileReader(int Fd) : FFd(Fd) {
  struct stat Info{};
  if (Fd >= 0 && fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size >= 0) {
    FIsRegularFile = true;
    FSize = static_cast<std::uint64_t>(Info.st_size);
  }
}

bool TFileReader::Read(std::uint64_t Offset, std::size_t Count, void* Into) const {
  if (!FIsRegularFile || !Contains(Offset, Count)) return false;
  auto* Target = static_cast<unsigned char*>(Into);
  while (Count > 0) {
    ssize_t Got = pread(FFd, Target, Count, static_cast<off_t>(Offset));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;  // an error, or the file shrank under us
    Target += Got;
    Offset += static_cast<std::uint64_t>(Got);
    Count -= static_cast<std::size_t>(Got);
  }
  return true;
}

bool TFileReader::Read(std::uint64_t Offset, std::size_t Count, std::vector<unsigned char>& Into) const {
  if (!Contains(Offset, Count)) return false;
  Into.resize(Count);
  return Read(Offset, Count, Into.data());
}

bool TFileReader::Stream(std::uint64_t Offset, std::uint64_t Count, const TConsumer& Consume) const {
  if (!FIsRegularFile || !Contains(Offset, Count)) return false;
  std::unique_ptr<unsigned char[]> Buffer(new unsigned char[StreamBufferSize]);
  while (Count > 0) {
    std::size_t Piece = Count < StreamBufferSize ? static_cast<std::size_t>(Count) : StreamBufferSize;
    if (!Read(Offset, Piece, Buffer.get())) return false;
    Consume(Buffer.get(), Piece);
    Offset += Piece;
    Count -= Piece;
  }
  return true;
}

}  // namespace trust

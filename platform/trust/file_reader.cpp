/*
 * Builds the buffer-filling and streaming reads on the raw Read that each platform supplies; all
 * of them check the range against the size taken at construction.
 */
#include "platform/trust/file_reader.h"

#include <algorithm>
#include <memory>

namespace trust {

namespace {

// Large enough that hashing, not the system calls, sets the pace.
constexpr std::size_t StreamBufferSize = 256 * 1024;

}  // namespace

bool TFileReader::Read(std::uint64_t Offset, std::size_t Count, std::vector<unsigned char>& Into) const {
  if (!Contains(Offset, Count)) return false;
  // Resized only after the range check, so a count beyond the file's size costs no memory.
  Into.resize(Count);
  return Read(Offset, Count, Into.data());
}

bool TFileReader::Stream(std::uint64_t Offset, std::uint64_t Count, const TConsumer& Consume) const {
  // A non-regular file keeps size 0, where an empty range at 0 would pass Contains alone.
  if (!FIsRegularFile || !Contains(Offset, Count)) return false;
  const std::size_t BufferSize = static_cast<std::size_t>(std::min<std::uint64_t>(Count, StreamBufferSize));
  std::unique_ptr<unsigned char[]> Buffer(new unsigned char[BufferSize]);
  while (Count > 0) {
    // 600 KiB arrives as pieces of 256, 256 and 88 KiB; a later failure does not take back pieces
    // already consumed.
    std::size_t Piece = Count < BufferSize ? static_cast<std::size_t>(Count) : BufferSize;
    if (!Read(Offset, Piece, Buffer.get())) return false;
    Consume(Buffer.get(), Piece);
    Offset += Piece;
    Count -= Piece;
  }
  return true;
}

}  // namespace trust

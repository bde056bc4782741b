#pragma once
// Reads a file at given offsets, never whole into memory, and never outside the size the file
// had when reading began. On POSIX systems through its descriptor with pread, so that the
// descriptor's offset is never moved; on Windows through its handle with ReadFile at an
// offset, which on a handle opened for synchronous use moves the handle's position too (the
// caller puts it back).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trust {

class TFileReader {
 public:
  // The system's file: a descriptor on POSIX systems, a HANDLE on Windows, as
  // sys::TFileHandle holds them. It stays the caller's and is not closed.
  using TNativeFile = std::intptr_t;
  explicit TFileReader(TNativeFile File);

  bool IsRegularFile() const { return FIsRegularFile; }
  std::uint64_t Size() const { return FSize; }
  bool Contains(std::uint64_t Offset, std::uint64_t Count) const {
    return Offset <= FSize && Count <= FSize - Offset;
  }

  // Exactly Count bytes from Offset; false when they are not all inside the file or cannot
  // be read.
  bool Read(std::uint64_t Offset, std::size_t Count, void* Into) const;
  bool Read(std::uint64_t Offset, std::size_t Count, std::vector<unsigned char>& Into) const;

  // Hands the bytes of [Offset, Offset + Count) to Consume piece by piece, through one
  // fixed buffer, so memory use does not grow with the file.
  using TConsumer = std::function<void(const unsigned char* Data, std::size_t Count)>;
  bool Stream(std::uint64_t Offset, std::uint64_t Count, const TConsumer& Consume) const;

 private:
  TNativeFile FFile;
  bool FIsRegularFile = false;
  std::uint64_t FSize = 0;
};

}  // namespace trust

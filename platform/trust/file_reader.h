#pragma once
// Reads a file through its descriptor with pread only: the descriptor's offset is never
// moved, and no request reaches outside the size the file had when reading began.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trust {

class TFileReader {
 public:
  // Fd stays the caller's: it is neither moved nor closed.
  explicit TFileReader(int Fd);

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
  int FFd;
  bool FIsRegularFile = false;
  std::uint64_t FSize = 0;
};

}  // namespace trust

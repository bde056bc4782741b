#pragma once
// A reader of the compound file binary format (OLE2 structured storage), the container of
// Windows installer packages: fixed-size sectors chained through a table (the FAT), small
// streams in 64-byte mini sectors of their own, and a directory that holds a tree of
// storages (folders) and streams (files). Platform-neutral.
//
// A package's signature covers the content of its streams and nothing of the structure
// around them, so opening a file checks that structure whole, strictly: every sector belongs
// to the header, the tables, the directory or one stream, once; whatever the format leaves
// free (free sectors and mini sectors, the end of a stream's last sector, unused directory
// entries, the fields a signer leaves zero) is empty; and the tree is one in which the
// system finds every entry by its name. So nothing that the signer did not sign rides
// along, and no entry is hidden from the system's look-ups. The sizes a hostile file can
// make us hold are capped.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trust/file_reader.h"

namespace trust {

// True when the file starts with the format's signature.
bool LooksLikeCompoundFile(const TFileReader& File);

// The format's order of entry names, in which the system looks them up: the shorter name
// first, then letter by letter in upper case. Negative, zero or positive.
int CompareEntryNames(std::u16string_view Left, std::u16string_view Right);

enum class TEntryType : unsigned char { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

struct TCompoundEntry {
  std::u16string Name;
  TEntryType Type = TEntryType::Unused;
  std::array<unsigned char, 16> Clsid{};
  std::uint64_t Size = 0;   // of a stream; of the root, that of the mini stream
  std::uint32_t Start = 0;  // where a stream's chain begins
  // Of the root and of storages: the ids of the entries inside, in the format's order of
  // their names.
  std::vector<std::uint32_t> Children;
};

class TCompoundFile {
 public:
  // Reads the structure of File, which must outlive the object, and checks it.
  explicit TCompoundFile(const TFileReader& File);

  // Empty when the file is a sound compound file; else why not: "compound file header
  // invalid", "package too large", "sector outside the file", "sector chain invalid",
  // "sector used twice", "directory entry invalid", "directory tree invalid", "directory
  // tree out of order", "two entries with one name", "directory entry outside the tree",
  // "data outside the package's streams", "data after the package", "file cannot be read".
  const std::string& Problem() const { return FProblem; }

  // Only when there is no problem: the root storage, entry 0, and any entry its tree holds.
  const TCompoundEntry& Root() const { return FEntries.front(); }
  const TCompoundEntry& Entry(std::uint32_t Id) const { return FEntries.at(Id); }

  // Hands the content of Stream (an entry of this file's tree) to Consume, in order; false
  // when the file cannot be read.
  bool ReadStream(const TCompoundEntry& Stream, const TFileReader::TConsumer& Consume) const;

 private:
  const char* Check();
  const char* ReadAllocationTables(const unsigned char* Header);
  const char* ReadDirectory(const unsigned char* Header);
  const char* ReadMiniStream(const unsigned char* Header);
  const char* ReadEntry(std::uint32_t Id);
  const char* ReadTree();
  const char* CheckStream(const TCompoundEntry& Stream);
  const char* CheckUnused();
  const char* WalkChain(std::uint32_t Start, std::uint64_t Expected, std::uint32_t& Last,
                        std::vector<std::uint32_t>* Sectors = nullptr);
  const char* WalkMiniChain(std::uint32_t Start, std::uint64_t Expected, std::uint32_t& Last);
  std::uint64_t SectorOffset(std::uint32_t Sector) const { return (std::uint64_t{Sector} + 1) * FSectorSize; }
  std::uint64_t MiniSectorOffset(std::uint32_t MiniSector) const;
  bool IsZero(std::uint64_t Offset, std::uint64_t Count, bool& Zero) const;

  const TFileReader& FFile;
  std::string FProblem;
  bool FVersion4 = false;
  std::uint64_t FSectorSize = 0;
  std::uint64_t FSectorCount = 0;   // whole sectors after the header's
  std::vector<std::uint32_t> FFat;  // the next sector of each sector, or a mark
  std::vector<std::uint32_t> FMiniFat;
  std::vector<std::uint32_t> FMiniStream;  // the sectors that hold the mini stream
  std::uint64_t FMiniSectorCount = 0;
  std::vector<TCompoundEntry> FEntries;
  // While checking: the raw directory, and which sectors, mini sectors and entries are taken.
  std::vector<unsigned char> FDirectory;
  std::vector<bool> FSectorUsed, FMiniSectorUsed, FEntryReached;
};

}  // namespace trust

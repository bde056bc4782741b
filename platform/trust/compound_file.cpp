#include "platform/trust/compound_file.h"

#include <algorithm>
#include <cstring>

#include "platform/trust/little_endian.h"

namespace trust {

namespace {

constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t HeaderSize = 512;
// Header fields.
constexpr std::size_t ClsidAt = 8, MinorVersionAt = 24, MajorVersionAt = 26, ByteOrderAt = 28, SectorShiftAt = 30,
                      MiniSectorShiftAt = 32, ReservedAt = 34, DirectorySectorCountAt = 40, FatSectorCountAt = 44,
                      FirstDirectorySectorAt = 48, TransactionAt = 52, MiniStreamCutoffAt = 56,
                      FirstMiniFatSectorAt = 60, MiniFatSectorCountAt = 64, FirstDifatSectorAt = 68,
                      DifatSectorCountAt = 72, HeaderDifatAt = 76;
constexpr std::size_t HeaderDifatCount = 109;
constexpr std::uint16_t MinorVersion = 0x3E, ByteOrder = 0xFFFE;
constexpr std::uint64_t MiniSectorSize = 64;
constexpr std::uint32_t MiniStreamCutoff = 4096;
constexpr std::uint64_t MaxVersion3StreamSize = 0x80000000;

// Sector numbers above the regular ones mark sectors in the FAT.
constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;

// Directory entry fields.
constexpr std::size_t EntrySize = 128;
constexpr std::size_t NameFieldSize = 64, NameLengthAt = 64, TypeAt = 66, ColourAt = 67, LeftAt = 68, RightAt = 72,
                      ChildAt = 76, EntryClsidAt = 80, StateAt = 96, TimesAt = 100, TimesSize = 16,
                      StartAt = 116, SizeAt = 120;
constexpr std::u16string_view RootName = u"Root Entry";

// Far beyond any installer, and bounds on what a hostile file can make us hold: a FAT of
// 4 Mi sectors (16 MiB in memory; files of 2 GiB in 512-byte sectors, 16 GiB in 4 KiB
// ones), 64 Ki directory entries (8 MiB), and no more mini stream than they could fill.
constexpr std::uint64_t MaxSectors = std::uint64_t{1} << 22;
constexpr std::uint64_t MaxEntries = std::uint64_t{1} << 16;
constexpr std::uint64_t MaxMiniStreamSize = MaxEntries * MiniStreamCutoff;

constexpr const char* HeaderInvalid = "compound file header invalid";
constexpr const char* TooLarge = "package too large";
constexpr const char* OutsideTheFile = "sector outside the file";
constexpr const char* ChainInvalid = "sector chain invalid";
constexpr const char* UsedTwice = "sector used twice";
constexpr const char* EntryInvalid = "directory entry invalid";
constexpr const char* TreeInvalid = "directory tree invalid";
constexpr const char* OutOfOrder = "directory tree out of order";
constexpr const char* SameName = "two entries with one name";
constexpr const char* OutsideTheTree = "directory entry outside the tree";
constexpr const char* OutsideTheStreams = "data outside the package's streams";
constexpr const char* AfterThePackage = "data after the package";
constexpr const char* Unreadable = "file cannot be read";

constexpr std::uint64_t NoLimit = ~std::uint64_t{0};

bool AllZero(const unsigned char* Data, std::size_t Count) {
  return std::all_of(Data, Data + Count, [](unsigned char Byte) { return Byte == 0; });
}

// A free directory entry is zero throughout, but that writers leave its links as zero or as
// "none".
bool IsFreeEntry(const unsigned char* Raw) {
  for (std::size_t At : {LeftAt, RightAt, ChildAt}) {
    if (Le32(Raw + At) != 0 && Le32(Raw + At) != NoStream) return false;
  }
  return AllZero(Raw, LeftAt) && AllZero(Raw + ChildAt + 4, EntrySize - ChildAt - 4);
}

std::uint64_t UnitsFor(std::uint64_t Size, std::uint64_t Unit) { return Size / Unit + (Size % Unit != 0); }

// The simple upper case of the letters the format's comparison folds: Latin, Greek and
// Cyrillic, and full-width Latin. Installer packages name their streams in characters of
// their own encoding that have no case, and other names are ASCII.
char16_t UpperCase(char16_t C) {
  if ((C >= u'a' && C <= u'z') || (C >= 0xE0 && C <= 0xFE && C != 0xF7) || (C >= 0x3B1 && C <= 0x3CB && C != 0x3C2) ||
      (C >= 0x430 && C <= 0x44F) || (C >= 0xFF41 && C <= 0xFF5A))
    return static_cast<char16_t>(C - 0x20);
  if (C == 0xFF) return 0x178;
  if (C == 0x3C2) return 0x3A3;
  if (C >= 0x450 && C <= 0x45F) return static_cast<char16_t>(C - 0x50);
  // Latin Extended-A and the Cyrillic beyond the basic letters pair capital and small.
  if (((C >= 0x100 && C <= 0x137) || (C >= 0x14A && C <= 0x177) || (C >= 0x460 && C <= 0x481) ||
       (C >= 0x48A && C <= 0x4BF)) &&
      (C & 1))
    return static_cast<char16_t>(C - 1);
  if (((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E)) && !(C & 1)) return static_cast<char16_t>(C - 1);
  return C;
}

}  // namespace

bool LooksLikeCompoundFile(const TFileReader& File) {
  unsigned char Start[sizeof Signature];
  return File.Read(0, sizeof Start, Start) && std::memcmp(Start, Signature, sizeof Signature) == 0;
}

int CompareEntryNames(std::u16string_view Left, std::u16string_view Right) {
  if (Left.size() != Right.size()) return Left.size() < Right.size() ? -1 : 1;
  for (std::size_t I = 0; I < Left.size(); ++I) {
    const char16_t A = UpperCase(Left[I]), B = UpperCase(Right[I]);
    if (A != B) return A < B ? -1 : 1;
  }
  return 0;
}

TCompoundFile::TCompoundFile(const TFileReader& File) : FFile(File) {
  if (const char* Problem = Check()) FProblem = Problem;
  // What only the check needed goes; a file with a problem keeps nothing.
  FDirectory = {};
  FSectorUsed = FMiniSectorUsed = FEntryReached = {};
  if (!FProblem.empty()) FEntries.clear();
}

const char* TCompoundFile::Check() {
  unsigned char Header[HeaderSize];
  if (!FFile.Read(0, sizeof Header, Header) || std::memcmp(Header, Signature, sizeof Signature) != 0)
    return HeaderInvalid;
  const std::uint16_t Major = Le16(Header + MajorVersionAt);
  FVersion4 = Major == 4;
  if ((Major != 3 && Major != 4) || Le16(Header + MinorVersionAt) != MinorVersion ||
      Le16(Header + ByteOrderAt) != ByteOrder || Le16(Header + SectorShiftAt) != (FVersion4 ? 12 : 9) ||
      Le16(Header + MiniSectorShiftAt) != 6 || Le32(Header + MiniStreamCutoffAt) != MiniStreamCutoff ||
      !AllZero(Header + ClsidAt, 16) || !AllZero(Header + ReservedAt, 6) || Le32(Header + TransactionAt) != 0 ||
      (!FVersion4 && Le32(Header + DirectorySectorCountAt) != 0))
    return HeaderInvalid;
  FSectorSize = std::uint64_t{1} << Le16(Header + SectorShiftAt);
  if (FFile.Size() < FSectorSize) return OutsideTheFile;
  // A 4 KiB sector holds the header and nothing else.
  if (FVersion4) {
    bool Zero = false;
    if (!IsZero(HeaderSize, FSectorSize - HeaderSize, Zero)) return Unreadable;
    if (!Zero) return OutsideTheStreams;
  }
  FSectorCount = (FFile.Size() - FSectorSize) / FSectorSize;
  if (FSectorCount > MaxSectors) return TooLarge;
  FSectorUsed.assign(FSectorCount, false);

  if (const char* Problem = ReadAllocationTables(Header)) return Problem;
  if (const char* Problem = ReadDirectory(Header)) return Problem;
  if (const char* Problem = ReadMiniStream(Header)) return Problem;
  if (const char* Problem = ReadTree()) return Problem;
  return CheckUnused();
}

// The DIFAT (the list of the FAT's sectors: 109 in the header, the rest in sectors of its
// own), then the FAT.
const char* TCompoundFile::ReadAllocationTables(const unsigned char* Header) {
  const std::uint64_t PerSector = FSectorSize / 4;
  const std::uint64_t FatCount = Le32(Header + FatSectorCountAt);
  const std::uint64_t DifatCount = Le32(Header + DifatSectorCountAt);
  // No more FAT than the file's sectors need: more would describe sectors beyond its end.
  if (FatCount == 0) return HeaderInvalid;
  if (FatCount > UnitsFor(FSectorCount, PerSector)) return OutsideTheFile;
  const std::uint64_t DifatNeeded =
      FatCount > HeaderDifatCount ? UnitsFor(FatCount - HeaderDifatCount, PerSector - 1) : 0;
  if (DifatCount != DifatNeeded || (DifatCount == 0 && Le32(Header + FirstDifatSectorAt) != EndOfChain))
    return HeaderInvalid;

  std::vector<std::uint32_t> FatSectors, DifatSectors;
  auto Take = [this](std::uint32_t Sector, std::vector<std::uint32_t>& Into) -> const char* {
    if (Sector >= FSectorCount) return Sector > MaxRegularSector ? ChainInvalid : OutsideTheFile;
    if (FSectorUsed[Sector]) return UsedTwice;
    FSectorUsed[Sector] = true;
    Into.push_back(Sector);
    return nullptr;
  };
  for (std::size_t Index = 0; Index < HeaderDifatCount; ++Index) {
    const std::uint32_t Sector = Le32(Header + HeaderDifatAt + 4 * Index);
    if (Index >= FatCount) {
      if (Sector != FreeSector) return HeaderInvalid;
    } else if (const char* Problem = Take(Sector, FatSectors)) {
      return Problem;
    }
  }
  std::vector<unsigned char> Buffer;
  std::uint32_t Next = Le32(Header + FirstDifatSectorAt);
  for (std::uint64_t Count = 0; Count < DifatCount; ++Count) {
    if (const char* Problem = Take(Next, DifatSectors)) return Problem;
    if (!FFile.Read(SectorOffset(Next), FSectorSize, Buffer)) return Unreadable;
    for (std::uint64_t Index = 0; Index + 1 < PerSector; ++Index) {
      const std::uint32_t Sector = Le32(Buffer.data() + 4 * Index);
      if (FatSectors.size() == FatCount) {
        if (Sector != FreeSector) return ChainInvalid;
      } else if (const char* Problem = Take(Sector, FatSectors)) {
        return Problem;
      }
    }
    Next = Le32(Buffer.data() + FSectorSize - 4);
  }
  if (DifatCount > 0 && Next != EndOfChain) return ChainInvalid;

  FFat.reserve(FatCount * PerSector);
  for (std::uint32_t Sector : FatSectors) {
    if (!FFile.Read(SectorOffset(Sector), FSectorSize, Buffer)) return Unreadable;
    for (std::uint64_t Index = 0; Index < PerSector; ++Index) FFat.push_back(Le32(Buffer.data() + 4 * Index));
  }
  // The FAT marks its own sectors and the DIFAT's.
  for (std::uint32_t Sector : FatSectors)
    if (Sector >= FFat.size() || FFat[Sector] != FatSector) return ChainInvalid;
  for (std::uint32_t Sector : DifatSectors)
    if (Sector >= FFat.size() || FFat[Sector] != DifatSector) return ChainInvalid;
  return nullptr;
}

// Follows the chain from Start through the FAT, taking each sector for the one user it may
// have; it must have Expected sectors (any number when Expected is NoLimit).
const char* TCompoundFile::WalkChain(std::uint32_t Start, std::uint64_t Expected, std::uint32_t& Last,
                                     std::vector<std::uint32_t>* Sectors) {
  std::uint64_t Count = 0;
  for (std::uint32_t Sector = Start; Sector != EndOfChain; Sector = FFat[Sector]) {
    if (Sector > MaxRegularSector || ++Count > Expected) return ChainInvalid;
    if (Sector >= FSectorCount || Sector >= FFat.size()) return OutsideTheFile;
    if (FSectorUsed[Sector]) return UsedTwice;  // a loop, too
    FSectorUsed[Sector] = true;
    Last = Sector;
    if (Sectors != nullptr) Sectors->push_back(Sector);
  }
  return Expected == NoLimit || Count == Expected ? nullptr : ChainInvalid;
}

const char* TCompoundFile::WalkMiniChain(std::uint32_t Start, std::uint64_t Expected, std::uint32_t& Last) {
  std::uint64_t Count = 0;
  for (std::uint32_t Sector = Start; Sector != EndOfChain; Sector = FMiniFat[Sector]) {
    if (Sector >= FMiniSectorCount || ++Count > Expected) return ChainInvalid;
    if (FMiniSectorUsed[Sector]) return UsedTwice;
    FMiniSectorUsed[Sector] = true;
    Last = Sector;
  }
  return Count == Expected ? nullptr : ChainInvalid;
}

const char* TCompoundFile::ReadDirectory(const unsigned char* Header) {
  std::vector<std::uint32_t> Sectors;
  std::uint32_t Last = 0;
  if (const char* Problem = WalkChain(Le32(Header + FirstDirectorySectorAt), NoLimit, Last, &Sectors)) return Problem;
  if (Sectors.empty() || (FVersion4 && Le32(Header + DirectorySectorCountAt) != Sectors.size())) return HeaderInvalid;
  if (Sectors.size() * FSectorSize / EntrySize > MaxEntries) return TooLarge;
  FDirectory.resize(Sectors.size() * FSectorSize);
  for (std::size_t Index = 0; Index < Sectors.size(); ++Index) {
    if (!FFile.Read(SectorOffset(Sectors[Index]), FSectorSize, FDirectory.data() + Index * FSectorSize))
      return Unreadable;
  }
  FEntries.resize(FDirectory.size() / EntrySize);
  FEntryReached.assign(FEntries.size(), false);
  return nullptr;
}

// Reads entry Id, a root at 0 and a storage or stream elsewhere, and checks its fields.
const char* TCompoundFile::ReadEntry(std::uint32_t Id) {
  const unsigned char* Raw = FDirectory.data() + std::size_t{Id} * EntrySize;
  TCompoundEntry& Entry = FEntries[Id];
  const std::size_t NameLength = Le16(Raw + NameLengthAt);
  // At least one character, and the terminating null.
  if (NameLength < 4 || NameLength > NameFieldSize || NameLength % 2 != 0 || Le16(Raw + NameLength - 2) != 0)
    return EntryInvalid;
  Entry.Name.resize(NameLength / 2 - 1);
  for (std::size_t Index = 0; Index < Entry.Name.size(); ++Index) {
    Entry.Name[Index] = Le16(Raw + 2 * Index);
    if (Entry.Name[Index] == 0) return EntryInvalid;
  }
  Entry.Type = static_cast<TEntryType>(Raw[TypeAt]);
  const bool IsRoot = Entry.Type == TEntryType::Root;
  if (IsRoot != (Id == 0) || (!IsRoot && Entry.Type != TEntryType::Storage && Entry.Type != TEntryType::Stream) ||
      Raw[ColourAt] > 1)
    return EntryInvalid;
  std::memcpy(Entry.Clsid.data(), Raw + EntryClsidAt, Entry.Clsid.size());
  Entry.Size = Le64(Raw + SizeAt);
  Entry.Start = Le32(Raw + StartAt);
  if (!FVersion4 && Entry.Size > MaxVersion3StreamSize) return EntryInvalid;
  // What no writer fills: the name's field after the name, a stream's class id, state bits
  // and times (the digest covers the class ids of storages alone), and the root's creation
  // time. A storage's and the root's state bits and other times are theirs to carry, and
  // Windows' own writer sets the times.
  const bool IsStream = Entry.Type == TEntryType::Stream;
  if (!AllZero(Raw + NameLength, NameFieldSize - NameLength) ||
      (IsStream && (!AllZero(Entry.Clsid.data(), 16) || Le32(Raw + StateAt) != 0)) ||
      !AllZero(Raw + TimesAt, IsStream ? TimesSize : IsRoot ? TimesSize / 2 : 0))
    return OutsideTheStreams;
  switch (Entry.Type) {
    case TEntryType::Root:
      if (Entry.Name != RootName || Le32(Raw + LeftAt) != NoStream || Le32(Raw + RightAt) != NoStream)
        return EntryInvalid;
      break;
    case TEntryType::Storage:
      if (Entry.Start != 0 || Entry.Size != 0) return EntryInvalid;
      break;
    default:
      if (Le32(Raw + ChildAt) != NoStream) return TreeInvalid;
      break;
  }
  return nullptr;
}

// The root's stream, which holds the small streams in mini sectors, and the mini FAT that
// chains them.
const char* TCompoundFile::ReadMiniStream(const unsigned char* Header) {
  if (const char* Problem = ReadEntry(0)) return Problem;
  const TCompoundEntry& Root = FEntries[0];
  if (Root.Size % MiniSectorSize != 0) return EntryInvalid;
  if (Root.Size > MaxMiniStreamSize) return TooLarge;
  std::uint32_t Last = 0;
  if (const char* Problem = WalkChain(Root.Start, UnitsFor(Root.Size, FSectorSize), Last, &FMiniStream))
    return Problem;
  FMiniSectorCount = Root.Size / MiniSectorSize;
  FMiniSectorUsed.assign(FMiniSectorCount, false);

  const std::uint64_t PerSector = FSectorSize / 4;
  const std::uint64_t MiniFatCount = Le32(Header + MiniFatSectorCountAt);
  // As much mini FAT as the mini stream needs, no more.
  if (MiniFatCount != UnitsFor(FMiniSectorCount, PerSector) ||
      (MiniFatCount == 0 && Le32(Header + FirstMiniFatSectorAt) != EndOfChain))
    return ChainInvalid;
  std::vector<std::uint32_t> Sectors;
  if (const char* Problem = WalkChain(Le32(Header + FirstMiniFatSectorAt), MiniFatCount, Last, &Sectors))
    return Problem;
  std::vector<unsigned char> Buffer;
  FMiniFat.reserve(MiniFatCount * PerSector);
  for (std::uint32_t Sector : Sectors) {
    if (!FFile.Read(SectorOffset(Sector), FSectorSize, Buffer)) return Unreadable;
    for (std::uint64_t Index = 0; Index < PerSector; ++Index) FMiniFat.push_back(Le32(Buffer.data() + 4 * Index));
  }
  return nullptr;
}

std::uint64_t TCompoundFile::MiniSectorOffset(std::uint32_t MiniSector) const {
  const std::uint64_t At = MiniSector * MiniSectorSize;
  return SectorOffset(FMiniStream[At / FSectorSize]) + At % FSectorSize;
}

// Walks each storage's tree of entries in order: every entry reached once, its siblings in
// the format's order of names, each stream's chain taken.
const char* TCompoundFile::ReadTree() {
  auto Raw = [this](std::uint32_t Id) { return FDirectory.data() + std::size_t{Id} * EntrySize; };
  std::vector<std::uint32_t> Storages = {0}, Path;
  FEntryReached[0] = true;
  while (!Storages.empty()) {
    TCompoundEntry& Storage = FEntries[Storages.back()];
    std::uint32_t Node = Le32(Raw(Storages.back()) + ChildAt);
    Storages.pop_back();
    while (Node != NoStream || !Path.empty()) {
      for (; Node != NoStream; Node = Le32(Raw(Node) + LeftAt)) {
        if (Node >= FEntries.size() || FEntryReached[Node]) return TreeInvalid;
        FEntryReached[Node] = true;
        Path.push_back(Node);
      }
      Node = Path.back();
      Path.pop_back();
      if (const char* Problem = ReadEntry(Node)) return Problem;
      const TCompoundEntry& Child = FEntries[Node];
      if (!Storage.Children.empty()) {
        const int Order = CompareEntryNames(FEntries[Storage.Children.back()].Name, Child.Name);
        if (Order == 0) return SameName;
        if (Order > 0) return OutOfOrder;
      }
      Storage.Children.push_back(Node);
      if (Child.Type == TEntryType::Storage) {
        Storages.push_back(Node);
      } else if (const char* Problem = CheckStream(Child)) {
        return Problem;
      }
      Node = Le32(Raw(Node) + RightAt);
    }
  }
  return nullptr;
}

// Takes the stream's chain, in the mini stream below the cutoff and in sectors from it on;
// whatever follows its end in its last sector must be zero.
const char* TCompoundFile::CheckStream(const TCompoundEntry& Stream) {
  std::uint64_t SlackAt = 0, SlackSize = 0;
  if (Stream.Size < MiniStreamCutoff) {
    std::uint32_t Last = 0;
    if (const char* Problem = WalkMiniChain(Stream.Start, UnitsFor(Stream.Size, MiniSectorSize), Last)) return Problem;
    if (Stream.Size % MiniSectorSize != 0) {
      SlackAt = MiniSectorOffset(Last) + Stream.Size % MiniSectorSize;
      SlackSize = MiniSectorSize - Stream.Size % MiniSectorSize;
    }
  } else {
    std::uint32_t Last = 0;
    if (const char* Problem = WalkChain(Stream.Start, UnitsFor(Stream.Size, FSectorSize), Last)) return Problem;
    if (Stream.Size % FSectorSize != 0) {
      SlackAt = SectorOffset(Last) + Stream.Size % FSectorSize;
      SlackSize = FSectorSize - Stream.Size % FSectorSize;
    }
  }
  bool Zero = true;
  if (SlackSize > 0 && !IsZero(SlackAt, SlackSize, Zero)) return Unreadable;
  return Zero ? nullptr : OutsideTheStreams;
}

// What no stream, table or entry took must be free and empty: directory entries, mini
// sectors, sectors; and the file must end with its last sector.
const char* TCompoundFile::CheckUnused() {
  for (std::size_t Id = 0; Id < FEntries.size(); ++Id) {
    if (!FEntryReached[Id] && !IsFreeEntry(FDirectory.data() + Id * EntrySize)) return OutsideTheTree;
  }

  bool Zero = true;
  const std::uint64_t MiniStreamEnd = FMiniSectorCount * MiniSectorSize;
  if (MiniStreamEnd % FSectorSize != 0 &&
      !IsZero(SectorOffset(FMiniStream.back()) + MiniStreamEnd % FSectorSize, FSectorSize - MiniStreamEnd % FSectorSize,
              Zero))
    return Unreadable;
  if (!Zero) return OutsideTheStreams;
  for (std::uint64_t Sector = 0; Sector < FMiniFat.size(); ++Sector) {
    if (Sector < FMiniSectorCount && !FMiniSectorUsed[Sector]) {
      if (FMiniFat[Sector] != FreeSector) return OutsideTheStreams;
      if (!IsZero(MiniSectorOffset(static_cast<std::uint32_t>(Sector)), MiniSectorSize, Zero)) return Unreadable;
      if (!Zero) return OutsideTheStreams;
    }
    // Beyond the mini stream the mini FAT is free, but for the end mark that osslsigncode
    // writes after the last mini sector it chains: a mark of no meaning, not data.
    if (Sector >= FMiniSectorCount && FMiniFat[Sector] != FreeSector &&
        !(Sector == FMiniSectorCount && FMiniFat[Sector] == EndOfChain))
      return OutsideTheStreams;
  }

  for (std::uint64_t Sector = 0; Sector < FFat.size(); ++Sector) {
    if (Sector >= FSectorCount) {
      if (FFat[Sector] != FreeSector) return OutsideTheFile;
      continue;
    }
    if (FSectorUsed[Sector]) continue;
    if (FFat[Sector] != FreeSector) return OutsideTheStreams;
    // Free sectors side by side are read as one.
    std::uint64_t End = Sector + 1;
    while (End < FSectorCount && End < FFat.size() && !FSectorUsed[End] && FFat[End] == FreeSector) ++End;
    if (!IsZero(SectorOffset(static_cast<std::uint32_t>(Sector)), (End - Sector) * FSectorSize, Zero))
      return Unreadable;
    if (!Zero) return OutsideTheStreams;
    Sector = End - 1;
  }
  if (FSectorCount > FFat.size() || FFile.Size() != SectorOffset(static_cast<std::uint32_t>(FSectorCount)))
    return AfterThePackage;
  return nullptr;
}

bool TCompoundFile::IsZero(std::uint64_t Offset, std::uint64_t Count, bool& Zero) const {
  Zero = true;
  return FFile.Stream(Offset, Count, [&Zero](const unsigned char* Data, std::size_t Size) {
    Zero = Zero && AllZero(Data, Size);
  });
}

bool TCompoundFile::ReadStream(const TCompoundEntry& Stream, const TFileReader::TConsumer& Consume) const {
  const bool Mini = Stream.Size < MiniStreamCutoff;
  const std::uint64_t Unit = Mini ? MiniSectorSize : FSectorSize;
  const std::vector<std::uint32_t>& Next = Mini ? FMiniFat : FFat;
  // Sectors that lie side by side in the file are read as one piece.
  std::uint64_t PieceAt = 0, PieceSize = 0;
  std::uint32_t Sector = Stream.Start;
  for (std::uint64_t Left = Stream.Size; Left > 0; Left -= std::min(Left, Unit), Sector = Next[Sector]) {
    const std::uint64_t At = Mini ? MiniSectorOffset(Sector) : SectorOffset(Sector);
    if (PieceSize > 0 && PieceAt + PieceSize == At) {
      PieceSize += std::min(Left, Unit);
      continue;
    }
    if (PieceSize > 0 && !FFile.Stream(PieceAt, PieceSize, Consume)) return false;
    PieceAt = At;
    PieceSize = std::min(Left, Unit);
  }
  return PieceSize == 0 || FFile.Stream(PieceAt, PieceSize, Consume);
}

}  // namespace trust

/*
 * Finds the signature in a package and replays the content its digest covers. ReadSignatureStream
 * walks the storages to locate and load the signature, refusing ambiguous layouts;
 * FeedPackageContent walks them again in digest order and passes bytes to a consumer, which does
 * the hashing. Both recognise the signature streams through IsNamed, so what one takes as the
 * signature the other leaves out. Each walk keeps its own stack on the heap, so deep nesting does
 * not use up the call stack.
 */
#include "platform/trust/msi_signature.h"

#include <algorithm>
#include <string_view>

#include "platform/trust/der.h"

namespace trust {

namespace {

// The literal is split because a hex escape takes in every hex digit that follows, and the D would
// be read as part of it.
constexpr std::u16string_view SignatureName = u"\x05" u"DigitalSignature";
constexpr std::u16string_view ExtendedSignatureName = u"\x05" u"MsiDigitalSignatureEx";
// Real signatures, certificates and timestamps included, stay far below this; the bound
// keeps a hostile stream from costing memory.
constexpr std::uint64_t MaxSignatureSize = 1024 * 1024;

// Names as the system looks them up, so that no spelling of them slips past.
bool IsNamed(const TCompoundEntry& Entry, std::u16string_view Name) {
  return Entry.Type == TEntryType::Stream && CompareEntryNames(Entry.Name, Name) == 0;
}

// The order of the digest: the names' UTF-16LE bytes compared as memcmp does.
bool DigestOrder(const TCompoundEntry* Left, const TCompoundEntry* Right) {
  // Comparing code units as numbers would give another order: U+0100 is stored as 00 01 and U+0041
  // as 41 00, so U+0100 sorts first although its value is larger. The low byte therefore decides
  // before the high one.
  const std::size_t Common = std::min(Left->Name.size(), Right->Name.size());
  for (std::size_t Index = 0; Index < Common; ++Index) {
    const char16_t A = Left->Name[Index], B = Right->Name[Index];
    if (A == B) continue;
    if ((A & 0xFF) != (B & 0xFF)) return (A & 0xFF) < (B & 0xFF);
    return (A >> 8) < (B >> 8);
  }
  return Left->Name.size() < Right->Name.size();
}

}  // namespace

std::vector<unsigned char> ReadSignatureStream(const TCompoundFile& Package, std::string& Problem) {
  const TCompoundEntry* Signature = nullptr;
  // Every storage below the root, without recursion: a hostile file nests them deep.
  std::vector<const TCompoundEntry*> Storages = {&Package.Root()};
  while (!Storages.empty()) {
    const TCompoundEntry* Storage = Storages.back();
    Storages.pop_back();
    // The place matters for both names: a signature name below the root is refused, while the
    // extended name is refused only at the root and is ordinary digested content elsewhere.
    const bool AtRoot = Storage == &Package.Root();
    for (std::uint32_t Id : Storage->Children) {
      const TCompoundEntry& Entry = Package.Entry(Id);
      if (Entry.Type == TEntryType::Storage) Storages.push_back(&Entry);
      if (IsNamed(Entry, SignatureName)) {
        if (!AtRoot) {
          Problem = "second signature stream";
          return {};
        }
        // The walk goes on after a match, since a storage still waiting on the stack may hold a
        // second one.
        Signature = &Entry;
      }
      if (AtRoot && IsNamed(Entry, ExtendedSignatureName)) {
        Problem = "extended package signature not supported";
        return {};
      }
    }
  }
  if (Signature == nullptr || Signature->Size == 0) {
    Problem = "no signature";
    return {};
  }
  // Checked before the reserve below, so the size stated in the package cannot demand more than
  // the bound.
  if (Signature->Size > MaxSignatureSize) {
    Problem = "signature too large";
    return {};
  }
  std::vector<unsigned char> Der;
  Der.reserve(static_cast<std::size_t>(Signature->Size));
  if (!Package.ReadStream(*Signature, [&Der](const unsigned char* Data, std::size_t Count) {
        Der.insert(Der.end(), Data, Data + Count);
      })) {
    Problem = "file cannot be read";
    return {};
  }
  // The length in the DER header is held against the stream: a header that promises more than is
  // there means a truncated signature, one that promises less means trailing bytes.
  const std::optional<std::size_t> Size = DerElementSize(Der);
  if (!Size || *Size > Der.size()) {
    Problem = "signature unreadable";
    return {};
  }
  if (*Size != Der.size()) {
    Problem = "junk in signature stream";
    return {};
  }
  Problem.clear();
  return Der;
}

bool FeedPackageContent(const TCompoundFile& Package, const TFileReader::TConsumer& Consume) {
  // Storages being walked, each with its entries in the digest's order, without recursion.
  struct TLevel {
    const TCompoundEntry* Storage;
    std::vector<const TCompoundEntry*> Entries;
    std::size_t Next = 0;
  };
  // Builds one storage's sorted work list. The signature names are skipped only directly under the
  // root; the same names deeper down stay in the digest.
  auto LevelOf = [&Package](const TCompoundEntry& Storage) {
    TLevel Level{&Storage, {}};
    for (std::uint32_t Id : Storage.Children) {
      const TCompoundEntry& Entry = Package.Entry(Id);
      const bool Signature = IsNamed(Entry, SignatureName) || IsNamed(Entry, ExtendedSignatureName);
      if (!(Signature && &Storage == &Package.Root())) Level.Entries.push_back(&Entry);
    }
    std::ranges::sort(Level.Entries, DigestOrder);
    return Level;
  };
  std::vector<TLevel> Levels;
  Levels.push_back(LevelOf(Package.Root()));
  while (!Levels.empty()) {
    TLevel& Level = Levels.back();
    // All entries are done, nested storages included, so the class id goes out now; sending it
    // earlier would change the digest.
    if (Level.Next == Level.Entries.size()) {
      Consume(Level.Storage->Clsid.data(), Level.Storage->Clsid.size());
      Levels.pop_back();
      continue;
    }
    // Next moves on before a nested level is pushed, because the push may reallocate Levels and
    // leave the Level reference dangling.
    const TCompoundEntry& Entry = *Level.Entries[Level.Next++];
    if (Entry.Type == TEntryType::Storage) {
      Levels.push_back(LevelOf(Entry));
    } else if (!Package.ReadStream(Entry, Consume)) {
      return false;
    }
  }
  return true;
}

}  // namespace trust

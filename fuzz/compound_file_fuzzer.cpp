// The compound-file reader of installer packages, and what the package digest reads from it:
// a file it calls sound yields every stream to its size, and the digest's bytes are exactly
// the streams' and one class id a storage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "platform/trust/compound_file.h"
#include "platform/trust/msi_signature.h"

namespace {

// The bytes the digest should cover: each stream's size and one class id for each storage,
// the root's included, but for the root's signature streams.
std::uint64_t CoveredSize(const trust::TCompoundFile& Package) {
  std::uint64_t Size = 0;
  std::vector<const trust::TCompoundEntry*> Storages = {&Package.Root()};
  while (!Storages.empty()) {
    const trust::TCompoundEntry* Storage = Storages.back();
    Storages.pop_back();
    Size += Storage->Clsid.size();
    for (std::uint32_t Id : Storage->Children) {
      const trust::TCompoundEntry& Entry = Package.Entry(Id);
      if (Entry.Type == trust::TEntryType::Storage) {
        Storages.push_back(&Entry);
        continue;
      }
      FUZZ_CHECK(Entry.Type == trust::TEntryType::Stream);
      std::uint64_t Read = 0;
      FUZZ_CHECK(Package.ReadStream(Entry, [&Read](const unsigned char*, std::size_t Count) { Read += Count; }));
      FUZZ_CHECK(Read == Entry.Size);
      const bool Signature = trust::CompareEntryNames(Entry.Name, u"\x05" u"DigitalSignature") == 0 ||
                             trust::CompareEntryNames(Entry.Name, u"\x05" u"MsiDigitalSignatureEx") == 0;
      if (!(Signature && Storage == &Package.Root())) Size += Entry.Size;
    }
  }
  return Size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TMemoryFile File(Data, Size);
  const trust::TFileReader Reader(File.Fd());
  const trust::TCompoundFile Package(Reader);
  if (!Package.Problem().empty()) return 0;
  FUZZ_CHECK(Package.Root().Type == trust::TEntryType::Root);
  std::uint64_t Fed = 0;
  FUZZ_CHECK(trust::FeedPackageContent(Package, [&Fed](const unsigned char*, std::size_t Count) { Fed += Count; }));
  FUZZ_CHECK(Fed == CoveredSize(Package));
  std::string Problem;
  const std::vector<unsigned char> Signature = trust::ReadSignatureStream(Package, Problem);
  FUZZ_CHECK(Signature.empty() != Problem.empty());
  return 0;
}

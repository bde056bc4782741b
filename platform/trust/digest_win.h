#pragma once
// The digests that the Windows signature test accepts, and the system's hashing of them.

#include <windows.h>
#include <wincrypt.h>

#include <span>
#include <string_view>

namespace trust {

// The system's name of a digest we accept by its OID: SHA-256, SHA-384, SHA-512 (never
// SHA-1, whose collisions can be bought); null for any other.
const wchar_t* AcceptedDigest(std::string_view Oid);

// Expected is the digest of Data by DigestOid, a digest we accept.
bool DigestMatches(std::string_view DigestOid, std::span<const BYTE> Expected, std::span<const BYTE> Data);

// A hash object of the system's provider of SHA-2 (in advapi32, which every program loads
// anyway), for data that comes piece by piece; released with its provider. Handle() is 0
// when none could be made.
class THashObject {
 public:
  explicit THashObject(ALG_ID Algorithm);
  THashObject(const THashObject&) = delete;
  THashObject& operator=(const THashObject&) = delete;
  ~THashObject();
  HCRYPTHASH Handle() const { return FHash; }

  // Adds Data; false when the system refuses it.
  bool Add(std::span<const BYTE> Data);
  // The digest of all that was added, into Digest (exactly its size); false otherwise.
  bool Finish(std::span<BYTE> Digest);

 private:
  HCRYPTPROV FProvider = 0;
  HCRYPTHASH FHash = 0;
};

}  // namespace trust

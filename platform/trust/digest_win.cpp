/*
 * Hashes data with the system's providers, either in one call to compare with an expected digest
 * or piece by piece through an object that owns its provider and hash handles.
 */
#include "platform/trust/digest_win.h"

#include <algorithm>
#include <cstring>

namespace trust {

namespace {

// CryptHashData takes a 32-bit count.
constexpr std::size_t MaxHashPiece = std::size_t{1} << 30;

}  // namespace

const wchar_t* AcceptedDigest(std::string_view Oid) {
  if (Oid == szOID_NIST_sha256) return L"SHA256";
  if (Oid == szOID_NIST_sha384) return L"SHA384";
  if (Oid == szOID_NIST_sha512) return L"SHA512";
  return nullptr;
}

bool DigestMatches(std::string_view DigestOid, std::span<const BYTE> Expected, std::span<const BYTE> Data) {
  const wchar_t* Digest = AcceptedDigest(DigestOid);
  // Room for SHA-512, the longest digest accepted.
  BYTE Value[64];
  DWORD Size = sizeof Value;
  return Digest != nullptr && Data.size() <= MAXDWORD &&
         CryptHashCertificate2(Digest, 0, nullptr, Data.data(), static_cast<DWORD>(Data.size()), Value, &Size) &&
         Expected.size() == Size && std::memcmp(Expected.data(), Value, Size) == 0;
}

THashObject::THashObject(ALG_ID Algorithm) {
  // No stored key is needed for hashing, hence the verify-only context. If either call fails FHash
  // stays 0, and Add and Finish return false.
  if (CryptAcquireContextW(&FProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    CryptCreateHash(FProvider, Algorithm, 0, 0, &FHash);
}

THashObject::~THashObject() {
  // The hash belongs to the provider, so it goes first.
  if (FHash != 0) CryptDestroyHash(FHash);
  if (FProvider != 0) CryptReleaseContext(FProvider, 0);
}

bool THashObject::Add(std::span<const BYTE> Data) {
  if (FHash == 0) return false;
  for (std::size_t Done = 0; Done < Data.size();) {
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
    const std::size_t Piece = std::min(Data.size() - Done, MaxHashPiece);
    if (!CryptHashData(FHash, Data.data() + Done, static_cast<DWORD>(Piece), 0)) return false;
    Done += Piece;
  }
  return true;
}

bool THashObject::Finish(std::span<BYTE> Digest) {
  DWORD Size = static_cast<DWORD>(Digest.size());
  // A buffer too short fails the call, one too long fails the size comparison. Once the value is
  // read, the hash takes no more data.
  return FHash != 0 && CryptGetHashParam(FHash, HP_HASHVAL, Digest.data(), &Size, 0) && Size == Digest.size();
}

}  // namespace trust

#pragma once
// Code-signature verification of a downloaded file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/files.h"

namespace trust {

struct TTrustResult {
  bool Valid = false;
  // Why the file is not valid, or "valid": a short text such as "no signature",
  // "image digest mismatch", "package digest mismatch", "signature invalid", "signer not
  // trusted", "signer lacks code-signing usage", "certificate expired and no valid timestamp",
  // "junk in certificate table", "data after certificate table", "data outside the package's
  // streams", "extended package signature not supported".
  std::string Reason;
  // Subject of the signing certificate on one line ("CN = Example Ltd, O = Example Ltd"),
  // once one was found, also when the file is not valid.
  std::string Signer;
  // How many leading bytes of the file the signature vouches for, when Valid: the whole of
  // a Windows executable (its certificate table is checked to the last byte) or installer
  // package (every byte of it belongs to its structure or its streams), the content before
  // an appended signature. Whatever follows them must never be run.
  std::uint64_t SignedLength = 0;
  // When Valid and timestamped: the time, in seconds since 1970 (UTC), that a time-stamping
  // authority vouches the signature existed at, whether or not the signer's certificate has
  // expired since. Only a valid timestamp counts: an RFC 3161 token or a legacy
  // counter-signature over this signature's value, with an accepted digest, whose signer
  // chains to the anchors at that time and carries the time-stamping usage. Otherwise empty
  // (but for a page's signature, VerifyDetachedSignature).
  std::optional<std::int64_t> SignedAt;
};

// Does the open File carry a valid signature from a signer we trust? Windows executables
// (PE/COFF) and Windows installer packages (compound files, .msi) carry an Authenticode
// signature; on POSIX systems any other file a PKCS#7 signature appended to it in the layout
// of Linux kernel module signatures, while Windows passes no other file ("not a Windows
// executable or installer package"). The file is read from its start, never whole into
// memory; its position is not moved and it is not closed. Digests: SHA-256, SHA-384, SHA-512 (SHA-1 is refused).
// The signer needs the code-signing extended key usage; a signer whose certificate has
// expired passes only with a valid timestamp (RFC 3161 or legacy counter-signature) from
// while it was good.
// Safe to call from any thread.
TTrustResult VerifyFileSignature(const sys::TFileHandle& File);

// Replaces the trust anchors for the rest of the process by the certificates of a PEM
// file. Until then the anchors built into the program apply (build setting
// UpdateTrustStore; in a build with UpdateTrustMachineRoots, the machine's roots). Any anchor
// counts, whether a root or not (but on Windows 7, whose chain engine ends a chain only at a
// self-signed anchor). False with Reason filled when the file cannot be read or holds no
// certificate; the anchors in force then stay.
bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason);

// Does Signature, a detached CMS/PKCS#7 SignedData in DER, vouch for exactly the bytes of
// Content, and was it made by a signer we trust for pages? The signer rules are those of a
// file's signature: exactly one signer, an accepted digest, a chain to the page anchors, the
// code-signing usage, an expired signer only with a valid timestamp from while it was good,
// nothing beside the signed parts but what real signers put there. The digest is over Content
// as given, byte for byte (no canonical text form). Refused besides, with their reasons: an
// empty Signature ("no signature"), one over 1 MiB ("signature too large"), one that is not
// exactly one DER element and nothing after it ("signature unreadable"), one over content of
// another type than data ("signed content is not data"), one that carries content of its own
// ("signature carries content"). SignedAt: the time of a valid timestamp, else the signing
// time the signer put among the attributes it signed, else empty. SignedLength: the size of
// Content, when Valid. Safe to call from any thread.
TTrustResult VerifyDetachedSignature(std::string_view Content, std::string_view Signature);

// Replaces the anchors that page signatures are checked against, for the rest of the process,
// by the certificates of a PEM file. Until then they are the anchors of files, whichever are
// in force. False with Reason filled as for UseTrustStoreFile.
bool UsePageTrustStoreFile(const std::string& PemPath, std::string& Reason);

using TSha256 = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the open File, read from its start to its end (its size when reading
// begins) piece by piece, never whole into memory, without moving its position or closing
// it; nothing when it cannot be read or is no regular file. Safe to call from any thread.
std::optional<TSha256> FileSha256(const sys::TFileHandle& File);

}  // namespace trust

#pragma once
// The Authenticode signature of a Windows installer package (a compound file): a DER PKCS#7
// SignedData in the stream "\x05DigitalSignature" at the package's root, whose digest covers
// the content of every other stream. Platform-neutral: each system decodes the signature and
// hashes the content with its own library.

#include <string>
#include <vector>

#include "platform/trust/compound_file.h"
#include "platform/trust/file_reader.h"

namespace trust {

// The DER signature of Package, a sound compound file; empty with Problem filled when there
// is none to check: "no signature", "second signature stream" (one in a storage, where
// nothing looks for it but the digest covers it all the same), "extended package signature
// not supported" (\x05MsiDigitalSignatureEx beside it, a second digest over the entries'
// names and times that the system checks and we do not), "signature too large", "junk in
// signature stream" (bytes after the DER, which no digest covers), "file cannot be read".
std::vector<unsigned char> ReadSignatureStream(const TCompoundFile& Package, std::string& Problem);

// Hands the bytes the package digest covers to Consume, in its order: storage by storage from
// the root, the entries inside each sorted by the bytes of their UTF-16LE names (a name that
// begins another first), a stream's content, a storage's entries in turn, and after them the
// storage's class id; the root's signature streams left out. False when the file cannot be
// read.
bool FeedPackageContent(const TCompoundFile& Package, const TFileReader::TConsumer& Consume);

}  // namespace trust

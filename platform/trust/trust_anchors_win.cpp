// The anchors are certificates in a store of their own and a chain engine of ours whose only
// roots they are: Windows' own engine trusts every root of the machine.

#include "platform/trust/trust_anchors_win.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/trust.h"

namespace trust {

// The PEM text of the build setting UpdateTrustStore; empty when the setting is.
extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;

namespace {

// The chain engine's configuration as Windows 8 extended it: dwExclusiveFlags after the
// Windows 7 form, which is all that the header declares for our Windows 7 target. Its
// CERT_CHAIN_EXCLUSIVE_ENABLE_CA_FLAG lets a CA certificate among the exclusive roots end a
// chain as its anchor although it is not self-signed; in the Windows 7 form only a
// self-signed one can.
struct TChainEngineConfig {
  CERT_CHAIN_ENGINE_CONFIG Windows7;
  DWORD ExclusiveFlags;
};
constexpr DWORD ExclusiveEnableCaFlag = 0x1;
static_assert(sizeof(CERT_CHAIN_ENGINE_CONFIG) == 80 && offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveRoot) == 64 &&
                  offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) == 72,
              "the chain engine's Windows 7 configuration");
static_assert(sizeof(TChainEngineConfig) == 88 && offsetof(TChainEngineConfig, ExclusiveFlags) == 80,
              "the chain engine's Windows 8 configuration");

struct TEngineCloser {
  void operator()(HCERTCHAINENGINE Engine) const { CertFreeCertificateChainEngine(Engine); }
};
using TEngine = std::unique_ptr<void, TEngineCloser>;

// The certificates of a PEM text in a store of their own; null when it holds none.
TStore StoreOfPem(std::string_view Pem) {
  TStore Store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!Store) return nullptr;
  constexpr std::string_view Begin = "-----BEGIN CERTIFICATE-----", End = "-----END CERTIFICATE-----";
  bool Any = false;
  for (std::size_t At = Pem.find(Begin); At != std::string_view::npos; At = Pem.find(Begin, At + 1)) {
    const std::size_t Stop = Pem.find(End, At);
    if (Stop == std::string_view::npos) break;
    const std::string_view Block = Pem.substr(At, Stop + End.size() - At);
    DWORD Size = 0;
    if (!CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &Size, nullptr, nullptr))
      continue;
    std::string Der(Size, '\0');
    if (CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER,
                             reinterpret_cast<BYTE*>(Der.data()), &Size, nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(Store.get(), X509_ASN_ENCODING,
                                         reinterpret_cast<const BYTE*>(Der.data()), Size, CERT_STORE_ADD_ALWAYS,
                                         nullptr))
      Any = true;
  }
  return Any ? std::move(Store) : nullptr;
}

// The bytes of the file at Path (UTF-8); false when it cannot be opened or read. Through the
// system's calls rather than a C++ stream, whose locale machinery would more than double the
// size of every program that links the signature test.
bool ReadWholeFile(const std::string& Path, std::string& Contents) {
  const sys::TFileHandle File(reinterpret_cast<sys::TFileHandle::TNative>(
      CreateFileW(sys::Wide(sys::Utf8ToUtf16(Path)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!File) return false;
  char Buffer[16 * 1024];
  for (;;) {
    DWORD Read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(File.Native()), Buffer, sizeof Buffer, &Read, nullptr)) return false;
    if (Read == 0) return true;
    Contents.append(Buffer, Read);
  }
}

}  // namespace

// A set of anchors and the chain engine that has them as its only roots. No anchors: the
// machine's roots, through the system's engine (a null engine), which only a build that
// asks for them gets; built-in anchors that cannot be used leave Failure set, and then no
// signer is trusted rather than every one the machine's roots vouch for.
struct TAnchors {
  TStore Roots;
  TEngine Engine;
  std::string Failure;
};

namespace {

// The engine whose only anchors are Roots, any of them an anchor whether a root or not. A
// system that does not know the larger configuration refuses it (Windows 7; Wine 8, which
// checks the size); there only the self-signed ones among Roots are anchors.
TEngine EngineOf(HCERTSTORE Roots) {
  TChainEngineConfig Config{};
  Config.Windows7.cbSize = sizeof Config;
  Config.Windows7.hExclusiveRoot = Roots;
  Config.ExclusiveFlags = ExclusiveEnableCaFlag;
  HCERTCHAINENGINE Engine = nullptr;
  if (CertCreateCertificateChainEngine(&Config.Windows7, &Engine)) return TEngine(Engine);
  Config.Windows7.cbSize = sizeof Config.Windows7;
  return CertCreateCertificateChainEngine(&Config.Windows7, &Engine) ? TEngine(Engine) : nullptr;
}

std::mutex AnchorsLock;

// The anchors of a PEM text; Failure says why there are none.
TAnchors AnchorsOfPem(std::string_view Pem) {
  TAnchors Loaded;
  Loaded.Roots = StoreOfPem(Pem);
  if (!Loaded.Roots) {
    Loaded.Failure = "no certificate in trust store";
    return Loaded;
  }
  Loaded.Engine = EngineOf(Loaded.Roots.get());
  if (!Loaded.Engine) Loaded.Failure = "cannot make a chain engine";
  return Loaded;
}

// The anchors of files, and those of pages once they have their own.
struct TAnchorSlots {
  TAnchors Files;
  std::optional<TAnchors> Pages;
};

TAnchorSlots& Slots() {
  static TAnchorSlots Current{
      BuiltinTrustStoreSize == 0
          ? TAnchors()
          : AnchorsOfPem(std::string_view(reinterpret_cast<const char*>(BuiltinTrustStore), BuiltinTrustStoreSize)),
      std::nullopt};
  return Current;
}

// Replaces the anchors of Use by those of the PEM file at PemPath.
bool ReplaceAnchors(TAnchorUse Use, const std::string& PemPath, std::string& Reason) {
  std::string Pem;
  if (!ReadWholeFile(PemPath, Pem)) {
    Reason = "cannot read " + PemPath;
    return false;
  }
  TAnchors Loaded = AnchorsOfPem(Pem);
  if (!Loaded.Failure.empty()) {
    Reason = std::move(Loaded.Failure);
    return false;
  }
  const std::lock_guard<std::mutex> Guard(AnchorsLock);
  TAnchorSlots& Current = Slots();
  if (Use == TAnchorUse::Pages && !Current.Pages) {
    Current.Pages = std::move(Loaded);
    return true;
  }
  TAnchors& Replaced = Use == TAnchorUse::Files ? Current.Files : *Current.Pages;
  // The engine that uses the old anchors goes before them.
  Replaced.Engine = std::move(Loaded.Engine);
  Replaced.Roots = std::move(Loaded.Roots);
  Replaced.Failure.clear();
  return true;
}

}  // namespace

TAnchorsInForce::TAnchorsInForce(TAnchorUse Use)
    : FGuard(AnchorsLock),
      FAnchors(Use == TAnchorUse::Pages && Slots().Pages ? *Slots().Pages : Slots().Files) {}

const std::string& TAnchorsInForce::Failure() const { return FAnchors.Failure; }
HCERTCHAINENGINE TAnchorsInForce::Engine() const { return FAnchors.Engine.get(); }
HCERTSTORE TAnchorsInForce::Roots() const { return FAnchors.Roots.get(); }

bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  return ReplaceAnchors(TAnchorUse::Files, PemPath, Reason);
}

bool UsePageTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  return ReplaceAnchors(TAnchorUse::Pages, PemPath, Reason);
}

}  // namespace trust

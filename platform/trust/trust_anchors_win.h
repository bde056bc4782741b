#pragma once
// The trust anchors of the Windows signature test, for the rest of the process: those of
// files, built into the program until UseTrustStoreFile replaces them; those of pages, the
// files' ones in force until UsePageTrustStoreFile gives pages their own.

#include <windows.h>
#include <wincrypt.h>

#include <mutex>
#include <string>

namespace trust {

enum class TAnchorUse { Files, Pages };

struct TAnchors;

// The anchors in force for one use, held unchanged for as long as the object lives: a
// replacement waits for it.
class TAnchorsInForce {
 public:
  explicit TAnchorsInForce(TAnchorUse Use);
  TAnchorsInForce(const TAnchorsInForce&) = delete;
  TAnchorsInForce& operator=(const TAnchorsInForce&) = delete;

  // Why no signer can be trusted; empty when the anchors can be used.
  const std::string& Failure() const;
  // The chain engine whose only roots are the anchors; null: the system's engine, with the
  // machine's roots.
  HCERTCHAINENGINE Engine() const;
  // The anchors' certificates; null with the machine's roots.
  HCERTSTORE Roots() const;

 private:
  std::lock_guard<std::mutex> FGuard;
  const TAnchors& FAnchors;
};

}  // namespace trust

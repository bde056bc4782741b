// trust_verify_file [--trust-store PEM] FILE: runs the signature test on FILE and prints the
// verdict, the signer, the time taken and the peak resident memory of the process.
// Exit code 0 when the file is valid, 1 when not, 2 on wrong use.

#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/sys/files.h"
#include "platform/trust/trust.h"

int main(int Count, char** Arguments) {
  std::string TrustStore;
  int Next = 1;
  if (Count == 4 && std::string(Arguments[1]) == "--trust-store") {
    TrustStore = Arguments[2];
    Next = 3;
  }
  if (Next != Count - 1) {
    std::fprintf(stderr, "usage: %s [--trust-store PEM] FILE\n", Arguments[0]);
    return 2;
  }
  std::string Reason;
  if (!TrustStore.empty() && !trust::UseTrustStoreFile(TrustStore, Reason)) {
    std::fprintf(stderr, "trust store: %s\n", Reason.c_str());
    return 2;
  }
  sys::TFileHandle File(open(Arguments[Next], O_RDONLY | O_CLOEXEC));
  if (!File) {
    std::perror(Arguments[Next]);
    return 2;
  }
  auto Start = std::chrono::steady_clock::now();
  trust::TTrustResult Result = trust::VerifyFileSignature(File);
  std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  std::printf("result: %s\nsigner: %s\nseconds: %.3f\npeak_rss_kib: %ld\n", Result.Reason.c_str(),
              Result.Signer.c_str(), Elapsed.count(), Usage.ru_maxrss);
  return Result.Valid ? 0 : 1;
}

// describe_certificates PEM_FILE: each certificate of the file as a program describes its
// built-in anchors, its subject and then its fingerprint, a line each.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/trust/builtin_anchors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: describe_certificates PEM_FILE\n");
    return 2;
  }
  std::ifstream File(argv[1], std::ios::binary);
  const std::string Pem{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  if (!File) return 1;
  for (const trust::TCertificateDescription& Certificate : trust::DescribeCertificates(Pem))
    std::printf("%s\n%s\n", Certificate.Subject.c_str(), Certificate.Sha256.c_str());
  return 0;
}

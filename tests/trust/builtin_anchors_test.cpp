// A program whose built-in anchors cannot be used trusts no file: it must not fall back to
// the machine's roots, which would trust whatever any public CA's customers sign. This
// program brings built-in anchors of its own, which the linker takes instead of the
// library's (the build refuses a trust store without a certificate block, but not one whose
// block does not decode). TRUST_FIXTURES names the signed files (make_fixtures.py).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/trust/trust.h"

namespace trust {
extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;
const unsigned char BuiltinTrustStore[] =
    "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";
const std::size_t BuiltinTrustStoreSize = sizeof BuiltinTrustStore - 1;
}  // namespace trust

namespace {

TEST(BuiltinAnchors, ThatCannotBeUsedTrustNoFile) {
  const char* Fixtures = std::getenv("TRUST_FIXTURES");
  ASSERT_NE(Fixtures, nullptr) << "TRUST_FIXTURES names no fixture folder";
  const sys::TFileHandle File = sys::OpenForReading(sys::Utf8ToUtf16(std::string(Fixtures) + "/pe/valid.exe"));
  ASSERT_TRUE(File);
  const trust::TTrustResult Result = trust::VerifyFileSignature(File);
  EXPECT_FALSE(Result.Valid);
  EXPECT_EQ(Result.Reason, "no certificate in trust store");
}

}  // namespace

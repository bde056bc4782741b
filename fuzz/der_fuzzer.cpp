// The DER reading steps of the signature formats, over nested elements.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/trust/der.h"

namespace {

constexpr int MaxDepth = 16;

// Reads the element at the start of Data and those inside it.
void Walk(std::span<const unsigned char> Data, int Depth) {
  const std::optional<trust::TDerElement> Element = trust::ReadDerElement(Data);
  const std::optional<std::size_t> Size = trust::DerElementSize(Data);
  if (!Element) {
    FUZZ_CHECK(!Size || *Size > Data.size());
    return;
  }
  // The element lies at the start of the bytes, its content at the end of the element.
  FUZZ_CHECK(Size && *Size == Element->Whole.size());
  FUZZ_CHECK(Element->Whole.data() == Data.data() && Element->Whole.size() <= Data.size());
  FUZZ_CHECK(Element->Content.data() + Element->Content.size() == Element->Whole.data() + Element->Whole.size());
  FUZZ_CHECK(Element->Content.size() < Element->Whole.size());
  FUZZ_CHECK(Element->Tag == Data[0]);
  // The header alone gives the size.
  const std::size_t HeaderSize = Element->Whole.size() - Element->Content.size();
  FUZZ_CHECK(trust::DerElementSize(Data.first(HeaderSize)) == Size);

  if (Depth == MaxDepth) return;
  trust::TDerSequenceReader Reader(Element->Content);
  std::span<const unsigned char> Rest = Element->Content;
  while (!Reader.AtEnd()) {
    const std::optional<trust::TDerElement> Inner = Reader.Next(Rest[0]);
    if (!Inner) break;
    FUZZ_CHECK(Inner->Whole.data() == Rest.data());
    Walk(Rest, Depth + 1);
    Rest = Rest.subspan(Inner->Whole.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::span<const unsigned char> Rest(Data, Size);
  while (!Rest.empty()) {
    Walk(Rest, 0);
    const std::optional<trust::TDerElement> Element = trust::ReadDerElement(Rest);
    if (!Element) break;
    Rest = Rest.subspan(Element->Whole.size());
  }
  return 0;
}

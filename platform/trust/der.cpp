/*
 * Reads DER elements in place: the size is worked out from the header, checked against the bytes
 * at hand, and the sequence reader then steps over one whole element at a time.
 */
#include "platform/trust/der.h"

namespace trust {

namespace {

// Lengths beyond this are not ones a signature can have, and stay clear of overflow.
constexpr std::size_t MaxLengthBytes = 4;

}  // namespace

std::optional<std::size_t> DerElementSize(std::span<const unsigned char> Data) {
  if (Data.size() < 2 || (Data[0] & 0x1F) == 0x1F) return std::nullopt;
  unsigned char First = Data[1];
  if (First < 0x80) return 2 + static_cast<std::size_t>(First);
  // The low seven bits count the length bytes that follow; 0x80, the indefinite form, gives zero
  // and is refused. For 30 82 01 0A there are two, the length is 266 and the element's size 270.
  std::size_t LengthBytes = First & 0x7F;
  if (LengthBytes == 0 || LengthBytes > MaxLengthBytes || Data.size() < 2 + LengthBytes) return std::nullopt;
  std::size_t Length = 0;
  for (std::size_t Index = 0; Index < LengthBytes; ++Index) Length = (Length << 8) | Data[2 + Index];
  return 2 + LengthBytes + Length;
}

std::optional<TDerElement> ReadDerElement(std::span<const unsigned char> Data) {
  std::optional<std::size_t> Size = DerElementSize(Data);
  // The size is only what the header claims, so it is checked before any span is cut.
  if (!Size || *Size > Data.size()) return std::nullopt;
  std::size_t HeaderSize = (Data[1] < 0x80) ? 2 : 2 + (Data[1] & 0x7F);
  TDerElement Element;
  Element.Tag = Data[0];
  Element.Whole = Data.first(*Size);
  Element.Content = Element.Whole.subspan(HeaderSize);
  return Element;
}

std::optional<TDerElement> TDerSequenceReader::Next(unsigned char Tag) {
  std::optional<TDerElement> Element = ReadDerElement(FRest);
  if (!Element || Element->Tag != Tag) return std::nullopt;
  FRest = FRest.subspan(Element->Whole.size());
  return Element;
}

}  // namespace trust

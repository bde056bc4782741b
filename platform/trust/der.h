#pragma once
// The few DER reading steps the signature formats need, every length checked against the
// bytes at hand.

#include <cstddef>
#include <optional>
#include <span>

namespace trust {

namespace DerTag {
constexpr unsigned char Integer = 0x02;
constexpr unsigned char OctetString = 0x04;
constexpr unsigned char Null = 0x05;
constexpr unsigned char ObjectIdentifier = 0x06;
constexpr unsigned char GeneralizedTime = 0x18;
constexpr unsigned char Sequence = 0x30;
}  // namespace DerTag

struct TDerElement {
  unsigned char Tag = 0;
  std::span<const unsigned char> Whole;    // tag, length and content
  std::span<const unsigned char> Content;  // the content alone
};

// The length of the element that starts Data, from its header alone (Data may hold just the
// first bytes); nothing for a malformed header, a multi-byte tag or an indefinite length.
std::optional<std::size_t> DerElementSize(std::span<const unsigned char> Data);

// The element that starts Data; nothing when it is malformed or runs past Data.
std::optional<TDerElement> ReadDerElement(std::span<const unsigned char> Data);

// Reads the elements of a constructed element's content one after the other.
class TDerSequenceReader {
 public:
  explicit TDerSequenceReader(std::span<const unsigned char> Content) : FRest(Content) {}
  // The next element if it carries Tag; nothing otherwise (the position then stays).
  std::optional<TDerElement> Next(unsigned char Tag);
  bool AtEnd() const { return FRest.empty(); }

 private:
  std::span<const unsigned char> FRest;
};

}  // namespace trust

// A response's header text, line by line as libcurl hands it over, and its Content-Length
// as both the HTTP client and the engine read it: they must agree on where the body ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/inet/response_headers.h"
#include "platform/inet/inet_curl_transfer.h"
#include "platform/sys/integer_text.h"
#include "platform/sys/text.h"

namespace {

constexpr unsigned CodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// What the engine reads: the value's bytes as text of its ANSI code page in a zero-ended
// buffer of 511 characters (no length when the text does not fit), read as an integer.
std::optional<std::int32_t> EngineLength(std::optional<std::string_view> Value, unsigned CodePage) {
  constexpr std::size_t BufferCharacters = 512;
  if (!Value) return std::nullopt;
  std::u16string Text;
  sys::AppendAnsiText(Text, Value->data(), Value->size(), CodePage);
  if (Text.size() + 1 > BufferCharacters) return std::nullopt;
  std::int32_t Length = 0;
  if (!sys::TryReadInteger(Text.c_str(), Length)) return std::nullopt;
  return Length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const unsigned CodePage = CodePages[Data[0] % std::size(CodePages)];
  std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  // libcurl fails a response with a zero byte in its header text before handing it over.
  if (Text.find('\0') != std::string_view::npos) return 0;

  inet::TResponseHeaders Headers;
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    const std::size_t LineSize = End == std::string_view::npos ? Text.size() : End + 1;
    if (!Headers.Add(Text.substr(0, LineSize))) return 0;
    Text.remove_prefix(LineSize);
  }
  FUZZ_CHECK(Headers.Status() >= 0 && Headers.Status() <= 999);
  // A response that is refused for its transfer coding never gets to a body.
  if (Headers.Complete() && !Headers.OnlyChunkedTransferCoding()) return 0;
  const std::optional<std::string_view> Value = Headers.Value("Content-Length");

  const std::optional<std::uint64_t> BodyLength = inet::curl::ReadBodyLength(Value);
  const std::optional<std::int32_t> Announced = EngineLength(Value, CodePage);
  // Where the engine expects a body of some length, the client ends the body there.
  if (Announced && *Announced >= 0) FUZZ_CHECK(BodyLength && *BodyLength == static_cast<std::uint64_t>(*Announced));
  // A negative length announces nothing: the connection ends the body.
  if (Announced && *Announced < 0) FUZZ_CHECK(!BodyLength);
  // Where the client ends a body, the engine expects that length or has none (a text too
  // long for its buffer).
  if (BodyLength) FUZZ_CHECK(!Announced || *BodyLength == static_cast<std::uint64_t>(*Announced));
  return 0;
}

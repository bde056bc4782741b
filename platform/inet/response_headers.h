#pragma once
// The raw header lines of the response being received, line by line as libcurl hands them
// over, or as the block WinINet gives for a response. A status line starts a new
// response and drops the lines of the one before, so that once a transfer has ended the
// lines are those of its final response (after redirections and authentication).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

class TResponseHeaders {
 public:
  // Header text of one response is bounded: a server must not make us hold without limit.
  // Far above real responses, and below libcurl's own bound, so that this one is the one
  // that holds whichever libcurl is used.
  static constexpr std::size_t MaxBytes = 64 * 1024;

  // Takes one line as libcurl hands it over (line break included). False when the
  // response's header text exceeds MaxBytes.
  bool Add(std::string_view Line);

  // The empty line that ends the headers has arrived.
  bool Complete() const { return FComplete; }
  // The status code of the status line; 0 when there is none or it cannot be read.
  int Status() const { return FStatus; }
  // The status line, without its line break; empty before one arrived.
  std::string_view StatusLine() const { return FLines.empty() ? std::string_view{} : FLines.front(); }
  // The value of the first header of that name (letter case ignored), without the
  // whitespace around it; nothing when the response has no such header.
  std::optional<std::string_view> Value(std::string_view Name) const;
  // Every Transfer-Encoding header of the response (if any) names "chunked" alone: the
  // one transfer coding that only frames the body. Any other would have the body
  // transformed (gzip ...) into something the server never stated the size of.
  bool OnlyChunkedTransferCoding() const;

 private:
  std::vector<std::string_view> Values(std::string_view Name) const;

  std::vector<std::string> FLines;  // without line breaks; the status line first
  std::size_t FBytes = 0;
  int FStatus = 0;
  bool FComplete = false;
};

}  // namespace inet

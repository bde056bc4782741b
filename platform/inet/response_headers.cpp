/*
 * Collects the header lines of one response at a time and answers lookups in them. Add drives the
 * state: a status line starts a block, an empty line completes it, and whatever follows is ignored
 * until the next status line. Lookups then search the stored lines anew at each call.
 */
#include "platform/inet/response_headers.h"

namespace inet {

namespace {

constexpr std::string_view Whitespace = " \t\r\n";

std::string_view Trim(std::string_view Text) {
  const std::size_t First = Text.find_first_not_of(Whitespace);
  if (First == std::string_view::npos) return {};
  return Text.substr(First, Text.find_last_not_of(Whitespace) - First + 1);
}

bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = static_cast<char>(X + 32);
    if (Y >= 'A' && Y <= 'Z') Y = static_cast<char>(Y + 32);
    if (X != Y) return false;
  }
  return true;
}

// "HTTP/1.1 200 OK" gives 200.
int ReadStatus(std::string_view StatusLine) {
  const std::size_t Space = StatusLine.find(' ');
  // Three characters must follow the space: in "HTTP/1.1 200" it is at 8 and the size is 12, just
  // enough.
  if (Space == std::string_view::npos || StatusLine.size() < Space + 4) return 0;
  int Status = 0;
  for (std::size_t I = Space + 1; I < Space + 4; ++I) {
    const char C = StatusLine[I];
    if (C < '0' || C > '9') return 0;
    Status = Status * 10 + (C - '0');
  }
  return Status;
}

}  // namespace

bool TResponseHeaders::Add(std::string_view Line) {
  // A header name is a token and never holds "/", so this is a status line. A line of that
  // form inside an unfinished block is kept as an ordinary (malformed) header line.
  const bool StatusLine = Line.starts_with("HTTP/") && (FLines.empty() || FComplete);
  if (StatusLine) {
    // The byte count starts again too, so a chain of redirections doesn't add up towards the
    // bound.
    FLines.clear();
    FBytes = 0;
    FComplete = false;
    FStatus = ReadStatus(Line);
  } else if (FComplete) {
    return true;  // trailers of a chunked body are not headers of the response
  }
  // Counted with the line break still on; exactly MaxBytes passes, and a line that goes beyond is
  // not stored.
  FBytes += Line.size();
  if (FBytes > MaxBytes) return false;

  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.remove_suffix(1);
  if (Line.empty()) {
    FComplete = !FLines.empty();
    return true;
  }
  FLines.emplace_back(Line);
  return true;
}

// The views point into FLines and hold only until the next Add, which may clear or reallocate it.
std::vector<std::string_view> TResponseHeaders::Values(std::string_view Name) const {
  std::vector<std::string_view> Found;
  for (std::size_t I = 1; I < FLines.size(); ++I) {
    const std::string_view Line = FLines[I];
    const std::size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos) continue;
    if (SameName(Trim(Line.substr(0, Colon)), Name)) Found.push_back(Trim(Line.substr(Colon + 1)));
  }
  return Found;
}

std::optional<std::string_view> TResponseHeaders::Value(std::string_view Name) const {
  const std::vector<std::string_view> Found = Values(Name);
  if (Found.empty()) return std::nullopt;
  return Found.front();
}

bool TResponseHeaders::OnlyChunkedTransferCoding() const {
  // The whole value is compared, so "gzip, chunked" in one header fails.
  for (const std::string_view Coding : Values("Transfer-Encoding"))
    if (!SameName(Coding, "chunked")) return false;
  return true;
}

}  // namespace inet

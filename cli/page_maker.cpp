/*
 * Builds the page in memory and leaves storing it to the caller. InfoPageText walks a fixed table
 * of tags, has UnreadableValue test each value that is not empty, and gives up at the first bad
 * one.
 */
#include "cli/page_maker.h"

#include <utility>

namespace {

// The engine reads a value up to the next double quote within 255 characters, and a page
// line by line.
constexpr std::size_t MaxValueLength = 254;

// Returns an empty string for a good value, otherwise the first problem found, led by the tag. 254
// characters pass, since the closing quote makes 255; 255 do not.
std::string UnreadableValue(const char* Tag, const std::string& Value) {
  if (Value.size() > MaxValueLength) return std::string(Tag) + ": longer than 254 characters";
  for (const char C : Value) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
    // character.
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '"') return std::string(Tag) + ": a double quote ends the value where the engine reads it";
    if (Byte < 0x20 || Byte == 0x7f) return std::string(Tag) + ": holds a control character or line break";
    if (Byte >= 0x80) return std::string(Tag) + ": holds a character beyond ASCII";
  }
  return "";
}

}  // namespace

std::string InfoPageText(const TPageFields& Fields, const std::string& Sha256, std::string& Reason) {
  const std::pair<const char*, const std::string*> Tags[] = {
      {"zuProduct", &Fields.Product},       {"zuVersion", &Fields.Version},
      {"zuDownload", &Fields.Download},     {"zuClientSideName", &Fields.ClientFile},
      {"zuRunParameters", &Fields.RunParameters}, {"zuAuthor", &Fields.Author},
      {"zuEmail", &Fields.EMail},           {"zuSHA256", &Sha256},
  };
  std::string Page = "<html><head>\n";
  for (const auto& [Tag, Value] : Tags) {
    if (Value->empty()) continue;
    // Returning here drops the lines already built, so no partial page gets out.
    if (Reason = UnreadableValue(Tag, *Value); !Reason.empty()) return "";
    Page += "<META NAME=\"" + std::string(Tag) + "\" CONTENT=\"" + *Value + "\">\n";
  }
  return Page + "</head><body></body></html>\n";
}

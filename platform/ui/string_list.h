#pragma once
// A list of text lines, loaded from one text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TStringList {
 public:
  // Replaces the lines by those of Text. A line break is CR LF, a lone CR or a lone LF and
  // belongs to neither line; a text ending in a line break has no empty last line; a zero
  // character ends the text.
  void SetText(std::u16string_view Text);
  void Clear() { FLines.clear(); }

  std::size_t Count() const { return FLines.size(); }
  const std::u16string& operator[](std::size_t Index) const { return FLines[Index]; }
  const std::vector<std::u16string>& Lines() const { return FLines; }

 private:
  std::vector<std::u16string> FLines;
};

}  // namespace ui

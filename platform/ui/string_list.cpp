/*
 * Cuts a text into lines in one forward pass, each round taking a line and the break after it.
 */
#include "platform/ui/string_list.h"

namespace ui {

void TStringList::SetText(std::u16string_view Text) {
  FLines.clear();
  Text = Text.substr(0, Text.find(u'\0'));
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find_first_of(u"\r\n", Start);
    if (End == std::u16string_view::npos) End = Text.size();
    FLines.emplace_back(Text.substr(Start, End - Start));
    Start = End;
    // Optional CR, then optional LF: CR LF is one break, LF CR two.
    if (Start < Text.size() && Text[Start] == u'\r') ++Start;
    if (Start < Text.size() && Text[Start] == u'\n') ++Start;
  }
}

}  // namespace ui

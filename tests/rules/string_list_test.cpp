/*
 * Checks how ui::TStringList splits a text into lines: CR LF counts as one break, a lone CR or LF
 * as one each, a break at the end adds no empty line, and a zero character ends the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/string_list.h"

namespace {

TEST(LineRule, SplitsAtEveryKindOfLineBreak) {
  using namespace std::string_literals;
  const struct {
    std::u16string Text;
    std::vector<std::u16string> Lines;
  } Cases[] = {
      {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"", {}},
      {u"\r\n", {u""}},
      {u"one", {u"one"}},
      {u"a\0b\nc"s, {u"a"}},
      {u"\0x"s, {}},
  };
  for (const auto& Case : Cases) {
    ui::TStringList List;
    // SetText has to replace the lines, not add to them; an empty text must leave none of this
    // one.
    List.SetText(u"stale");
    List.SetText(Case.Text);
    EXPECT_EQ(List.Lines(), Case.Lines);
  }
}

}  // namespace

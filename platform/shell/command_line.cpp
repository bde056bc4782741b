#include "platform/shell/command_line.h"

namespace shell {

namespace {

bool IsBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\n'; }

// Inside double quotes a backslash is an escape only before these; elsewhere it is kept.
bool EscapableInDoubleQuotes(char16_t C) { return C == u'"' || C == u'\\' || C == u'$' || C == u'`' || C == u'\n'; }

// Reads the quoted stretch that starts at Text[Pos] (the opening quote) into Word and
// returns the position after its closing quote, or Text.size() when it is never closed.
std::size_t ReadSingleQuoted(std::u16string_view Text, std::size_t Pos, std::u16string& Word) {
  const std::size_t Close = Text.find(u'\'', Pos + 1);
  const std::size_t End = Close == std::u16string_view::npos ? Text.size() : Close;
  Word.append(Text.substr(Pos + 1, End - Pos - 1));
  return End == Text.size() ? End : End + 1;
}

std::size_t ReadDoubleQuoted(std::u16string_view Text, std::size_t Pos, std::u16string& Word) {
  ++Pos;
  while (Pos < Text.size() && Text[Pos] != u'"') {
    if (Text[Pos] == u'\\' && Pos + 1 < Text.size() && EscapableInDoubleQuotes(Text[Pos + 1])) {
      if (Text[Pos + 1] != u'\n') Word += Text[Pos + 1];
      Pos += 2;
    } else {
      Word += Text[Pos++];
    }
  }
  return Pos == Text.size() ? Pos : Pos + 1;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view Text) {
  std::vector<std::u16string> Words;
  std::u16string Word;
  bool InWord = false;  // separate from Word.empty(): "" is a word of its own
  std::size_t Pos = 0;
  while (Pos < Text.size()) {
    const char16_t C = Text[Pos];
    if (C == u'\\' && Pos + 1 < Text.size() && Text[Pos + 1] == u'\n') {
      Pos += 2;  // a joined line neither starts nor ends a word
      continue;
    }
    if (IsBlank(C)) {
      if (InWord) Words.push_back(std::move(Word));
      Word.clear();
      InWord = false;
      ++Pos;
      continue;
    }
    InWord = true;
    if (C == u'\'') {
      Pos = ReadSingleQuoted(Text, Pos, Word);
    } else if (C == u'"') {
      Pos = ReadDoubleQuoted(Text, Pos, Word);
    } else if (C == u'\\' && Pos + 1 < Text.size()) {
      Word += Text[Pos + 1];
      Pos += 2;
    } else {
      Word += C;
      ++Pos;
    }
  }
  if (InWord) Words.push_back(std::move(Word));
  return Words;
}

}  // namespace shell

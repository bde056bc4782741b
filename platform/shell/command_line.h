#pragma once
// Splitting a parameter text into the words of a program's argument list.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Splits Text into words the way a POSIX shell splits the words of a simple command, and
// does nothing else: blanks (space, tab, newline) separate words; single quotes keep
// everything up to the next single quote; double quotes keep blanks and let a backslash
// escape only '"', '\', '$' and '`'; outside quotes a backslash takes the next character
// literally. A backslash before a newline joins the lines; a backslash at the very end
// stays. Nothing is expanded: '$', '`', '~', '*', '?', '[', ';', '|', '&' and the like are
// ordinary characters. A quote left open runs to the end of Text, so "a b (no closing
// quote) gives the one word "a b". Quotes make empty words ('' or "").
std::vector<std::u16string> SplitCommandLine(std::u16string_view Text);

}  // namespace shell

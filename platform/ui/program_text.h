#pragma once
// What a program says on its command line (its usage, its version, why it refuses an
// argument), shown where the person who asked reads it. Needs no application object and,
// where there is a terminal, no display.

#include <string_view>

namespace ui {

enum class TProgramTextKind { Answer, Refusal };

// On POSIX systems the text goes to standard output, a refusal to standard error. A Windows
// window program has no console of its own: the text goes to the standard handle it was
// started with (a redirection), else to the console of the program that started it, else
// into a message box titled Title with the information icon (the error icon for a refusal).
// Text separates its lines with LF.
void ShowProgramText(std::u16string_view Title, std::u16string_view Text, TProgramTextKind Kind);

}  // namespace ui

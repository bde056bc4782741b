#include <cstdio>

#include "platform/sys/text.h"
#include "platform/ui/program_text.h"

namespace ui {

// Plain stdio: C++ streams would set up their locales for one line.
void ShowProgramText(std::u16string_view, std::u16string_view Text, TProgramTextKind Kind) {
  std::FILE* Out = Kind == TProgramTextKind::Refusal ? stderr : stdout;
  const std::string Bytes = sys::Utf16ToUtf8(Text);
  std::fwrite(Bytes.data(), 1, Bytes.size(), Out);
  std::fflush(Out);
}

}  // namespace ui

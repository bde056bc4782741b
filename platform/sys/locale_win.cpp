/*
 * Returns Windows' own answer; without the leading :: the function would call itself.
 */
#include <windows.h>

#include "platform/sys/locale.h"

namespace sys {

LANGID GetSystemDefaultUILanguage() { return ::GetSystemDefaultUILanguage(); }

}  // namespace sys

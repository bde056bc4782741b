#pragma once
// The readers of numbers in outside text and the three ways of comparing an offered
// version with the local one. Total: no text makes them throw.

#include <cstdint>
#include <string_view>

#include "webupdate/zuWebUpdate.h"

// An integer component (sys::TryReadInteger); any text that is not an integer gives 0.
std::int32_t ReadVersionInteger(std::u16string_view Text);

// A decimal number: blanks, an optional sign, digits with at most one ".", an optional
// exponent; "." is the separator whatever the locale. False when the text is not one.
bool ReadVersionNumber(std::u16string_view Text, double& Value);

// True when Offered is newer than Local under Format.
bool IsNewerVersionText(std::u16string_view Local, std::u16string_view Offered, TzuVersionFormat Format);

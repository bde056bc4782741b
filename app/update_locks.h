#pragma once
// The locks a stub is built with against a network that answers for its site (build settings
// UpdatePageSigned, UpdateSignedAfter, UpdateMinimumVersion); each program links one
// generated definition. All off unless a build asks for them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TUpdateLocks {
  bool PageSigned = false;
  std::optional<std::int64_t> SignedAfter;  // seconds since 1970, UTC
  std::u16string_view MinimumVersion;       // empty: none
};

extern const TUpdateLocks BuiltinUpdateLocks;

// The locks for a person, as --version shows them: a line for each that is on, nothing when
// none is.
std::string UpdateLocksText(const TUpdateLocks& Locks);

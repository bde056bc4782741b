#pragma once
// Telling a Windows executable (PE/COFF image) by its first bytes. Platform-neutral.

#include <cstdint>
#include <optional>

#include "platform/trust/file_reader.h"

namespace trust {

// Where the PE signature lies, when the file starts with an MZ header that points at one
// inside the file.
std::optional<std::uint64_t> PeHeaderOffset(const TFileReader& File);

inline bool LooksLikePortableExecutable(const TFileReader& File) { return PeHeaderOffset(File).has_value(); }

}  // namespace trust

#pragma once
// Advice for the publisher: settings that the engine takes exactly as written but that are
// rarely what was meant. Each function gives the lines to print, none when all is well.

#include <cstdint>
#include <string>
#include <vector>

// The address of the information page given on the command line, requested on Port.
std::vector<std::string> CommandAddressWarnings(const std::string& Address, std::uint32_t Port);

// The download address that the information page names (zuDownload).
std::vector<std::string> PageAddressWarnings(const std::string& Address);

// The folder given with --target-folder.
std::vector<std::string> TargetFolderWarnings(const std::string& Folder);

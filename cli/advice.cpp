/*
 * Turns addresses and a target folder into warning texts and changes no setting itself. Both
 * address functions pass the address to AddressFault, which stops at the first fault it finds, so
 * they return at most one line. The folder function works apart from them and can return two. No
 * state is kept between calls.
 */
#include "cli/advice.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/sys/files.h"
#include "platform/sys/text.h"

namespace {

constexpr std::string_view Scheme = "http://";

bool StartsWithScheme(std::string_view Address) {
  return Address.size() >= Scheme.size() &&
         std::equal(Scheme.begin(), Scheme.end(), Address.begin(),
                    [](char A, char B) { return std::tolower(static_cast<unsigned char>(B)) == A; });
}

// What is wrong with the host part of Address: another scheme than http://, or a port, which
// the engine both take as part of the host name.
struct TAddressFault {
  std::string OtherScheme;  // "https://", say
  std::string Port;         // the text after ":" in the host part
};

std::optional<TAddressFault> AddressFault(std::string_view Address) {
  TAddressFault Fault;
  const std::size_t SchemeEnd = Address.find("://");
  if (StartsWithScheme(Address)) {
    Address.remove_prefix(Scheme.size());
  } else if (SchemeEnd != std::string_view::npos && Address.find('/') > SchemeEnd) {
    Fault.OtherScheme = Address.substr(0, SchemeEnd + 3);
    return Fault;
  }
  const std::string_view Host = Address.substr(0, Address.find('/'));
  const std::size_t Colon = Host.find(':');
  if (Colon == std::string_view::npos) return std::nullopt;
  Fault.Port = Host.substr(Colon + 1);
  return Fault;
}

std::string SchemeWarning(const std::string& What, const TAddressFault& Fault) {
  return What + " begins with " + Fault.OtherScheme + ": only http:// is understood, so \"" +
         Fault.OtherScheme.substr(0, Fault.OtherScheme.size() - 2) + "\" is taken as the host name and the request fails";
}

}  // namespace

std::vector<std::string> CommandAddressWarnings(const std::string& Address, std::uint32_t Port) {
  const auto Fault = AddressFault(Address);
  if (!Fault) return {};
  if (!Fault->OtherScheme.empty()) return {SchemeWarning("the address", *Fault)};
  // Only the low 16 bits of Port are named: 65616 reads as 80.
  return {"the address names port " + Fault->Port + ", which is taken as part of the host name; every request goes to " +
          "port " + std::to_string(Port & 0xFFFF) + ": use --port " + Fault->Port + " and leave the port out of the address"};
}

std::vector<std::string> PageAddressWarnings(const std::string& Address) {
  const auto Fault = AddressFault(Address);
  if (!Fault) return {};
  if (!Fault->OtherScheme.empty()) return {SchemeWarning("the page's download address", *Fault)};
  return {"the page's download address names port " + Fault->Port +
          ", which is taken as part of the host name; every request goes to the port the program was given "
          "(80 for updater): leave the port out of zuDownload"};
}

std::vector<std::string> TargetFolderWarnings(const std::string& Folder) {
  std::vector<std::string> Warnings;
  if (Folder.empty()) return Warnings;
  // back() needs the test for an empty folder above.
  if (Folder.back() != '/')
    Warnings.push_back("--target-folder " + Folder + " has no final /: the file name is appended to it as it stands (" +
                       Folder + "<file name>)");
  if (!sys::DirectoryExists(sys::Utf8ToUtf16(Folder)))
    Warnings.push_back("--target-folder " + Folder +
                       " is not an existing folder: the file goes to the user's private temporary folder");
  return Warnings;
}

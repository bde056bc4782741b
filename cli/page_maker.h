#pragma once
// The information page a publisher puts on the site, written from its fields and the
// installer it offers.

#include <string>

struct TPageFields {
  std::string Product;
  std::string Version;
  std::string Download;       // the installer's address, full or a path on the site
  std::string ClientFile;     // the name the stub stores it under
  std::string RunParameters;
  std::string Author;
  std::string EMail;
};

// The page's text: one META line for each field that is not empty, and the installer's SHA-256
// (zuSHA256), which binds the page to this one file. Empty, with Reason, when a value cannot
// be read back as written: a double quote or a line break in it, a character beyond ASCII
// (the engine reads a page in the system's code page), or more than 254 characters.
std::string InfoPageText(const TPageFields& Fields, const std::string& Sha256, std::string& Reason);

#pragma once
// Where the stub looks for its update: the site's host is fixed when a program is built (each
// program links one generated definition of UpdateSiteHost), the page's path never changes.

#include <string>

// The host of the product's web site, fixed when the program is built.
extern const char16_t UpdateSiteHost[];

// The address of the information page: "http://", the site's host, "/download/version.html".
std::u16string InformationAddress();

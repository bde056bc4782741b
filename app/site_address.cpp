/*
 * Joins the build's fixed host and a constant path into one address.
 */
#include "app/site_address.h"

std::u16string InformationAddress() { return std::u16string(u"http://") + UpdateSiteHost + u"/download/version.html"; }

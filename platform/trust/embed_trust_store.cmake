# Writes a C++ source holding the bytes of the PEM file PEM (no bytes when PEM is empty),
# the trust anchors built into the program. Included with PEM and OUTPUT set; OUTPUT is
# touched only when its content changes.
if(PEM)
  file(READ "${PEM}" Hex HEX)
else()
  set(Hex "")
endif()
string(LENGTH "${Hex}" HexLength)
math(EXPR Size "${HexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
string(REPEAT "0x..," 16 Line)
string(REGEX REPLACE "(${Line})" "\\1\n  " Bytes "${Bytes}")
file(WRITE "${OUTPUT}.new" "// Generated from the build setting UpdateTrustStore; do not edit.
#include <cstddef>

namespace trust {

extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;

// One byte more than the text, so that the array is never empty.
const unsigned char BuiltinTrustStore[] = {
  ${Bytes}0x00};
const std::size_t BuiltinTrustStoreSize = ${Size};

}  // namespace trust
")
configure_file("${OUTPUT}.new" "${OUTPUT}" COPYONLY)

// The readers of addresses and file names from a page (UTF-8 input): the address rule, the
// split into host and path, host comparison and the client file name rule.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/sys/text.h"
#include "webupdate/zuTextRules.h"

namespace {

bool StartsWithHttp(std::u16string_view Text) {
  constexpr std::u16string_view Prefix = u"http://";
  return Text.size() >= Prefix.size() && sys::SameTextIgnoreCase(Text.substr(0, Prefix.size()), Prefix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::u16string Text = sys::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(Data), Size));

  const std::u16string Address = ApplyURLRule(Text);
  FUZZ_CHECK(StartsWithHttp(Address));
  FUZZ_CHECK(Address.ends_with(Text));
  FUZZ_CHECK(ApplyURLRule(Address) == Address);

  std::u16string Host, Path;
  SplitAddress(Text, Host, Path);
  FUZZ_CHECK(Host.find(u'/') == std::u16string::npos);
  FUZZ_CHECK(Path.find(u'/') == std::u16string::npos ? Host.empty() : Path.starts_with(u'/'));
  // Only a scheme's seven characters are taken away; the rest is split, not changed.
  const std::u16string Joined = Host + Path;
  FUZZ_CHECK(Text.ends_with(Joined));
  FUZZ_CHECK(Joined.size() == Text.size() || Joined.size() + 7 == Text.size());
  // An address given as host and path splits back into them.
  if (Path.starts_with(u'/')) {
    std::u16string HostAgain, PathAgain;
    SplitAddress(u"http://" + Joined, HostAgain, PathAgain);
    FUZZ_CHECK(HostAgain == Host && PathAgain == Path);
  }

  FUZZ_CHECK(SameHostName(Text, Text));
  FUZZ_CHECK(SameHostName(Host, Path) == SameHostName(Path, Host));

  // The page never chooses a folder.
  const std::u16string Name = ClientFileNameOf(Text);
  FUZZ_CHECK(Name.find_first_of(u"\\/") == std::u16string::npos);
  FUZZ_CHECK(Name != u"." && Name != u"..");
  FUZZ_CHECK(Text.ends_with(Name));
  return 0;
}

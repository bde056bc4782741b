/*
 * Finds the system's interface language by reading the settings files in turn, picking one locale
 * name from their KEY=value lines and looking that name up in two constant tables. The parsing
 * works on views into the text and copies only the name it returns, so the file's text need not
 * outlive the call. Failures on the way, such as a missing file or an unknown language, end in
 * English (United States) rather than in an error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/sys/files.h"
#include "platform/sys/locale.h"

namespace sys {

namespace {

constexpr LANGID EnglishUnitedStates = 0x0409;
constexpr unsigned SublangDefault = 1;

struct TPrimaryLanguage {
  const char* Code;
  LANGID Primary;
};
// Codes may share a number: "nb" and "no" both give 0x14, "hr" and "sr" both 0x1A.
constexpr TPrimaryLanguage PrimaryLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D},
    {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
    {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37},
    {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F}, {"sw", 0x41}, {"bn", 0x45}, {"ta", 0x49},
    {"gl", 0x56},
};

// Countries whose sub-language differs from the language's default one.
struct TRegionalLanguage {
  const char* Name;
  LANGID Id;
};
// Searched before the primary languages. es_ES is listed because its identifier, 0x0C0A, is not
// the 0x040A that the default sub-language would give.
constexpr TRegionalLanguage RegionalLanguages[] = {
    {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"es_ES", 0x0C0A},
    {"es_MX", 0x080A}, {"es_CO", 0x240A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A},
    {"es_US", 0x540A}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"it_CH", 0x0810}, {"nl_BE", 0x0813}, {"pt_PT", 0x0816},
    {"sv_FI", 0x081D}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"sr_RS", 0x241A},
};

// Read with plain system calls: the language is chosen before the window is shown, and a
// C++ stream would set up the library's locale machinery for that alone.
std::string ReadFile(const char* Path) {
  const TFileHandle File(open(Path, O_RDONLY | O_CLOEXEC));
  std::string Text;
  if (!File) return Text;
  char Block[4096];
  // A count of zero is the end of the file. An interrupted read is tried again; after any other
  // error the text read so far is still used.
  for (ssize_t Count; (Count = read(File.Get(), Block, sizeof Block)) != 0;) {
    if (Count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Text.append(Block, static_cast<std::size_t>(Count));
  }
  return Text;
}

constexpr std::string_view Blanks = " \t\r";

std::string_view Trim(std::string_view Text) {
  const auto Start = Text.find_first_not_of(Blanks);
  if (Start == std::string_view::npos) return {};
  return Text.substr(Start, Text.find_last_not_of(Blanks) - Start + 1);
}

// People write these files by hand: blanks around the value and around what a pair of
// quotes holds are not part of it.
std::string_view ValueOf(std::string_view Text) {
  Text = Trim(Text);
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (Text.size() >= 2 && (Text.front() == '"' || Text.front() == '\'') && Text.back() == Text.front())
    Text = Trim(Text.substr(1, Text.size() - 2));
  return Text;
}

// Drops the encoding and modifier, tries the exact name, then the language alone: "de_DE.UTF-8"
// becomes "de_DE", then "de", giving (1 << 10) | 0x07 = 0x0407. The comparison is case-sensitive.
std::optional<LANGID> FindLanguageId(std::string_view LocaleName) {
  const std::string_view Name = LocaleName.substr(0, LocaleName.find_first_of(".@"));
  for (const auto& Entry : RegionalLanguages)
    if (Name == Entry.Name) return Entry.Id;
  const std::string_view Language = Name.substr(0, Name.find('_'));
  for (const auto& Entry : PrimaryLanguages)
    if (Language == Entry.Code) return static_cast<LANGID>((SublangDefault << 10) | Entry.Primary);
  return std::nullopt;
}

// An empty name counts as C, so LANGUAGE has no effect when no locale is set.
bool IsPlainCLocale(std::string_view Locale) {
  return Locale.empty() || Locale == "C" || Locale == "POSIX" || Locale.starts_with("C.");
}

}  // namespace

LANGID LanguageIdOfLocale(std::string_view LocaleName) {
  return FindLanguageId(LocaleName).value_or(EnglishUnitedStates);
}

std::string InterfaceLocaleOfSettings(std::string_view SettingsText) {
  std::string_view Languages, All, Messages, Lang;
  while (!SettingsText.empty()) {
    const std::size_t End = SettingsText.find('\n');
    std::string_view Line = Trim(SettingsText.substr(0, End));
    // The last line may lack a newline; adding 1 to npos would wrap to 0, remove nothing and loop
    // forever.
    SettingsText.remove_prefix(End == std::string_view::npos ? SettingsText.size() : End + 1);
    if (Line.empty() || Line.front() == '#') continue;
    if (Line.starts_with("export ")) Line = Trim(Line.substr(7));
    const auto Equals = Line.find('=');
    if (Equals == std::string_view::npos) continue;
    const std::string_view Key = Trim(Line.substr(0, Equals));
    const std::string_view Value = ValueOf(Line.substr(Equals + 1));
    // A later line for the same key replaces the earlier one, even with an empty value.
    if (Key == "LANGUAGE") Languages = Value;
    if (Key == "LC_ALL") All = Value;
    if (Key == "LC_MESSAGES") Messages = Value;
    if (Key == "LANG") Lang = Value;
  }
  // An empty value counts as unset and lets the next key decide.
  const std::string_view Locale = !All.empty() ? All : !Messages.empty() ? Messages : Lang;
  // The list of languages takes precedence, as for a message catalogue, except under the C
  // locale, where message catalogues ignore it too. Its first entry naming a language we
  // know decides.
  if (!IsPlainCLocale(Locale)) {
    while (!Languages.empty()) {
      const std::size_t End = Languages.find(':');
      const std::string_view Entry = Languages.substr(0, End);
      // With "xx:de:fr" the unknown "xx" is passed over and "de" is returned, whatever LANG says.
      if (!Entry.empty() && FindLanguageId(Entry)) return std::string(Entry);
      Languages.remove_prefix(End == std::string_view::npos ? Languages.size() : End + 1);
    }
  }
  return std::string(Locale);
}

// The second file is read only when the first yields no name; the files' settings are never
// merged.
std::string SystemInterfaceLocale() {
  for (const char* Path : {"/etc/default/locale", "/etc/locale.conf"}) {
    std::string Locale = InterfaceLocaleOfSettings(ReadFile(Path));
    if (!Locale.empty()) return Locale;
  }
  return {};
}

// An empty name matches no table entry and so gives 0x0409.
LANGID GetSystemDefaultUILanguage() { return LanguageIdOfLocale(SystemInterfaceLocale()); }

}  // namespace sys

#pragma once
// The rules that turn outside text into engine state. Total: no text makes them throw or
// read outside it; malformed input gives empty texts.

#include <cstdint>
#include <string>
#include <string_view>

// The engine's version number as text: major in bits 8-15, minor in bits 0-7, "%d.%d".
std::u16string VersionText(std::int32_t Version);

// The information address as stored: "http://" in front unless the value begins with it,
// letter case ignored.
std::u16string ApplyURLRule(std::u16string_view Value);

// The name of a META tag line: the text after "META NAME" (exact case) and two more
// characters, up to the next double quote within 255 characters. Found is false when the
// line holds no "META NAME".
std::u16string TagNameOf(std::u16string_view Line, bool& Found);

// The value of a META tag line: the text between the quotes after its first "CONTENT="
// (any letter case), at most 254 characters; empty when the line has none.
std::u16string ExtractContent(std::u16string_view Line);

// An address as the engine splits it: "http://" (any letter case) anywhere in it takes its
// first seven characters away, whatever they are; the host is the text before the first
// "/" that remains, the path that "/" and the rest. Without a "/" the host is empty and the
// whole text is the path.
void SplitAddress(std::u16string_view URL, std::u16string& Host, std::u16string& Path);

// Host names are equal when they differ at most in the case of ASCII letters. Nothing
// else is folded: a locale's rules would make "İ" (I with a dot) equal to "i".
bool SameHostName(std::u16string_view A, std::u16string_view B);

// The last path component of a file name from the page ("\" and "/" both separate), with
// a drive prefix removed; "." and ".." count as empty. The page never chooses a folder.
std::u16string ClientFileNameOf(std::u16string_view FileName);

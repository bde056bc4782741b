#include <windows.h>
#include <ntsecapi.h>

#include <cstdint>

#include "platform/sys/files.h"
#include "platform/sys/wide_win.h"

namespace sys {

namespace {

HANDLE Handle(const TFileHandle& File) { return reinterpret_cast<HANDLE>(File.Native()); }

// Failing calls give INVALID_HANDLE_VALUE, the -1 that a file object takes for "no file".
TFileHandle FileObject(HANDLE Handle) { return TFileHandle(reinterpret_cast<TFileHandle::TNative>(Handle)); }

// Windows gives these names to devices in every folder, with any extension ("NUL.exe",
// "com1.txt") and trailing blanks ignored: writing to "C:\...\NUL" writes to the device, and
// opening COM1 opens a serial port. Only Windows shows it: Wine refuses to create a file of
// such a name at all. (Windows 11 gives most of them back to files in a folder.)
bool NamesDevice(std::u16string_view Path) {
  std::u16string_view Name = Path.substr(Path.find_last_of(u"\\/") + 1);
  Name = Name.substr(0, Name.find_first_of(u".:"));
  while (!Name.empty() && Name.back() == u' ') Name.remove_suffix(1);
  std::u16string Upper(Name);
  for (char16_t& C : Upper)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - u'a' + u'A');
  for (const std::u16string_view Device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (Upper == Device) return true;
  const bool Numbered = Upper.size() == 4 && (Upper.starts_with(u"COM") || Upper.starts_with(u"LPT"));
  return Numbered && std::u16string_view(u"0123456789\u00B9\u00B2\u00B3").find(Upper[3]) != std::u16string_view::npos;
}

DWORD Attributes(std::u16string_view Path) {
  return Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Wide(Path).c_str());
}

}  // namespace

// Asked twice: first for the length, the terminating zero included, then for the text.
std::u16string TempFolderPath() {
  const DWORD Needed = GetTempPathW(0, nullptr);
  if (Needed == 0) return {};
  std::wstring Folder(Needed, L'\0');
  if (GetTempPathW(Needed, Folder.data()) == 0) return {};
  return FromWide(std::wstring_view(Folder.c_str()));
}

// The temporary folder is shared by everything the user runs, and a name there can be
// foreseen and taken first: the folder's name comes from the system's random source
// (advapi32, a library the system always loads from its own folder), and a name that is
// taken is never used, whatever holds it.
TRunFolder TRunFolder::Make() {
  const std::u16string Temp = TempFolderPath();
  if (Temp.empty()) return {};
  constexpr int Attempts = 16;
  for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
    std::uint64_t Random = 0;
    if (!RtlGenRandom(&Random, sizeof Random)) return {};
    std::u16string Name = u"run-";
    for (int Shift = 60; Shift >= 0; Shift -= 4) Name += u"0123456789abcdef"[(Random >> Shift) & 0xF];
    const std::u16string Folder = Temp + Name;
    if (CreateDirectoryW(Wide(Folder).c_str(), nullptr)) return TRunFolder(Folder + u'\\');
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool RemoveFile(std::u16string_view Path) { return !Path.empty() && DeleteFileW(Wide(Path).c_str()); }

bool RemoveEmptyFolder(std::u16string_view Path) { return !Path.empty() && RemoveDirectoryW(Wide(Path).c_str()); }

std::u16string FolderOf(std::u16string_view Path) {
  const std::size_t Separator = Path.find_last_of(u"\\/");
  return Separator == std::u16string_view::npos ? std::u16string{} : std::u16string(Path.substr(0, Separator + 1));
}

bool DirectoryExists(std::u16string_view Path) {
  const DWORD Found = Attributes(Path);
  return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(std::u16string_view Path) {
  const DWORD Found = Attributes(Path);
  return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool TFileHandle::Close() {
  if (!*this) return true;
  const BOOL Closed = CloseHandle(Handle(*this));
  Release();
  return Closed != FALSE;
}

// Others may read the file while it is open, never write, rename or delete it: the bytes
// read stay the bytes on disk.
TFileHandle OpenForReading(std::u16string_view Path) {
  TFileHandle File = FileObject(CreateFileW(Wide(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (File && GetFileType(Handle(File)) != FILE_TYPE_DISK) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return File;
}

TOutputFile::TOutputFile(std::u16string_view Path, TCreation Creation) {
  if (NamesDevice(Path)) {
    SetLastError(ERROR_INVALID_NAME);
    ThrowLastError("not a file's name");
  }
  const std::wstring Name = Wide(Path);
  // Whatever has the name goes first, so that the file is always a new one of our own.
  if (Creation == ReplaceExisting && !DeleteFileW(Name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    ThrowLastError("cannot replace file");
  FHandle = FileObject(CreateFileW(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!FHandle) ThrowLastError("cannot create file");
  FBuffer.reserve(BufferSize);
}

void TOutputFile::ThrowLastError(const char* What) {
  throw TFileError(static_cast<int>(GetLastError()), std::system_category(), What);
}

void TOutputFile::Flush() {
  const char* Bytes = FBuffer.data();
  bool Written = true;
  for (std::size_t Done = 0; Written && Done < FBuffer.size();) {
    DWORD Count = 0;
    Written = WriteFile(Handle(FHandle), Bytes + Done, static_cast<DWORD>(FBuffer.size() - Done), &Count, nullptr) &&
              Count > 0;
    Done += Count;
  }
  FBuffer.clear();
  if (!Written) ThrowLastError("cannot write file");
}

}  // namespace sys

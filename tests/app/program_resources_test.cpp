// The resources of updater.exe as Windows itself reads them: the program's icon group, the
// manifest, and no version block.

#include <windows.h>

#include <gtest/gtest.h>

#include <string_view>

namespace {

#pragma pack(push, 2)
// An icon group resource: a header, then one entry an image (the file format's directory,
// with a resource number in place of the file offset).
struct TIconGroupHeader {
  WORD Reserved, Type, Count;
};
struct TIconGroupEntry {
  BYTE Width, Height, ColorCount, Reserved;
  WORD Planes, BitCount;
  DWORD BytesInRes;
  WORD Id;
};
#pragma pack(pop)

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    FProgram = LoadLibraryExW(UPDATER_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(FProgram, nullptr) << "cannot open updater.exe";
  }
  void TearDown() override {
    if (FProgram != nullptr) FreeLibrary(FProgram);
  }

  // The bytes of a resource; empty when the program has none of that name and type.
  std::string_view Resource(LPCWSTR Name, LPCWSTR Type) const {
    const HRSRC Found = FindResourceW(FProgram, Name, Type);
    if (Found == nullptr) return {};
    const void* Data = LockResource(LoadResource(FProgram, Found));
    return {static_cast<const char*>(Data), SizeofResource(FProgram, Found)};
  }

  HMODULE FProgram = nullptr;
};

TEST_F(ProgramResources, IconGroupHoldsEightSizesOf32BitsWithAlpha) {
  const std::string_view Group = Resource(L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(Group.size(), sizeof(TIconGroupHeader));
  const auto* Header = reinterpret_cast<const TIconGroupHeader*>(Group.data());
  ASSERT_EQ(Header->Type, 1) << "an icon, not a cursor";
  ASSERT_EQ(Header->Count, 8);
  ASSERT_EQ(Group.size(), sizeof(TIconGroupHeader) + 8 * sizeof(TIconGroupEntry));
  const auto* Entries = reinterpret_cast<const TIconGroupEntry*>(Group.data() + sizeof(TIconGroupHeader));
  const int Sizes[] = {128, 96, 72, 64, 48, 32, 24, 16};
  for (int I = 0; I < 8; ++I) {
    SCOPED_TRACE(Sizes[I]);
    EXPECT_EQ(Entries[I].Width, Sizes[I]);
    EXPECT_EQ(Entries[I].Height, Sizes[I]);
    EXPECT_EQ(Entries[I].BitCount, 32);
    // The image itself, as the system makes an icon of it.
    const std::string_view Image = Resource(MAKEINTRESOURCEW(Entries[I].Id), MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_EQ(Image.size(), Entries[I].BytesInRes);
    const HICON Icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(Image.data())),
                                                static_cast<DWORD>(Image.size()), TRUE, 0x00030000, Sizes[I],
                                                Sizes[I], LR_DEFAULTCOLOR);
    ASSERT_NE(Icon, nullptr);
    ICONINFO Info{};
    ASSERT_TRUE(GetIconInfo(Icon, &Info));
    BITMAP Colour{};
    GetObjectW(Info.hbmColor, sizeof Colour, &Colour);
    EXPECT_EQ(Colour.bmWidth, Sizes[I]);
    EXPECT_EQ(Colour.bmBitsPixel, 32);
    DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    DestroyIcon(Icon);
  }
}

TEST_F(ProgramResources, ManifestAsksForThemedControlsAndTheUsersOwnRights) {
  const std::string_view Manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_FALSE(Manifest.empty());
  for (const std::string_view Part : {R"(name="Microsoft.Windows.Common-Controls")", R"(version="6.0.0.0")",
                                      R"(level="asInvoker")", R"(uiAccess="false")"})
    EXPECT_NE(Manifest.find(Part), std::string_view::npos) << Part;
}

TEST_F(ProgramResources, HasNoVersionBlock) {
  int Found = 0;
  EnumResourceNamesW(
      FProgram, MAKEINTRESOURCEW(16),  // RT_VERSION
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR Count) -> BOOL {
        ++*reinterpret_cast<int*>(Count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&Found));
  EXPECT_EQ(Found, 0);
}

}  // namespace

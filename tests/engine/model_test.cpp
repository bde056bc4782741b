/*
 * Pins what an engine holds before any network is involved: the defaults it starts with, the bit
 * arithmetic of its option set, and its destruction through the component that owns it. Each test
 * builds its own objects and needs no server.
 */
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "webupdate/zuWebUpdate.h"

namespace {

TEST(EngineModel, NewEngineHasItsDefaults) {
  TzuWebUpdate Engine(nullptr);
  EXPECT_EQ(Engine.Version(), u"1.21");
  // The setter can be called but has no effect: after 2.0 is assigned, the getter still answers
  // 1.21.
  Engine.SetVersion(u"2.0");
  EXPECT_EQ(Engine.Version(), u"1.21");
  EXPECT_EQ(Engine.ProductInfo().URL(), u"http://");
  EXPECT_EQ(Engine.ProductInfo().Version(), u"1.0");
  EXPECT_EQ(Engine.ProductInfo().VersionFormat(), vfStandard);
  EXPECT_EQ(Engine.Options().Bits(), 3);
  EXPECT_EQ(Engine.HTTPPort(), 80u);
  EXPECT_EQ(Engine.TagInfo().ProductName(), u"zuProduct");
  EXPECT_EQ(Engine.TagInfo().ClientFileName(), u"zuClientSideName");
  EXPECT_EQ(Engine.TagInfo().RunParameters(), u"zuRunParameters");
  EXPECT_EQ(Engine.TagInfo().Redirection(), u"zuRedirection");
  EXPECT_EQ(Engine.InfoCaption().CheckForUpdate(), u"C&heck for updates in the future");
  EXPECT_EQ(Engine.InfoCaption().OkButton(), u"&OK");
  EXPECT_FALSE(Engine.Active());
  EXPECT_EQ(Engine.RedirectionURL(), u"");
}

TEST(EngineModel, OptionsAreOneBytePerBit) {
  TzuUpdateOptions Options{uoRunUpdate, uoTerminate, uoOverwrite};
  EXPECT_EQ(Options.Bits(), 7);
  // The three options fill 7, and taking out uoTerminate, worth 2, leaves 5.
  Options.Exclude(uoTerminate);
  EXPECT_EQ(Options.Bits(), 5);
  EXPECT_TRUE(Options.Contains(uoOverwrite));
  EXPECT_FALSE(Options.Contains(uoTerminate));
  static_assert(sizeof(TzuUpdateOptions) == 1 && sizeof(TzuVersionFormat) == 1);
}

TEST(EngineModel, OwnerFreesTheEngine) {
  bool Freed = false;
  struct TWatched : TzuWebUpdate {
    TWatched(ui::TComponent* Owner, bool& Flag) : TzuWebUpdate(Owner), FFlag(Flag) {}
    // The flag lives outside the inner block, so it can still be read after the owner's end has
    // run this destructor.
    ~TWatched() override { FFlag = true; }
    bool& FFlag;
  };
  {
    ui::TComponent Owner(nullptr);
    new TWatched(&Owner, Freed);
  }
  EXPECT_TRUE(Freed);
}

}  // namespace

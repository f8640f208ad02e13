// Menu pages drawn on the real device and read back: the credits page's slots climbing the
// screen as the text scrolls, and the lobby's player slots taking the searching text's place
// when a second member comes.
#include "../ui/ui_gl_screen.h"

#include "framework/menu_page_history.h"
#include "framework/network/network_messaging.h"
#include "frontend/mp_credits.h"
#include "frontend/mp_lobby.h"
#include "network/network_lobby.h"
#include "ui/controls/ui_basic_controls.h"

#include "base/core/kt_path.h"

#include <cstdio>
#include <string>

namespace {
bool nearColour(const KtGfxTestColour& a, const KtGfxTestColour& b) {
  const auto close = [](uint8_t x, uint8_t y) { return (x > y ? x - y : y - x) <= 16; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

constexpr KtGfxTestColour kGrey{64, 64, 64, 255}, kGreen{0, 200, 0, 255};

class MenuPageFrames : public UiGlScreen {
protected:
  void TearDown() override {
    for (const std::string& path : files_) std::remove(path.c_str());
    if (!oldDocuments_.empty()) (void)KtPath::setDocumentsFolder(oldDocuments_.c_str());
    UiGlScreen::TearDown();
  }
  // A file in the documents folder (the test's temporary folder meanwhile); the name it opens by.
  std::string writeText(const char* name, const std::string& text) {
    if (oldDocuments_.empty()) {
      oldDocuments_ = KtPath::getDocumentsFolder();
      EXPECT_EQ(KtPath::setDocumentsFolder(::testing::TempDir().c_str()), 0);
    }
    const std::string path = std::string(::testing::TempDir()) + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) std::fwrite(text.data(), 1, text.size(), file), std::fclose(file);
    files_.push_back(path);
    return name;
  }
  // Whether the quad covers the point: green there, the clear grey elsewhere.
  bool greenAt(float x, float y) { return nearColour(colourAt(x, y), kGreen); }
  bool greyAt(float x, float y) { return nearColour(colourAt(x, y), kGrey); }

  std::vector<std::string> files_;
  std::string oldDocuments_;
};

// The session's members as the lobby page reads them.
class LobbyFrameMembers : public NetworkLobby {
public:
  explicit LobbyFrameMembers(NetworkMessaging* messaging) : NetworkLobby(nullptr, messaging) {}
  uint32_t getEntryCount() const override { return count; }
  const NetworkLobbyEntry& getEntry(uint32_t i) const override { return rows[i]; }
  void setLocalReadiness(float) override {}
  void add(bool local) {
    rows[count] = NetworkLobbyEntry();
    rows[count].peer.isLocal = local;
    rows[count].peer.index = count;
    ++count;
  }
  uint32_t count = 0;
  NetworkLobbyEntry rows[kMaxEntries];
};

// A page made outside the page manager, with no UI module, shut down however the test ends.
template <class Page>
struct FramePageHolder {
  FramePageHolder(KtIAllocPool* pool, const char* pageName) : name(uiPageName(pageName)), page(nullptr, nullptr, pool, &name) {
    page.init();
    page.loadTweakables();
  }
  ~FramePageHolder() { page.shutdown(); }
  const UiPageName name;
  Page page;
};

} // namespace

// One tall line in slot 0, drawn as a green quad (a quarter of the screen's area around its
// origin). The page places its slots by the layout height of "credits_text_top", here 0 (the
// screen's middle), so the slot first stands where its element is and covers the middle
// band; scrolling 0.1 of a unit a second (a unit a thousand canvas units), it has climbed off the
// lower band and into the top one after two seconds.
TEST_P(MenuPageFrames, TheCreditsSlotsClimbTheScreenAsTheTextScrolls) {
  input.setNumber("ui.mp_credits.scroll_speed", "100");
  const std::string path = writeText("kova_frames_credits.txt", "1000|Kova\n");
  loadElements(w.elementPackage(kUiGlGeneric, {quad(30), group(20, {}, 0, 0), group(21, {}, 0, -300)},
                                {tintedOverride("DefaultPosition", 0, 200, 0)}));
  auto& slot = control<UiControlStringMatrix>(30);
  auto& top = control<UiControlNode>(20);
  auto& bottom = control<UiControlNode>(21);
  FramePageHolder<MP_Credits> holder(&pool, "mp_credits");
  MP_Credits& page = holder.page;
  page.setCreditsPath(path.c_str());
  page.registerControl(KtHash::djb2("credits_string[0]"), &slot);
  page.registerControl(KtHash::djb2("credits_text_top"), &top);
  page.registerControl(KtHash::djb2("credits_text_bottom"), &bottom);
  page.transitionOn(MenuPageHistory::kFrontEndMainMenu, 1);
  const auto step = [&](float dt) {
    page.preUpdate();
    page.update(dt);
    frame(dt);
  };
  step(0.0f);
  ASSERT_EQ(page.getLineCount(), 1u);
  ASSERT_EQ(slot.getShown(), 1);
  EXPECT_TRUE(greenAt(0.5f, 0.6f)) << colourAt(0.5f, 0.6f) << ": the slot covers the middle";
  EXPECT_TRUE(greyAt(0.5f, 0.1f)) << colourAt(0.5f, 0.1f) << ": nothing at the top yet";
  for (int i = 0; i < 20; ++i) step(0.1f);
  EXPECT_NEAR(page.getScrollPosition(), 0.2f, 0.001f);
  EXPECT_TRUE(greenAt(0.5f, 0.1f)) << colourAt(0.5f, 0.1f) << ": the slot has climbed to the top";
  EXPECT_TRUE(greyAt(0.5f, 0.7f)) << colourAt(0.5f, 0.7f) << ": and left the lower band";
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Slots one and two are white quads over the screen's upper quarters, the searching text one
// over its lower middle: alone, only the text shows; half a second after a second member comes,
// only the two slots do.
TEST_P(MenuPageFrames, TheLobbysSlotsTakeTheSearchingTextsPlaceWhenASecondMemberComes) {
  NetworkMessaging messaging;
  LobbyFrameMembers members(&messaging);
  members.add(true);
  loadElements(w.elementPackage(kUiGlGeneric, {quad(40, -320, 180), quad(41, 320, 180), quad(42, 0, -180)}));
  UiControlLobbyPlayer* slots[2] = {&control<UiControlLobbyPlayer>(40), &control<UiControlLobbyPlayer>(41)};
  auto& waiting = control<UiControlString>(42);
  FramePageHolder<MP_Lobby> holder(&pool, "mp_fe_lobby");
  MP_Lobby& page = holder.page;
  page.registerControl(KtHash::djb2("player1_info"), slots[0]);
  page.registerControl(KtHash::djb2("player2_info"), slots[1]);
  page.registerControl(KtHash::djb2("waiting_text"), &waiting);
  page.transitionOn(MenuPageHistory::kFrontEndMainMenu, 1);
  const auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      page.preUpdate();
      page.update(0.25f);
      frame(0.25f);
    }
  };
  const KtGfxTestColour white{255, 255, 255, 255};
  const struct {
    float x, y;
    const char* what;
  } slotPoints[] = {{0.25f, 0.25f, "slot one"}, {0.75f, 0.25f, "slot two"}};
  step(2);
  EXPECT_TRUE(nearColour(colourAt(0.5f, 0.75f), white)) << colourAt(0.5f, 0.75f) << ": alone, the searching text";
  for (const auto& p : slotPoints) EXPECT_TRUE(greyAt(p.x, p.y)) << colourAt(p.x, p.y) << ": no " << p.what << " alone";
  members.add(false);
  step(2);
  EXPECT_TRUE(greyAt(0.5f, 0.75f)) << colourAt(0.5f, 0.75f) << ": the text has faded out";
  for (const auto& p : slotPoints) EXPECT_TRUE(nearColour(colourAt(p.x, p.y), white)) << colourAt(p.x, p.y) << ": " << p.what;
  EXPECT_EQ(device->gl().errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Es3, MenuPageFrames, ::testing::Values(3), ktGfxEsName);

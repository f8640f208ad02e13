// op_main_menu_background: the main-menu backdrop, its logo and its crowds.
#include "overlays/op_main_menu_background.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/device_game_system.h"
#include "framework/input/tilt_input_handler.h"
#include "gfx/kt_gfx.h"
#include "platform/host/kt_device_orientation.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/framework/ui_control.h"
#include "ui/kt_ui_resolution.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include <cstdio>

// Draws the menu backdrop in steps driven by update. Activation picks a crowd and enters kLoading;
// update then asks for the three images each frame until they are ready, and shows the logo or
// leaves it away for setSubState to bring in. Crowds sway and balloons drift outside the boot
// page, and a tap goes to the balloons. m_controls is shared with the balloon object, so the child
// order must suit both. init creates the sampler that the crowd boards use, and shutdown destroys
// it on the same device.
OVERLAY_DEFINE_TYPE(OP_MainMenu_Background);

namespace {
constexpr int32_t kSplashImages = 0;  // the backdrop's image category
// loadBackdrop refers to these by position, so a change of order must be made in its pairs too.
const char* const kBackdropImages[3] = {"logo_kova.tga", "main_background.tga", "main_foreground.tga"};

// The 115 child names, written once: the table keeps pointers into it.
struct MainMenuChildTable {
  // The longest form, balloon_expansion[-2147483648], is 30 characters plus the terminator, so
  // nothing is cut.
  char text[MainMenuBalloons::kControls][32] = {};  // room for any int index
  // These point into text of the same object, so the table must not be copied: the copy's names
  // would still point at the first one.
  UiPageName names[MainMenuBalloons::kControls];
  // Writes the names in the order of the control indexes: eight fixed, three runs for the
  // balloons, then confetti and bursts. The total must equal kControls; a larger one would write
  // past the array and a smaller one would leave empty names at the end.
  MainMenuChildTable() {
    static const char* const kFixed[8] = {"background_texture", "foreground_texture", "kova_logo_anim", "kova_logo",
                                          "crowd_anim[0]",      "crowd_anim[1]",      "crowd_texture[0]", "crowd_texture[1]"};
    int32_t n = 0;
    for (const char* fixed : kFixed) std::snprintf(text[n++], sizeof(text[0]), "%s", fixed);
    for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i) std::snprintf(text[n++], sizeof(text[0]), "balloon[%d]", i);
    for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i)
      std::snprintf(text[n++], sizeof(text[0]), "balloon_expansion[%d]", i);
    for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i)
      std::snprintf(text[n++], sizeof(text[0]), "balloon_texture[%d]", i);
    for (int32_t i = 0; i < MainMenuBalloons::kConfetti; ++i) std::snprintf(text[n++], sizeof(text[0]), "confetti[%d]", i);
    for (int32_t i = 0; i < MainMenuBalloons::kBursts; ++i)
      std::snprintf(text[n++], sizeof(text[0]), "confetti_burst[%d]", i);
    // Hashes are taken last, once the texts are in place.
    for (int32_t i = 0; i < MainMenuBalloons::kControls; ++i) names[i] = UiPageName{text[i], KtHash::djb2(text[i])};
  }
};

// A frame of a one-second animation of 60 frames.
float menuFrame(float fraction) { return (fraction * 60.0f) * (1.0f / 60.0f); }

// A missing entry or value reads as 0, which for the bounce count means a new crowd after each
// bounce.
int32_t menuInt(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, 0) : 0;
}
} // namespace

const char* const OP_MainMenu_Background::kCrowdBoards[kCrowds] = {
    "CrowdBoard.Des", "CrowdBoard.Out", "CrowdBoard.Wod", "CrowdBoard.Jun", "CrowdBoard.Lak",
    "CrowdBoard.Tem", "CrowdBoard.Mea", "CrowdBoard.Val", "CrowdBoard.Pal", "CrowdBoard.Vil",
    "CrowdBoard.Blo", "CrowdBoard.Har", "CrowdBoard.Sky", "CrowdBoard.Sie", "CrowdBoard.Cyn"};

// Split by init: word 0 is the filter, words 1 to 3 the address modes, and words 4 to 7 go to the
// descriptor's own words in order.
const uint32_t OP_MainMenu_Background::kSamplerWords[8] = {1, 3, 3, 3, 0, 1, 0, 1};

// The static is built on the first call and lives until the program ends, so the pages can keep
// pointers to its names.
const UiPageName* OP_MainMenu_Background::childNames() {
  static const MainMenuChildTable table;
  return table.names;
}

OP_MainMenu_Background::OP_MainMenu_Background(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                               const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kControls, m_controls, childNames());
}

// The base was given m_controls, which is gone by the time the base destructor runs, so the table
// is withdrawn first.
OP_MainMenu_Background::~OP_MainMenu_Background() {
  setChildTable(0, nullptr, nullptr);
  for (UiControl*& control : m_controls) control = nullptr;
}

// Prefers the application's graphics device and falls back on the texture loader's; null when
// neither has one.
KtGfx* OP_MainMenu_Background::findDevice() {
  KtApplicationModule* application = KtUIResolution::getApplication();
  KtIGfxSystem* gfx = application != nullptr ? application->getGfxDevice() : nullptr;
  if (KtGfx* device = gfx != nullptr ? gfx->getPlatformDevice() : nullptr) return device;
  UiTextureLoader* loader = UiTextureLoader::instance();
  return loader != nullptr ? loader->getDevice() : nullptr;
}

void OP_MainMenu_Background::init() {
  OverlayPage::init();
  // A second init keeps the existing sampler instead of creating another, while one that failed
  // before is tried again. The device is remembered because the sampler must be destroyed on the
  // device that made it.
  if (m_sampler == nullptr) {
    m_samplerDevice = findDevice();
    if (m_samplerDevice != nullptr) {
      KtGfxSamplerDesc desc;
      desc.filter = kSamplerWords[0], desc.addressU = kSamplerWords[1];
      desc.addressV = kSamplerWords[2], desc.addressW = kSamplerWords[3];
      for (int32_t i = 0; i < 4; ++i) desc.words[i] = kSamplerWords[4 + i];
      m_sampler = m_samplerDevice->createSamplerState(&desc);
    }
    if (m_sampler == nullptr) KtLog::outputArgs("GAME", "op_main_menu_background: no sampler state for the crowds\n");
  }
  if (KtUIResolution::getApplication() != nullptr)
    (void)KtDeviceOrientation::configure(KtUIResolution::getApplication()->getConfigStore());
}

// The sampler goes while its device is still known. Both pointers are then cleared, so a repeated
// shutdown destroys nothing twice and a later init starts afresh.
void OP_MainMenu_Background::shutdown() {
  if (m_sampler != nullptr) {
    if (m_samplerDevice != nullptr) (void)m_samplerDevice->destroySamplerState(m_sampler);
    m_sampler = nullptr;
  }
  m_samplerDevice = nullptr;
  OverlayPage::shutdown();
}

void OP_MainMenu_Background::loadTweakables() {
  m_transitionTime = GameValueDatabase::findValue("ui.mp_main_menu.transitionTime");
  m_swayTime = GameValueDatabase::findValue("ui.mp_main_menu.crowdSwayTime");
  m_delayTime = GameValueDatabase::findValue("ui.mp_main_menu.crowdDelayTime");
  m_bouncesTillChange = GameValueDatabase::findValue("ui.mp_main_menu.bouncesTillChangeCrowd");
  m_balloons.loadTweakables();
}

void OP_MainMenu_Background::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // With either option set, the background shows a default image at once, until loadBackdrop
  // replaces it.
  if ((m_options[0] != 0 || m_options[1] != 0) && m_controls[kBackground] != nullptr)
    m_controls[kBackground]->setOverrideName("Default"), m_controls[kBackground]->setShown(1);
  if (UiCommon* common = UiCommon::instance()) m_crowdIndex = common->random.rangeInt(0, kCrowds);
  // Each activation loads again, because deactivate hid the controls and loadBackdrop is what
  // shows them. The timer needs no reset here: leaving kLoading clears it.
  m_subState = kLoading;
}

void OP_MainMenu_Background::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  m_bounceCount = 0;
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  m_balloons.clear();
}

// The timer restarts so that a logo movement begins at its first frame. kLogoAway has no movement
// of its own in updateLogo, so its frame is set here.
void OP_MainMenu_Background::setSubState(int32_t subState) {
  m_subStateTimer = 0.0f;
  m_subState = subState;
  if (subState == kLogoAway && m_controls[kLogoAnim] != nullptr) m_controls[kLogoAnim]->setAnimationFrame(0.0f);
}

bool OP_MainMenu_Background::loadBackdrop() {
  UiTextureLoader* loader = UiTextureLoader::instance();
  const char* folder = UiCommon::getImageFolder(kSplashImages);
  if (loader == nullptr || folder == nullptr) return false;
  // getTexture stands left of the && below, so an image that is not ready does not stop the next
  // from being asked for.
  bool ready = true;
  // every image is asked for each time, so all three load together
  for (const char* image : kBackdropImages) ready = loader->getTexture(folder, image) != nullptr && ready;
  // Nothing has been changed on the controls yet; the page stays in kLoading and the next update
  // tries again.
  if (!ready) return false;
  const char* silhouette = UiCommon::getSilhouetteName(kSplashImages);
  const int32_t images[3][2] = {{kBackground, 1}, {kForeground, 2}, {kLogo, 0}};
  for (const auto& pair : images) {
    if (UiControl* control = m_controls[pair[0]]) {
      control->setOverrideName(UiCommon::getDefaultDummyName());
      control->setTextureParams(silhouette, folder, kBackdropImages[pair[1]]);
    }
  }
  // These are the eight fixed children; balloons and confetti are left to m_balloons.
  for (int32_t index : {0, 1, 3, 2, 4, 5, 6, 7})
    if (m_controls[index] != nullptr) m_controls[index]->setShown(1);
  showCrowdBoards();
  return true;
}

void OP_MainMenu_Background::showCrowdBoards() {
  // the whole pointer: a handle word would cut a 64-bit address to its low half
  for (int32_t i = 0; i < 2; ++i) {
    // Both boards show the same crowd, so one index serves for the two. The sampler is null if
    // init could not create it.
    if (UiControl* board = m_controls[kCrowdBoard + i]) {
      board->setOverrideName(kCrowdBoards[m_crowdIndex]);
      board->setHandleObject(m_sampler);
    }
  }
}

// Tests the end of a movement before dividing, so a transition time of 0 finishes at once. With
// 0.5 seconds, 0.125 seconds in gives frame 0.25 coming in and 0.75 going out. In kLogoAway and
// kLogoShown only the timer runs, until setSubState starts the next movement.
void OP_MainMenu_Background::updateLogo(float dt) {
  m_subStateTimer += dt;
  const float length = GameValueFloat::readEntryNumber(m_transitionTime);
  UiControl* logo = m_controls[kLogoAnim];
  if (m_subState == kLogoIn) {
    if (m_subStateTimer >= length) {
      if (logo != nullptr) logo->setAnimationFrame(1.0f);
      m_subStateTimer = 0.0f, m_subState = kLogoShown;
    } else if (logo != nullptr) {
      logo->setAnimationFrame(menuFrame(m_subStateTimer / length));
    }
  } else if (m_subState == kLogoOut) {
    if (m_subStateTimer >= length) {
      if (logo != nullptr) logo->setAnimationFrame(0.0f);
      m_subStateTimer = 0.0f, m_subState = kLogoAway;
    } else if (logo != nullptr) {
      logo->setAnimationFrame(menuFrame(1.0f - m_subStateTimer / length));
    }
  } else if (m_subState == kLoading && loadBackdrop()) {
    // the main menu brings the logo in later; the boot page shows it at once
    const bool later = m_options[1] != 0;
    if (logo != nullptr) logo->setAnimationFrame(later ? 0.0f : 1.0f);
    m_subStateTimer = 0.0f, m_subState = later ? kLogoAway : kLogoShown;
  }
}

void OP_MainMenu_Background::setCrowdFrames(float frame) {
  for (int32_t i = 0; i < 2; ++i)
    if (UiControl* crowd = m_controls[kCrowdAnim + i]) crowd->setAnimationFrame(frame);
}

// One bounce is a sway followed by a rest. With a sway of 1.0 and a delay of 0.5, the frame climbs
// from 0 towards 1 during the first second, stays at 0 until 1.5, and then the bounce is counted.
// The division is reached only while the timer is below the sway, so a sway of 0 is harmless.
void OP_MainMenu_Background::updateCrowds(float dt) {
  const float sway = GameValueFloat::readEntryNumber(m_swayTime);
  const float delay = GameValueFloat::readEntryNumber(m_delayTime);
  m_crowdTimer += dt;
  if (m_crowdTimer >= sway + delay) {
    m_crowdTimer = 0.0f;
    setCrowdFrames(0.0f);
    ++m_bounceCount;
    // The crowd changes at the end of a rest, when the frames are at 0, so the boards are not
    // swapped in mid-sway. With a setting of 4, the fourth bounce brings the new crowd.
    if (m_bounceCount >= static_cast<uint32_t>(menuInt(m_bouncesTillChange))) {
      UiCommon* common = UiCommon::instance();
      if (common != nullptr) {
        // Draws again until the number differs, so the change is visible; this needs more than one
        // crowd to end.
        const int32_t current = m_crowdIndex;
        while (m_crowdIndex == current) m_crowdIndex = common->random.rangeInt(0, kCrowds);
      }
      m_bounceCount = 0;
      showCrowdBoards();
    }
  } else if (m_crowdTimer >= sway) {
    setCrowdFrames(0.0f);  // resting between bounces
  } else {
    setCrowdFrames(menuFrame(m_crowdTimer / sway));
  }
}

// Any missing link on the way to the tilt handler gives 0, so the balloons update without tilt.
float OP_MainMenu_Background::readTilt() {
  const UiSystem* system = UiSystem::instance();
  const DeviceGameSystem* devices = system != nullptr && system->owner != nullptr ? system->owner->getDeviceGameSystem() : nullptr;
  const TiltInputHandler* tilt = devices != nullptr ? devices->getTiltInput() : nullptr;
  return tilt != nullptr ? tilt->getPitch() : 0.0f;
}

void OP_MainMenu_Background::update(float dt) {
  OverlayPage::update(dt);
  // An idle page must not load or animate, as deactivate has hidden its controls. The logo comes
  // before the boot test below, so the backdrop also loads on the boot page.
  if (getState() == kIdle) return;
  updateLogo(dt);
  if (MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kBoot) {
    // the crowds stand still, and nothing drifts, while the boot page is up
    setCrowdFrames(0.0f);
    m_crowdTimer = 0.0f;
    return;
  }
  updateCrowds(dt);
  UiCommon* common = UiCommon::instance();
  // The balloons draw on the shared random source, so without UiCommon they are not updated.
  if (common != nullptr) m_balloons.update(dt, readTilt(), KtDeviceOrientation::current(), common->random, m_controls);
}

void OP_MainMenu_Background::handleTap() {
  const UiInput* input = getInput();
  // The count passed below must match this list.
  static const int32_t kTapKinds[6] = {1, 2, 3, 5, 6, 7};
  UiTouch touch;
  if (input == nullptr || !input->findTouchOfPhases(kTapKinds, 6, touch, true)) return;
  handleTouch(touch);
}

// Kept apart from the search for a touch, so a touch obtained elsewhere can be passed in directly.
void OP_MainMenu_Background::handleTouch(const UiTouch& touch) {
  if (UiCommon* common = UiCommon::instance()) m_balloons.touch(touch, common->random, m_controls);
}

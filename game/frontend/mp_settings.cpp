// The settings panels and what they share.
#include "frontend/mp_settings.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "camera_audio/audio/audio_game_system.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/player.h"
#include "framework/save/save_system.h"
#include "frontend/menu_panel_slide.h"
#include "overlays/overlay_page_manager.h"
#include "platform/host/kt_host_dialogs.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_slider_buttons.h"
#include "ui/dialogs/email_composer_ui.h"
#include "ui/dialogs/enter_name_alert.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include <cmath>
#include <cstdio>

// Runs two settings screens, a full one and a smaller one for use in a race, on top of one shared
// SettingsPanel. In preUpdate the first pressed button changes the lead player's profile; update
// draws the shared options from that profile through refresh. Buttons are made once in init from
// the page's pool, bound to controls in activate, unbound in deactivate and freed in shutdown.
// Changes stay in memory until deactivate saves them.
MENU_PAGE_DEFINE_TYPE(MP_MyStuff);
MENU_PAGE_DEFINE_TYPE(MP_Controls);

namespace {
// Position is meaning here: setChildTable pairs entry i with m_controls[i], and the page reads
// that array by its child constants. A name added or moved must be matched in the enum, or
// captions and buttons land on the wrong controls.
const UiPageName kMyStuffChildren[MP_MyStuff::kChildren] = {
    uiPageName("screen_hitbox"), uiPageName("transition_anim"), uiPageName("string_title"),
    uiPageName("string_controls"), uiPageName("string_driver_name"), uiPageName("string_facebook"),
    uiPageName("string_gates"), uiPageName("string_audio"), uiPageName("string_gender"),
    uiPageName("button_exit"), uiPageName("button_terms"), uiPageName("button_report"),
    uiPageName("button_rate"), uiPageName("button_male"), uiPageName("button_female"),
    uiPageName("button_audio"), uiPageName("button_music"), uiPageName("button_controls_tilt"),
    uiPageName("button_controls_tilt_sensitivity"), uiPageName("button_controls_analogue"),
    uiPageName("button_controls_analogue_flip"), uiPageName("button_controls_digital"),
    uiPageName("button_controls_digital_flip"), uiPageName("button_facebook_toggle"),
    uiPageName("button_gates_toggle"), uiPageName("button_driver_name"), uiPageName("rate_gems_badge"),
    uiPageName("gamepad_base"), uiPageName("gamepad_panel"), uiPageName("gamepad_icon"),
    uiPageName("gamepad_text")};
// The same pairing for the race screen. It has fewer children in another order, so an index from
// MP_MyStuff must not be used with it.
const UiPageName kControlsChildren[MP_Controls::kChildren] = {
    uiPageName("screen_hitbox"), uiPageName("transition_anim"), uiPageName("string_audio"),
    uiPageName("string_controls"), uiPageName("button_exit"), uiPageName("button_audio"),
    uiPageName("button_music"), uiPageName("button_controls_tilt"),
    uiPageName("button_controls_tilt_sensitivity"), uiPageName("button_controls_analogue"),
    uiPageName("button_controls_analogue_flip"), uiPageName("button_controls_digital"),
    uiPageName("button_controls_digital_flip"), uiPageName("gamepad_base"), uiPageName("gamepad_panel"),
    uiPageName("gamepad_icon"), uiPageName("gamepad_text")};

// The page that counts as the race: MP_Controls pops straight to it on the pause action, and
// resumes the race when it is the next page.
constexpr int32_t kSettingsRacePage = 4;
constexpr const char* kTermsAddress = "https://www.vantor.example/terms";

// Takes the cue as a member function pointer, so callers need no test of their own; with no cue
// object, nothing plays.
void settingsCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// The pointer comes in by reference and ends as null, so a second call does nothing and the
// creation guards see that the buttons are gone. The template keeps the concrete type for the
// delete.
template <class T>
void settingsFree(UiPage* page, T*& button) {
  if (button != nullptr) ktPoolDelete(page->getAllocator(), button);
  button = nullptr;
}

// A control that is missing or is not a button casts to null, and the button is then left with no
// control. A button that was never created is skipped.
void settingsBind(UiButton* button, UiControl* control) {
  if (button == nullptr) return;
  button->setControl(dynamic_cast<UiControlButton*>(control));
  button->setShown(true);
}

// Runs the steps of settingsBind in reverse: the button is hidden while it still has its control,
// and only then lets go of it.
void settingsUnbind(UiButton* button) {
  if (button == nullptr) return;
  button->setShown(false);
  button->setControl(nullptr);
}

// This is more than a query, since it runs the button's update. Ask once a frame for each button;
// in a chain of tests, the buttons after the first pressed one are not updated that frame.
bool settingsPressed(UiButton* button) { return button != nullptr && button->update() != -1; }

void settingsText(UiControl* control, const char* key) {
  if (control != nullptr) control->setShown(1), control->setText(key, true);
}

bool settingsSecondDisplay() {
  const UiSystem* system = UiSystem::instance();
  return system != nullptr && system->isSecondDisplayConnected();
}

// The lead player's profile when it has its driver and options (every local profile does).
PlayerProfile* settingsProfile() { return UiCommon::getLeadProfile(); }

// Schemes 4 and 5 count as a pad. With no lead player the scheme is taken as 0, so the answer is
// false.
bool settingsGamePad() {
  const Player* lead = UiCommon::getLeadPlayer();
  const int32_t scheme = lead != nullptr ? lead->getControlScheme() : 0;
  return scheme == 4 || scheme == 5;
}

// A tap, double tap or release that ends outside the panel.
bool settingsTappedOutside(const UiInput* input, const UiControl* hitbox) {
  static const int32_t kPhases[] = {UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeldReleased, UiInput::kPanReleased};
  UiTouch touch;
  if (input == nullptr || !input->findTouchOfPhases(kPhases, 4, touch, false)) return false;
  // With no hitbox control there is no inside, so any such touch counts as outside and can still
  // close the panel.
  return hitbox == nullptr || !hitbox->hitTest(touch.position.x, touch.position.y);
}

void settingsApplyAudio(bool inRace) {
  if (AudioGameSystem* audio = AudioGameSystem::get()) audio->applyOptions(UiCommon::getLeadPlayer(), inRace);
}

void settingsSave() {
  if (SaveSystem* save = SaveSystem::get()) save->save();
}
} // namespace

// ----- slider ticks -----

bool SettingsSliderTicks::drag(float value) {
  // A negative m_last means no drag is running, so the first value of a drag gives a tick at once.
  // After that the value must move by more than 0.1 from the last tick: from 0.5, a move to 0.55
  // is silent, while 0.65 ticks and becomes the new mark. Values must not be negative, or the mark
  // would read as no drag.
  if (m_last >= 0.0f && std::fabs(value - m_last) <= 0.1f) return false;
  m_last = value;
  return true;
}

// Ends the drag and tells whether there was one, so only the first call after a drag returns true
// and the closing cue can't repeat.
bool SettingsSliderTicks::release() {
  const bool dragging = m_last >= 0.0f;
  m_last = -1.0f;
  return dragging;
}

// ----- the shared panel -----

SettingsPanel::SettingsPanel(UiPage* page, UiControl** controls, const Ids& ids, const Children& children, bool inRace)
    : m_page(page), m_controls(controls), m_ids(ids), m_children(children), m_inRace(inRace) {}

// Makes the whole set or nothing: m_back stands for all nine buttons, so a second init neither
// leaks nor replaces them. destroy must therefore clear m_back together with the rest.
void SettingsPanel::create() {
  KtIAllocPool* pool = m_page->getAllocator();
  if (m_back != nullptr) return;
  m_back = ktPoolNew<UiButton>(pool, m_page, m_ids.back, "lng_back", true);
  m_sound = ktPoolNew<UiButtonOverride>(pool, m_page, m_ids.sound, "lng_fe_audio", "Settings.Audio", true);
  m_music = ktPoolNew<UiButtonOverride>(pool, m_page, m_ids.music, "lng_fe_music", "Settings.Music", true);
  m_slider = ktPoolNew<UiButtonSlider>(pool, m_page, m_ids.slider, "lng_fe_controls_tilt_sensitivity", "Slider.Position");
  m_tilt = ktPoolNew<UiButtonControls>(pool, m_page, m_ids.tilt, "lng_fe_controls_tilt", "Settings.Controls",
                                       "Settings.ControlsTilt", false);
  m_analogueFlip = ktPoolNew<UiButton>(pool, m_page, m_ids.analogueFlip, "lng_fe_flip", true);
  m_analogue = ktPoolNew<UiButtonControls>(pool, m_page, m_ids.analogue, "lng_fe_controls_analogue", "Settings.Controls",
                                           "Settings.ControlsAnalogue", false);
  m_digitalFlip = ktPoolNew<UiButton>(pool, m_page, m_ids.digitalFlip, "lng_fe_flip", true);
  m_digital = ktPoolNew<UiButtonControls>(pool, m_page, m_ids.digital, "lng_fe_controls_digital", "Settings.Controls",
                                          "Settings.ControlsDigital", false);
}

// Leaves each pointer null, so it can run from shutdown and again from the page's destructor, and
// create can build a new set afterwards.
void SettingsPanel::destroy() {
  settingsFree(m_page, m_back), settingsFree(m_page, m_sound), settingsFree(m_page, m_music);
  settingsFree(m_page, m_slider), settingsFree(m_page, m_tilt), settingsFree(m_page, m_analogueFlip);
  settingsFree(m_page, m_analogue), settingsFree(m_page, m_digitalFlip), settingsFree(m_page, m_digital);
}

// Needs m_controls to be filled and create to have run; buttons that don't exist are skipped.
void SettingsPanel::bind() {
  settingsBind(m_back, m_controls[m_children.exit]);
  settingsBind(m_sound, m_controls[m_children.audio]);
  settingsBind(m_music, m_controls[m_children.music]);
  settingsBind(m_slider, m_controls[m_children.slider]);
  settingsBind(m_tilt, m_controls[m_children.tilt]);
  settingsBind(m_analogue, m_controls[m_children.analogue]);
  settingsBind(m_analogueFlip, m_controls[m_children.analogueFlip]);
  settingsBind(m_digital, m_controls[m_children.digital]);
  settingsBind(m_digitalFlip, m_controls[m_children.digitalFlip]);
  // Drops a drag cut short by an earlier close, so that reopening the panel doesn't play its
  // closing tick.
  m_ticks.release();
}

void SettingsPanel::unbind() {
  // The casts give the list a single element type; without them the mixed button classes would not
  // form one initializer list.
  for (UiButton* button : {static_cast<UiButton*>(m_back), static_cast<UiButton*>(m_sound), static_cast<UiButton*>(m_music),
                           static_cast<UiButton*>(m_slider), static_cast<UiButton*>(m_tilt), m_analogueFlip,
                           static_cast<UiButton*>(m_analogue), m_digitalFlip, static_cast<UiButton*>(m_digital)})
    settingsUnbind(button);
}

// Called again on each update while the page isn't idle, so a pad or second display that comes or
// goes changes the panel at once. Both branches must set the enabled state, icon alpha,
// backgrounds and flip buttons they rely on, because the frame before may have taken the other
// branch.
void SettingsPanel::refresh(const PlayerProfile& profile, float disabledAlpha) {
  const ProfileGameOptions& options = profile.gameOptions;
  if (m_slider != nullptr) m_slider->setValue(options.tiltSensitivity);
  if (m_sound != nullptr) m_sound->setOverrideName(options.audioOn != 0 ? "Settings.Audio" : "Settings.AudioOff");
  if (m_music != nullptr) m_music->setOverrideName(options.musicOn != 0 ? "Settings.Music" : "Settings.MusicOff");
  // The three control options are used without further tests below, so all of them must exist from
  // here on.
  if (m_tilt == nullptr || m_analogue == nullptr || m_digital == nullptr) return;
  const bool pad = settingsGamePad(), second = settingsSecondDisplay();
  UiControl* const panel[4] = {m_controls[m_children.gamepadBase], m_controls[m_children.gamepadPanel],
                               m_controls[m_children.gamepadIcon], m_controls[m_children.gamepadText]};
  // The notice parts follow the pad alone; a second display without a pad leaves them hidden.
  for (UiControl* part : panel)
    if (part != nullptr) part->setShown(pad ? 1 : 0);
  if (pad || second) {
    // the pad or the second display steers: the touch options cannot be chosen
    m_analogue->setEnabled(false), m_digital->setEnabled(false);
    if (m_analogueFlip != nullptr) m_analogueFlip->setShown(false);
    if (m_digitalFlip != nullptr) m_digitalFlip->setShown(false);
    if (UiControl* text = m_controls[m_children.gamepadText]) text->setText("lng_controls_gamepad_active", true);
    for (UiButtonControls* option : {m_tilt, m_analogue, m_digital})
      option->setBackgroundOverride("ShopPanels.SquareDeselected"), option->setIconAlpha(disabledAlpha);
    // Must come after the loop, which has just given the digital option the plain deselected
    // background.
    if (second) m_digital->setBackgroundOverride("Settings.ControlsDigitalNto");
    return;
  }
  // The second-display case has returned above, so the type is read for play without one.
  const uint32_t type = options.getControlType(false);
  m_analogue->setEnabled(true), m_digital->setEnabled(true);
  const struct {
    UiButtonControls* option;
    uint32_t type;
  } choices[] = {{m_tilt, 1}, {m_analogue, 0}, {m_digital, 3}};
  // Lights the option whose type matches and resets the others. With type 3, digital gets the lit
  // background, tilt and analogue the plain one, and of the two flip buttons only the digital one
  // is shown.
  for (const auto& choice : choices) {
    // Full alpha undoes the dimming left by a frame with a pad or second display.
    choice.option->setIconAlpha(1.0f);
    choice.option->setBackgroundOverride(choice.type == type ? "Settings.ControlsOn" : "Settings.Controls");
  }
  // Type 2 matches none of the choices above but still shows the analogue flip button.
  if (m_analogueFlip != nullptr) m_analogueFlip->setShown(type == 0 || type == 2);
  if (m_digitalFlip != nullptr) m_digitalFlip->setShown(type == 3);
  m_analogue->setFlipped(options.flip[ProfileGameOptions::kTouchStaticFlip] != 0);
  m_digital->setFlipped(options.flip[ProfileGameOptions::kDigitalFlip] != 0);
}

// Returns true once the pop has been asked for, so the caller must stop handling input for that
// frame.
bool SettingsPanel::handleBack() {
  if (!settingsPressed(m_back)) return false;
  settingsCue(&UiAudioCues::playPanelClose);
  (void)MenuPageHistory::instance().popPage(-1, 1);
  return true;
}

// At most one button acts in a call, and true tells the page to look no further. Each flip button
// is asked before the option it belongs to, so when both would report a press, the flip wins. Only
// the profile is changed here; the new look comes with the next refresh.
bool SettingsPanel::handleOptions(PlayerProfile& profile) {
  ProfileGameOptions& options = profile.gameOptions;
  const bool second = settingsSecondDisplay();
  for (const bool music : {false, true}) {
    if (!settingsPressed(music ? static_cast<UiButton*>(m_music) : static_cast<UiButton*>(m_sound))) continue;
    // A reference to the chosen field, so one body serves both switches. Any value other than 0
    // turns to 0, and 0 turns to 1.
    uint8_t& flag = music ? options.musicOn : options.audioOn;
    flag = flag != 0 ? 0 : 1;
    // Applied before the cue, so the new audio options are already in force when it is asked for.
    settingsApplyAudio(m_inRace);
    settingsCue(&UiAudioCues::playHighlight);
    music ? AnalyticsEvents::logMusicToggled() : AnalyticsEvents::logSoundToggled();
    return true;
  }
  if (settingsPressed(m_slider)) {
    // Moving the sensitivity slider also chooses type 1, the tilt option, so the player never
    // tunes a scheme that isn't selected.
    options.setControlType(1, second);
    options.tiltSensitivity = m_slider->getValue();
    // In a race drag is never called, so the slider is silent there and no drag is recorded for
    // release to end.
    if (!m_inRace && m_ticks.drag(options.tiltSensitivity)) settingsCue(&UiAudioCues::playScrollTick);
    return true;
  }
  if (settingsPressed(m_tilt)) return settingsCue(&UiAudioCues::playHighlight), options.setControlType(1, second), true;
  const uint32_t type = options.getControlType(second);
  if (settingsPressed(m_analogueFlip)) {
    // The first press chooses the scheme and only a press with it chosen turns the flip. From type
    // 2 a press moves to type 0; the next one changes the flip value from 0 to 1, and another
    // brings it back.
    if (type != 0) {
      settingsCue(&UiAudioCues::playHighlight), options.setControlType(0, second);
    } else {
      settingsCue(&UiAudioCues::playScrollTick);
      options.flip[ProfileGameOptions::kTouchStaticFlip] ^= 1;
    }
    return true;
  }
  if (settingsPressed(m_analogue)) return settingsCue(&UiAudioCues::playHighlight), options.setControlType(0, second), true;
  if (settingsPressed(m_digitalFlip)) {
    // The same rule for type 3: flip when it is chosen already, choose it otherwise.
    if (type == 3) {
      settingsCue(&UiAudioCues::playScrollTick);
      options.flip[ProfileGameOptions::kDigitalFlip] ^= 1;
    } else {
      settingsCue(&UiAudioCues::playHighlight), options.setControlType(3, second);
    }
    return true;
  }
  if (settingsPressed(m_digital)) return settingsCue(&UiAudioCues::playHighlight), options.setControlType(3, second), true;
  return false;
}

// ----- my stuff -----

MP_MyStuff::MP_MyStuff(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name),
      m_panel(this, m_controls, {0, 6, 7, 8, 9, 10, 11, 12, 13},
              {kScreenHitbox, kTransitionAnim, kButtonExit, kButtonAudio, kButtonMusic, kButtonTilt, kButtonTiltSensitivity,
               kButtonAnalogue, kButtonAnalogueFlip, kButtonDigital, kButtonDigitalFlip, kGamepadBase, kGamepadPanel,
               kGamepadIcon, kGamepadText},
              false) {
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, kMyStuffChildren);
}

// Frees the buttons if shutdown hasn't run; if it has, the pointers are null and nothing is freed
// twice. The page's pool must still be alive at this point.
MP_MyStuff::~MP_MyStuff() { shutdown(); }

// The page's own buttons take ids 1 to 5 and 14 to 16, around the panel's 0 and 6 to 13. A new
// button needs an id outside these, as the ids also give the order in which presses are handled.
void MP_MyStuff::init() {
  MenuPage::init();
  m_panel.create();
  KtIAllocPool* pool = getAllocator();
  // m_terms stands for the page's own buttons as m_back does for the panel's, so init can run
  // twice without making a second set.
  if (m_terms != nullptr) return;
  m_terms = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(1), 0, "lng_fe_terms", true, false, false);
  m_report = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(2), 0, "lng_fe_report", true, false, false);
  m_rate = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(3), 0, "lng_fe_rate", true, false, false);
  m_male = ktPoolNew<UiButtonOverride>(pool, this, uint8_t(4), "lng_fe_male", "Settings.Male", true);
  m_female = ktPoolNew<UiButtonOverride>(pool, this, uint8_t(5), "lng_fe_female", "Settings.Female", true);
  m_social = ktPoolNew<UiButtonSliderToggle>(pool, this, uint8_t(14), "Slider.Position", "lng_fe_on", "lng_fe_off");
  m_gates = ktPoolNew<UiButtonSliderToggle>(pool, this, uint8_t(15), "Slider.Position", "lng_fe_on", "lng_fe_off");
  m_name = ktPoolNew<UiButton>(pool, this, uint8_t(16), nullptr, false);
}

void MP_MyStuff::shutdown() {
  m_panel.destroy();
  settingsFree(this, m_terms), settingsFree(this, m_report), settingsFree(this, m_rate), settingsFree(this, m_male);
  settingsFree(this, m_female), settingsFree(this, m_social), settingsFree(this, m_gates), settingsFree(this, m_name);
  MenuPage::shutdown();
}

void MP_MyStuff::loadTweakables() {
  m_transitionTime = GameValueDatabase::findValue("ui.mp_my_stuff.transitionTime");
  m_disabledAlpha = GameValueDatabase::findValue("ui.mp_my_stuff.controls_disabled_alpha");
  m_rateGems = GameValueDatabase::findValue("tutorials.gemsToAwardOnRate");
}

// Sets what stays fixed while the page is open, plus the starting positions of the slider and the
// toggles. The remaining option states are drawn by update.
void MP_MyStuff::activate(int32_t previousPage, int32_t forward) {
  settingsCue(&UiAudioCues::playPanelOpen);
  MenuPage::activate(previousPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle(), overlays.hideHelpButtons(), overlays.hideOverlay(OverlayPageManager::kCurrency);
  // Starts invisible at frame 0; the slide step in update moves it from there.
  if (UiControl* anim = m_controls[kTransitionAnim]) anim->setShown(1), anim->setAnimationFrame(0.0f), anim->setAlpha(0.0f);
  const struct {
    int32_t child;
    const char* key;
  } captions[] = {{kStringTitle, "lng_fe_settings"}, {kStringControls, "lng_fe_controls"}, {kStringDriverName, "lng_fe_name"},
                  {kStringFacebook, "lng_fe_facebook_posting"}, {kStringGates, "lng_fe_gates_active"},
                  {kStringAudio, "lng_fe_audio"}, {kStringGender, "lng_fe_gender"}};
  for (const auto& caption : captions) settingsText(m_controls[caption.child], caption.key);
  m_panel.bind();
  settingsBind(m_terms, m_controls[kButtonTerms]), settingsBind(m_report, m_controls[kButtonReport]);
  settingsBind(m_rate, m_controls[kButtonRate]), settingsBind(m_male, m_controls[kButtonMale]);
  settingsBind(m_female, m_controls[kButtonFemale]), settingsBind(m_social, m_controls[kButtonFacebookToggle]);
  settingsBind(m_gates, m_controls[kButtonGatesToggle]), settingsBind(m_name, m_controls[kButtonDriverName]);
  const PlayerProfile* profile = settingsProfile();
  // Without a profile the captions and buttons are in place but hold no values, and preUpdate
  // handles no presses.
  if (profile == nullptr) return;
  if (m_panel.getSlider() != nullptr) m_panel.getSlider()->setValue(profile->gameOptions.tiltSensitivity);
  if (m_social != nullptr) m_social->setOn(profile->gameOptions.facebookPosting != 0);
  if (m_gates != nullptr) m_gates->setOn(profile->gameOptions.gatesActive != 0);
  if (m_name != nullptr) {
    // An empty stored name falls back to the localised default, and if that is null too, to an
    // empty text.
    const char* name = profile->driver.playerName[0] != 0 ? profile->driver.playerName : UiCommon::localised("lng_default_player_name");
    // The copy is cut to the size of m_nameText and always terminated, so a long name can't run
    // past the buffer.
    std::snprintf(m_nameText, sizeof(m_nameText), "%s", name != nullptr ? name : "");
    // False here, where the lng_ keys pass true: this is the name itself and not a key to look up.
    m_name->setText(m_nameText, false);
  }
  if (UiControl* badge = m_controls[kRateGemsBadge]) badge->setShown(profile->tutorials.get(ProfileTutorials::kHasRatedApp) ? 0 : 1);
}

// Presses only change the profile in memory, so the save here is what keeps them, whichever way
// the page is left.
void MP_MyStuff::deactivate(int32_t nextPage, uint8_t forward) {
  m_panel.unbind();
  for (UiButton* button : {m_terms, m_report, m_rate, static_cast<UiButton*>(m_male), static_cast<UiButton*>(m_female),
                           static_cast<UiButton*>(m_social), static_cast<UiButton*>(m_gates), m_name})
    settingsUnbind(button);
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  OverlayPageManager::get().hideTitle();
  settingsSave();
  MenuPage::deactivate(nextPage, forward);
}

void MP_MyStuff::update(float dt) {
  MenuPage::update(dt);
  // Runs before the profile test, so the panel still slides in and out when there is no profile.
  menu_panel_slide::step(*this, m_controls[kTransitionAnim], GameValueFloat::readEntryNumber(m_transitionTime), dt);
  const PlayerProfile* profile = settingsProfile();
  if (getState() == kIdle || profile == nullptr) return;
  m_panel.refresh(*profile, GameValueFloat::readEntryNumber(m_disabledAlpha));
  const bool female = profile->driver.female != 0;
  // The pair is drawn from one flag, so exactly one of the two images is the lit one.
  if (m_male != nullptr) m_male->setOverrideName(female ? "Settings.Male" : "Settings.MaleOn");
  if (m_female != nullptr) m_female->setOverrideName(female ? "Settings.FemaleOn" : "Settings.Female");
  // The toggles take their position from activate and from the player's own presses, so only their
  // movement is advanced here.
  if (m_social != nullptr) m_social->animate(dt);
  if (m_gates != nullptr) m_gates->animate(dt);
}

// The store prompt and its report run on every press, but the gems and the badge change only on
// the first. The flag is set before anything is paid, so a repeated call stops at the test above
// it.
void MP_MyStuff::rate(PlayerProfile& profile) {
  RateAppPrompt::triggerAction(1);
  const AnalyticsParameter report[] = {{"Source", "Settings Panel"}, {"Action", "To App Store"}};
  AnalyticsEvents::send("SOCIAL_RateApp", report, 2);
  if (profile.tutorials.get(ProfileTutorials::kHasRatedApp)) return;
  // the reward is paid once per profile
  profile.tutorials.set(ProfileTutorials::kHasRatedApp, true);
  // The cast drops the fraction: a tweak of 5.9 pays 5.
  const int32_t gems = static_cast<int32_t>(GameValueFloat::readEntryNumber(m_rateGems));
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestRewardNotice(gems, nullptr);
  settingsCue(&UiAudioCues::playSuccess);
  // The test also keeps a negative amount from turning into a huge unsigned one. With 0 the notice
  // and the report still go out, but no gems are added.
  if (gems > 0) profile.experience.addResource(kGems, static_cast<uint32_t>(gems));
  AnalyticsEvents::logCurrencyChange(UiCommon::getLeadPlayer(), 1, static_cast<float>(gems), -1, 13, false);
  if (UiControl* badge = m_controls[kRateGemsBadge]) badge->setShown(0);
}

// Handles ids 1 to 5. Choosing male or female only writes the flag; update swaps the two images.
bool MP_MyStuff::handleOwnPress(PlayerProfile& profile) {
  if (settingsPressed(m_terms)) {
    settingsCue(&UiAudioCues::playHighlight);
    if (KtHostDialogs* dialogs = KtHostDialogs::standard()) dialogs->openUrl(kTermsAddress);
    AnalyticsEvents::logTermsAccessed();
    return true;
  }
  if (settingsPressed(m_report)) return settingsCue(&UiAudioCues::playHighlight), EmailComposerUI::reportProblem(), true;
  if (settingsPressed(m_rate)) return settingsCue(&UiAudioCues::playHighlight), rate(profile), true;
  if (settingsPressed(m_male)) return settingsCue(&UiAudioCues::playHighlight), profile.driver.female = 0, true;
  if (settingsPressed(m_female)) return settingsCue(&UiAudioCues::playHighlight), profile.driver.female = 1, true;
  return false;
}

void MP_MyStuff::preUpdate() {
  MenuPage::preUpdate();
  PlayerProfile* profile = settingsProfile();
  if (getState() != kActive || profile == nullptr) return;
  // the first button in id order acts: back, the page's own 1-5, the shared 6-13, then 14-16
  if (m_panel.handleBack() || handleOwnPress(*profile) || m_panel.handleOptions(*profile)) return;
  // The social toggle (14) is asked before the gates toggle (15), which keeps the id order.
  for (const bool gates : {false, true}) {
    UiButtonSliderToggle* toggle = gates ? m_gates : m_social;
    if (toggle == nullptr || toggle->update() == -1) continue;
    uint8_t& flag = gates ? profile->gameOptions.gatesActive : profile->gameOptions.facebookPosting;
    // The profile is written and the tick played only when the toggle's side differs from the
    // stored flag. With the flag at 1, an update that leaves the toggle on changes nothing, and
    // one that leaves it off stores 0. Either way the frame's input is used up.
    if ((flag != 0) != toggle->isOn()) settingsCue(&UiAudioCues::playScrollTick), flag = toggle->isOn() ? 1 : 0;
    return;
  }
  if (settingsPressed(m_name)) {
    settingsCue(&UiAudioCues::playHighlight);
    EnterNameAlert::showNew();
    return;
  }
  // Reached only when no button acted, so the slider is no longer reporting; if a drag was
  // running, this plays its last tick.
  if (m_panel.ticks().release()) settingsCue(&UiAudioCues::playScrollTick);
  // Comes last so that a touch already used by a button can't close the panel as well.
  if (settingsTappedOutside(getInput(), m_controls[kScreenHitbox])) (void)MenuPageHistory::instance().popPage(-1, 1);
}

// ----- controls -----

MP_Controls::MP_Controls(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name),
      m_panel(this, m_controls, {0, 1, 2, 3, 4, 5, 6, 7, 8},
              {kScreenHitbox, kTransitionAnim, kButtonExit, kButtonAudio, kButtonMusic, kButtonTilt, kButtonTiltSensitivity,
               kButtonAnalogue, kButtonAnalogueFlip, kButtonDigital, kButtonDigitalFlip, kGamepadBase, kGamepadPanel,
               kGamepadIcon, kGamepadText},
              true) {
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, kControlsChildren);
}

MP_Controls::~MP_Controls() { shutdown(); }

// This screen has no buttons beyond the shared ones, so the panel's ids can run from 0 to 8
// without a gap.
void MP_Controls::init() {
  MenuPage::init();
  m_panel.create();
}

void MP_Controls::shutdown() {
  m_panel.destroy();
  MenuPage::shutdown();
}

void MP_Controls::loadTweakables() {
  // Both keys are the ones MP_MyStuff reads, so tuning them changes the two screens together.
  m_transitionTime = GameValueDatabase::findValue("ui.mp_my_stuff.transitionTime");
  m_disabledAlpha = GameValueDatabase::findValue("ui.mp_my_stuff.controls_disabled_alpha");
}

void MP_Controls::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle(), overlays.hideHelpButtons(), overlays.hideOverlay(OverlayPageManager::kCurrency);
  if (UiControl* anim = m_controls[kTransitionAnim]) anim->setShown(1), anim->setAnimationFrame(0.0f), anim->setAlpha(0.0f);
  settingsText(m_controls[kStringAudio], "lng_fe_audio");
  settingsText(m_controls[kStringControls], "lng_fe_controls");
  m_panel.bind();
  // Gives the slider its stored position before the first refresh does.
  if (const PlayerProfile* profile = settingsProfile(); profile != nullptr && m_panel.getSlider() != nullptr)
    m_panel.getSlider()->setValue(profile->gameOptions.tiltSensitivity);
}

void MP_Controls::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  if (nextPage == kSettingsRacePage) OverlayPageManager::get().hideOverlay(OverlayPageManager::kCurrency);
}

// Saves on every exit, but resumes the race only when the race page comes next. On a return to the
// pause page the race must stay held, so none of the steps in that branch may run.
void MP_Controls::deactivate(int32_t nextPage, uint8_t forward) {
  m_panel.unbind();
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  settingsSave();
  if (nextPage == kSettingsRacePage) {
    // back to the race: it resumes
    overlays.hideBackingFade();
    // Clears the touches made on the panel before the race goes on, so they aren't taken as
    // driving input.
    if (UiSystem* ui = UiSystem::instance()) ui->getInput().resetTouches();
    settingsCue(&UiAudioCues::playUnpause);
    // The same event that MP_Pause fires when it is popped; this path goes from here to the race,
    // so it has to be fired here.
    if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent("RaceUnpause", 0);
  }
  MenuPage::deactivate(nextPage, forward);
}

void MP_Controls::update(float dt) {
  MenuPage::update(dt);
  menu_panel_slide::step(*this, m_controls[kTransitionAnim], GameValueFloat::readEntryNumber(m_transitionTime), dt);
  const PlayerProfile* profile = settingsProfile();
  // Idle is the one state without a refresh; during the slides the options are kept current too.
  if (getState() != kIdle && profile != nullptr) m_panel.refresh(*profile, GameValueFloat::readEntryNumber(m_disabledAlpha));
}

void MP_Controls::preUpdate() {
  MenuPage::preUpdate();
  PlayerProfile* profile = settingsProfile();
  if (getState() != kActive || profile == nullptr) return;
  UiInput* input = getInput();
  // Tested before the buttons, so the pause action wins the frame. It names the race page as the
  // target, while back and a tap outside pop with -1.
  if (input != nullptr && input->isActionTriggered(UiInput::kPause, -1)) {
    (void)MenuPageHistory::instance().popPage(kSettingsRacePage, 1);
    return;
  }
  if (m_panel.handleBack() || m_panel.handleOptions(*profile)) return;
  // The result isn't needed, since the race panel never starts a drag; the call only keeps the
  // mark cleared.
  m_panel.ticks().release();
  if (settingsTappedOutside(input, m_controls[kScreenHitbox])) (void)MenuPageHistory::instance().popPage(-1, 1);
}

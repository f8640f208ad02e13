// The sample settings, credits and lobby screens: each control a flat picture in one of the HUD's
// colours, placed from the canvas's bottom left corner (the screen is 1.152 x 0.864 package units).
#include "kt_ui_screens_settings.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kSettingsGeneric = 0x0F4F70A5u;
// Node and element ids from 7000: my stuff 7000, credits 7100 (slots from 7110), lobby 7200.
constexpr uint32_t kMyStuffFirst = 7000, kCreditsFirst = 7100, kCreditsSlots = 7110, kLobbyFirst = 7200;
constexpr float kScreenWidth = 1.152f, kScreenHeight = 0.864f;
constexpr int kCreditSlots = 30;

// A control's picture, centred at screen point (x, y) (0..1 across, 0..1 down), w x h of the screen.
struct SettingsPicture {
  const char* page;
  const char* type;
  const char* control;
  uint32_t id;  // node and element
  float x, y, w, h;
  const char* colour;
};

// Screen points a tap can use: my stuff's music button (0.62, 0.45), its exit (0.85, 0.2); the
// credits' exit (0.88, 0.15); outside either panel (0.05, 0.95).
constexpr SettingsPicture kSettingsPictures[] = {
    {"mp_fe_my_stuff", "CTBS", "screen_hitbox", kMyStuffFirst, 0.5f, 0.5f, 0.8f, 0.8f, "clear"},
    {"mp_fe_my_stuff", "CANB", "transition_anim", kMyStuffFirst + 1, 0.5f, 0.5f, 0.8f, 0.8f, "bar"},
    {"mp_fe_my_stuff", "CBTB", "button_audio", kMyStuffFirst + 2, 0.38f, 0.45f, 0.16f, 0.14f, "white"},
    {"mp_fe_my_stuff", "CBTB", "button_music", kMyStuffFirst + 3, 0.62f, 0.45f, 0.16f, 0.14f, "white"},
    {"mp_fe_my_stuff", "CBTB", "button_exit", kMyStuffFirst + 4, 0.85f, 0.2f, 0.06f, 0.1f, "pause"},
    {"mp_credits", "CTBS", "screen_hitbox", kCreditsFirst, 0.5f, 0.5f, 0.7f, 0.9f, "clear"},
    {"mp_credits", "CANB", "transition_anim", kCreditsFirst + 1, 0.5f, 0.5f, 0.7f, 0.9f, "bar"},
    {"mp_credits", "CBTB", "button_exit", kCreditsFirst + 2, 0.88f, 0.15f, 0.06f, 0.1f, "pause"},
    {"mp_fe_lobby", "CSTB", "waiting_text", kLobbyFirst, 0.5f, 0.8f, 0.4f, 0.08f, "amber"},
    {"mp_fe_lobby", "CLBP", "player1_info", kLobbyFirst + 1, 0.2f, 0.15f, 0.14f, 0.12f, "head"},
    {"mp_fe_lobby", "CLBP", "player2_info", kLobbyFirst + 2, 0.4f, 0.15f, 0.14f, 0.12f, "head"},
    {"mp_fe_lobby", "CLBP", "player3_info", kLobbyFirst + 3, 0.6f, 0.15f, 0.14f, 0.12f, "head"},
    {"mp_fe_lobby", "CLBP", "player4_info", kLobbyFirst + 4, 0.8f, 0.15f, 0.14f, 0.12f, "head"},
    {"mp_fe_lobby", "CBTB", "ready_button", kLobbyFirst + 5, 0.5f, 0.9f, 0.2f, 0.08f, "gauge"},
};
constexpr const char* kSettingsPages[] = {"mp_fe_my_stuff", "mp_credits", "mp_fe_lobby"};

// The credits' window: the page measures its lines from the top marker's layout height, recycling
// a line once it is a line's height above half of it, and shows slots down to half the bottom
// marker's height; so the top marker stands at the canvas's origin (height 0), the bottom one 900
// canvas units below it, and the slots' group carries the window's top, 0.75 of the screen up.
constexpr float kCreditsBottom = -0.9f, kCreditsWindowTop = 0.75f;

uint32_t settingsControl(KtUIPackageWriter& w, const char (&type)[5], uint32_t id, const std::string& name, uint32_t element) {
  return w.node(type, id, {}, {{"controlId", w.u32(KtHash::djb2(name.c_str()))}, {"elementId", w.u32(element)}});
}

bool samePage(const char* a, const char* b) { return std::string(a) == b; }
} // namespace

std::vector<uint32_t> settingsScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kMyStuffFirst + 90;
  for (const char* page : kSettingsPages) {
    std::vector<uint32_t> controls;
    for (const SettingsPicture& p : kSettingsPictures) {
      if (!samePage(p.page, page)) continue;
      const char type[5] = {p.type[0], p.type[1], p.type[2], p.type[3], 0};
      controls.push_back(w.node(type, p.id, {}, {{"controlId", w.u32(KtHash::djb2(p.control))}, {"elementId", w.u32(p.id)}}));
    }
    if (samePage(page, "mp_credits")) {
      controls.push_back(settingsControl(w, "CNDB", kCreditsFirst + 3, "credits_text_top", kCreditsFirst + 3));
      controls.push_back(settingsControl(w, "CNDB", kCreditsFirst + 4, "credits_text_bottom", kCreditsFirst + 4));
      for (int i = 0; i < kCreditSlots; ++i)
        controls.push_back(settingsControl(w, "CSTM", kCreditsSlots + uint32_t(i), "credits_string[" + std::to_string(i) + "]",
                                           kCreditsSlots + uint32_t(i)));
    }
    screens.push_back(w.node("SNBS", screenId++, std::move(controls),
                             {{"priority", w.u32(30)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2(page))}}));
  }
  return screens;
}

std::vector<uint32_t> settingsLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> pictures;
  for (const SettingsPicture& p : kSettingsPictures)
    pictures.push_back(ktUiPictureElement(w, std::string("settings_picture_") + std::to_string(p.id), p.id, p.x * kScreenWidth,
                                          (1.0f - p.y) * kScreenHeight, p.w * kScreenWidth, p.h * kScreenHeight,
                                          ktHudPictureModel(p.colour)));
  // The page places the credits' slots by the layout heights of its two markers, which are in
  // canvas units (a thousand to a package unit): the slots sit in a group scaled to canvas units,
  // their lines across the screen's middle.
  const auto place = [&w](const std::string& name, uint32_t id, float x, float y, float scale, std::vector<uint32_t> children) {
    const float at[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}};
    if (id != 0) extra.push_back({"elementId", w.u32(id)});
    return w.element(kSettingsGeneric, name, {}, std::move(children), extra);
  };
  pictures.push_back(place("credits_text_top", kCreditsFirst + 3, 0, 0, 1, {}));
  pictures.push_back(place("credits_text_bottom", kCreditsFirst + 4, 0, kCreditsBottom, 1, {}));
  std::vector<uint32_t> slots;
  for (int i = 0; i < kCreditSlots; ++i) {
    const uint32_t id = kCreditsSlots + uint32_t(i);
    const uint32_t line = ktUiPictureElement(w, "credits_line_" + std::to_string(i), id + 100, 500.0f * kScreenWidth, -12.0f,
                                             400.0f * kScreenWidth, 20.0f, ktHudPictureModel("amber"));
    slots.push_back(place("credits_slot_" + std::to_string(i), id, 0, 0, 1, {line}));
  }
  pictures.push_back(place("credits_canvas", 0, 0, kCreditsWindowTop * kScreenHeight, 0.001f, slots));
  return {w.element(kSettingsGeneric, "settings_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "30"}}, pictures)};
}

std::vector<uint32_t> settingsOverrides(KtUIPackageWriter& w) {
  const auto tint = [&w](const char* name, uint32_t r, uint32_t g, uint32_t b) {
    return w.w.dict({{"name", w.text(name)}, {"tintred", w.u32(r)}, {"tintgreen", w.u32(g)}, {"tintblue", w.u32(b)},
                     {"tintalpha", w.u32(255)}});
  };
  return {tint("Settings.Music", 40, 230, 60), tint("Settings.MusicOff", 230, 40, 40)};
}

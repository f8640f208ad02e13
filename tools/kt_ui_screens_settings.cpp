// The sample settings, credits, lobby, race-launcher and goals screens: each control a flat picture
// in one of the HUD's colours, placed on the canvas (1.152 x 0.864 package units).
#include "kt_ui_screens_settings.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kSettingsGeneric = 0x0F4F70A5u;
// Node and element ids from 7000: my stuff 7000, credits 7100 (slots from 7110), lobby 7200 (its
// seats from 7210, 4 a seat), the race launcher 7300 (10 a row), goals 7400 (30 a pill).
constexpr uint32_t kMyStuffFirst = 7000, kCreditsFirst = 7100, kCreditsSlots = 7110, kLobbyFirst = 7200, kDebugFirst = 7300,
                   kGoalsFirst = 7400;
constexpr float kScreenWidth = 1.152f, kScreenHeight = 0.864f;
constexpr int kCreditSlots = 30;

// A control's picture, centred at canvas point (x, y) (0..1 across, 0..1 down), w x h of the
// canvas; kova's 4:3 window shows the canvas across the middle three quarters of its width, so
// it is drawn at screen point (0.5 + 0.75 (x - 0.5), y). A hit box is clear and stands where its
// picture is drawn.
struct SettingsPicture {
  std::string page;
  std::string type;
  std::string control;
  uint32_t id;  // node and element
  float x, y, w, h;
  const char* colour;          // a HUD picture colour; null: the control has no picture of its own
  std::string parent = {};     // a control of the same page holding this one (empty: the screen)
  int32_t button = -1;         // a list row's button id
  bool hit = false;            // a clear hit box over a picture of its own
  uint32_t parentNode = 0;     // the holding control's id, where its name is not unique on the page
  bool text = false;           // the control draws through a text of its own (no picture)
};

// Screen points on kova's window a tap can use: my stuff's music button (0.59, 0.45), its exit
// (0.76, 0.2); the credits' exit (0.785, 0.15); outside either panel (0.16, 0.95).
const SettingsPicture kSettingsPictures[] = {
    {"mp_fe_my_stuff", "CTBS", "screen_hitbox", kMyStuffFirst, 0.5f, 0.5f, 0.8f, 0.8f, "clear", {}, -1, true},
    {"mp_fe_my_stuff", "CANB", "transition_anim", kMyStuffFirst + 1, 0.5f, 0.5f, 0.8f, 0.8f, "bar"},
    // the sound and music buttons wear their look (on or off) on their handles: a handle control
    // ("CHDB") keeps the override name the button gives it, a plain one would drop it
    {"mp_fe_my_stuff", "CBTO", "button_audio", kMyStuffFirst + 2, 0.38f, 0.45f, 0.16f, 0.14f, "clear", {}, -1, true},
    {"mp_fe_my_stuff", "CHDB", "button_handle", kMyStuffFirst + 6, 0.38f, 0.45f, 0.16f, 0.14f, "white", "button_audio"},
    {"mp_fe_my_stuff", "CBTO", "button_music", kMyStuffFirst + 3, 0.62f, 0.45f, 0.16f, 0.14f, "clear", {}, -1, true},
    {"mp_fe_my_stuff", "CHDB", "button_handle", kMyStuffFirst + 7, 0.62f, 0.45f, 0.16f, 0.14f, "white", "button_music"},
    {"mp_fe_my_stuff", "CBTB", "button_exit", kMyStuffFirst + 4, 0.85f, 0.2f, 0.06f, 0.1f, "clear", {}, -1, true},
    {"mp_fe_my_stuff", "CTBS", "exit_picture", kMyStuffFirst + 5, 0.85f, 0.2f, 0.06f, 0.1f, "pause"},
    // the exits' icon, a white square on the pink as on the help row's back tab
    {"mp_fe_my_stuff", "CTBS", "exit_icon", kMyStuffFirst + 8, 0.85f, 0.2f, 0.025f, 0.035f, "white"},
    {"mp_credits", "CTBS", "screen_hitbox", kCreditsFirst, 0.5f, 0.5f, 0.7f, 0.9f, "clear", {}, -1, true},
    {"mp_credits", "CANB", "transition_anim", kCreditsFirst + 1, 0.5f, 0.5f, 0.7f, 0.9f, "bar"},
    {"mp_credits", "CBTB", "button_exit", kCreditsFirst + 2, 0.88f, 0.15f, 0.06f, 0.1f, "clear", {}, -1, true},
    {"mp_credits", "CTBS", "exit_picture", kCreditsFirst + 5, 0.88f, 0.15f, 0.06f, 0.1f, "pause"},
    {"mp_credits", "CTBS", "exit_icon", kCreditsFirst + 6, 0.88f, 0.15f, 0.025f, 0.035f, "white"},
    // the searching line and the ready button's label are texts the page gives them
    {"mp_fe_lobby", "CSTB", "waiting_text", kLobbyFirst, 0.5f, 0.8f, 0, 0, nullptr, {}, -1, false, 0, true},
    {"mp_fe_lobby", "CBTO", "ready_button", kLobbyFirst + 5, 0.5f, 0.9f, 0.4f, 0.08f, "gauge"},
    {"mp_fe_lobby", "CSTB", "button_text", kLobbyFirst + 6, 0.5f, 0.9f, 0, 0, nullptr, "ready_button", -1, false, 0, true},
};
constexpr const char* kSettingsPages[] = {"mp_fe_my_stuff", "mp_credits", "mp_fe_lobby", "mp_debug", "mp_my_goals"};

// The goal pill's parts, in the pill's order: it needs them all, or it stays hidden. Of its
// pictures only the backgrounds are drawn, each under the goal's text (the current goal's and the
// incoming one's, which the pill shows while a goal comes in).
constexpr const char* kPillParts[] = {
    "enter_anim",          "old_goal_outro_anim", "old_background",   "previous_text",    "previous_text_locked",
    "progress_bar",        "old_lock",            "old_licence",      "old_tick_anim",    "old_skip_button",
    "old_skip_background", "old_skip_text",       "old_skip_cost",    "new_goal_intro_anim", "new_background",
    "new_text",            "new_text_locked",     "new_progress_bar", "new_lock",         "new_licence",
    "new_tick_anim",       "new_skip_button",     "new_skip_background", "new_skip_text", "new_skip_cost"};

// A progress bar's parts: it needs them all, or it stays hidden (their ids from 27800, 20 a bar).
constexpr const char* kBarParts[] = {
    "bar_move", "glow_move", "null_empty", "null_full", "bar_main_material_override", "bar_end_material_override",
    "bar_start_material_override", "glow_main_pulse_anim", "glow_end_pulse_anim", "glow_start_pulse_anim"};
constexpr uint32_t kBarPartsFirst = 27800;

using kt_menu_screens::endsWith;

// A pill part's control class, by its name.
std::string pillPartType(const std::string& part) {
  if (endsWith(part, "_anim")) return "CANB";
  if (endsWith(part, "progress_bar")) return "CSPB";
  if (endsWith(part, "_button")) return "CBTB";
  if (endsWith(part, "_text") || endsWith(part, "_locked") || endsWith(part, "_cost")) return "CSTB";
  return "CTBS";
}

// Every control of the screens: the table's, the race launcher's rows and the goal pills.
// Screen points on kova's window a tap can use: the launcher's value rows at 0.2, 0.32 ... 0.68
// down, their ends at 0.275 and 0.725 across; its "Race" row (0.5, 0.82).
std::vector<SettingsPicture> settingsPictures() {
  std::vector<SettingsPicture> all(std::begin(kSettingsPictures), std::end(kSettingsPictures));
  for (int32_t r = 0; r < 5; ++r) {
    const std::string row = "debug_row_" + std::to_string(r);
    const uint32_t id = kDebugFirst + 10 * uint32_t(r);
    const float y = 0.2f + 0.12f * float(r);
    // the list hit tests the row itself; the row and its ends show as pictures of their own
    all.push_back({"mp_debug", "CBDT", row, id, 0.5f, y, 0.5f, 0.08f, "clear", {}, r, true});
    all.push_back({"mp_debug", "CTBS", "button_title_hitbox", id + 1, 0, 0, 0, 0, nullptr, row});
    all.push_back({"mp_debug", "CTBS", "button_title_left_hitbox", id + 2, 0.2f, y, 0.08f, 0.08f, "clear", row, -1, true});
    all.push_back({"mp_debug", "CTBS", "button_title_right_hitbox", id + 3, 0.8f, y, 0.08f, 0.08f, "clear", row, -1, true});
    all.push_back({"mp_debug", "CTBS", row + "_picture", id + 6, 0.5f, y, 0.5f, 0.08f, "bar"});
    all.push_back({"mp_debug", "CTBS", row + "_ends", id + 7, 0.5f, y, 0.68f, 0.06f, "pause"});
    all.push_back({"mp_debug", "CSTB", "button_title", id + 4, 0, 0, 0, 0, nullptr, row});
    all.push_back({"mp_debug", "CSTB", "button_data", id + 5, 0, 0, 0, 0, nullptr, row});
  }
  // The lobby's four seats under its title: a seat's dark backing, the member's head over it (an
  // empty seat shows the backing alone) and the white glow behind the local player's seat.
  for (uint32_t i = 0; i < 4; ++i) {
    const std::string seat = "player" + std::to_string(i + 1) + "_info";
    const uint32_t id = kLobbyFirst + 10 + 4 * i;
    const float x = 0.2f + 0.2f * float(i), y = 0.2f;
    all.push_back({"mp_fe_lobby", "CLBP", seat, id, 0, 0, 0, 0, nullptr});
    all.push_back({"mp_fe_lobby", "CTBS", "icon_glow", id + 1, x, y, 0.16f, 0.15f, "white", seat});
    all.push_back({"mp_fe_lobby", "CTBS", "icon_background", id + 2, x, y, 0.14f, 0.12f, "bar", seat});
    all.push_back({"mp_fe_lobby", "CTBS", "icon", id + 3, x, y, 0.09f, 0.09f, "head", seat});
  }
  all.push_back({"mp_debug", "CBTB", "debug_row_5", kDebugFirst + 50, 0.5f, 0.82f, 0.3f, 0.08f, "clear", {}, 5, true});
  all.push_back({"mp_debug", "CTBS", "debug_row_5_picture", kDebugFirst + 51, 0.5f, 0.82f, 0.3f, 0.08f, "head"});
  for (uint32_t g = 0; g < 3; ++g) {
    const std::string pill = "goal_" + std::to_string(g);
    const uint32_t id = kGoalsFirst + 30 * g;
    all.push_back({"mp_my_goals", "CGLP", pill, id, 0, 0, 0, 0, nullptr});
    for (uint32_t k = 0; k < sizeof(kPillParts) / sizeof(kPillParts[0]); ++k) {
      const std::string part = kPillParts[k];
      const bool drawn = part == "old_background" || part == "new_background";
      const bool text = part == "previous_text" || part == "new_text";
      all.push_back({"mp_my_goals", pillPartType(part), part, id + 1 + k, 0.5f, 0.3f + 0.2f * float(g), drawn ? 0.6f : 0,
                     drawn ? 0.15f : 0, drawn ? "gauge" : nullptr, pill, -1, false, 0, text});
      if (pillPartType(part) != "CSPB") continue;
      // every pill has its bars by the same names: their parts name the bar by its id
      const uint32_t bar = kBarPartsFirst + 20 * (2 * g + (part == "progress_bar" ? 0 : 1));
      for (uint32_t b = 0; b < sizeof(kBarParts) / sizeof(kBarParts[0]); ++b) {
        const std::string barPart = kBarParts[b];
        const char* type = endsWith(barPart, "_anim") ? "CANB" : barPart.rfind("null_", 0) == 0 ? "CNDB" : "CTBS";
        all.push_back({"mp_my_goals", type, barPart, bar + b, 0, 0, 0, 0, nullptr, part, -1, false, id + 1 + k});
      }
    }
  }
  return all;
}

// The credits' window: the page measures its lines from the top marker's layout height, recycling
// a line once it is a line's height above half of it, and shows slots down to half the bottom
// marker's height; so the top marker stands at the canvas's origin (height 0), the bottom one 900
// canvas units below it, and the slots' group carries the window's top, 0.75 of the screen up.
constexpr float kCreditsBottom = -0.9f, kCreditsWindowTop = 0.75f;
// A line's text, in canvas units: its height, and how far below the slot's place it hangs.
constexpr float kCreditsTextHeight = 26.0f, kCreditsTextDrop = -4.0f;

uint32_t settingsControl(KtUIPackageWriter& w, const char (&type)[5], uint32_t id, const std::string& name, uint32_t element) {
  return w.node(type, id, {}, {{"controlId", w.u32(KtHash::djb2(name.c_str()))}, {"elementId", w.u32(element)}});
}

// A control with the controls it holds; its element is its picture's.
uint32_t settingsNode(KtUIPackageWriter& w, const std::vector<SettingsPicture>& all, const SettingsPicture& p) {
  std::vector<uint32_t> children;
  for (const SettingsPicture& c : all)
    if (c.page == p.page && c.parent == p.control && (c.parentNode == 0 || c.parentNode == p.id))
      children.push_back(settingsNode(w, all, c));
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(p.control.c_str()))}};
  if (p.colour != nullptr || p.text) extra.push_back({"elementId", w.u32(p.id)});
  if (p.button >= 0) extra.push_back({"buttonId", w.u32(uint32_t(p.button))});
  // a picture no page binds (an exit's look and icon) is an engine label node, which shows with its
  // screen: a game control stays hidden until its page shows it
  if (endsWith(p.control, "exit_picture") || endsWith(p.control, "exit_icon")) return w.node("UILB", p.id, {}, {{"elementId", w.u32(p.id)}});
  const char type[5] = {p.type[0], p.type[1], p.type[2], p.type[3], 0};
  return w.node(type, p.id, std::move(children), extra);
}

// The pages' labels: a label node of the page's screen (the localised text of its key) and the
// text it draws through, centred on screen point (x, y), warm white over the panels.
struct SettingsLabel {
  const char* page;
  const char* key;
  float x, y;
};
constexpr SettingsLabel kSettingsLabels[] = {{"mp_fe_my_stuff", "lng_fe_audio", 0.38f, 0.6f},
                                             {"mp_fe_my_stuff", "lng_fe_music", 0.62f, 0.6f},
                                             {"mp_credits", "lng_fe_credits", 0.5f, 0.13f},
                                             {"mp_fe_my_stuff", "lng_fe_settings", 0.5f, 0.2f}};
constexpr uint32_t kSettingsLabelFirst = 7050;
constexpr uint32_t kSettingsText = 0x0F52786Fu;
} // namespace

std::vector<uint32_t> settingsScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kMyStuffFirst + 90;
  const std::vector<SettingsPicture> all = settingsPictures();
  for (const std::string page : kSettingsPages) {
    std::vector<uint32_t> controls;
    for (const SettingsPicture& p : all)
      if (p.page == page && p.parent.empty()) controls.push_back(settingsNode(w, all, p));
    for (uint32_t i = 0; i < sizeof(kSettingsLabels) / sizeof(kSettingsLabels[0]); ++i)
      if (page == kSettingsLabels[i].page)
        controls.push_back(w.node("UILB", kSettingsLabelFirst + i, {},
                                  {{"stringId", w.text(kSettingsLabels[i].key)}, {"localiseString", w.w.boolean(true)},
                                   {"elementId", w.u32(kSettingsLabelFirst + i)}}));
    if (page == "mp_credits") {
      controls.push_back(settingsControl(w, "CNDB", kCreditsFirst + 3, "credits_text_top", kCreditsFirst + 3));
      controls.push_back(settingsControl(w, "CNDB", kCreditsFirst + 4, "credits_text_bottom", kCreditsFirst + 4));
      for (int i = 0; i < kCreditSlots; ++i)
        controls.push_back(settingsControl(w, "CSTM", kCreditsSlots + uint32_t(i), "credits_string[" + std::to_string(i) + "]",
                                           kCreditsSlots + uint32_t(i)));
    }
    screens.push_back(w.node("SNBS", screenId++, std::move(controls),
                             {{"priority", w.u32(30)},
                              {"scenename", w.text("frontend")},
                              {"pageId", w.u32(KtHash::djb2(page.c_str()))},
                              {"visible", w.w.boolean(false)}}));
  }
  return screens;
}

std::vector<uint32_t> settingsLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> pictures;
  for (const SettingsPicture& p : settingsPictures())
    // The race launcher's pictures stay out: with them the front end's panel holds more pictures
    // than the UI draws, and the main menu's backdrop is the one left undrawn.
    if (p.colour != nullptr && p.page != "mp_debug")
      pictures.push_back(ktUiPictureElement(w, std::string("settings_picture_") + std::to_string(p.id), p.id,
                                            (p.x - 0.5f) * kScreenWidth, (0.5f - p.y) * kScreenHeight,
                                            p.w * kScreenWidth, p.h * kScreenHeight, ktHudPictureModel(p.colour)));
  // the texts (the goal pills', the lobby's), over their pictures
  for (const SettingsPicture& p : settingsPictures()) {
    if (!p.text) continue;
    // a line's baseline a little below the pill's middle, so the line sits across it
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (p.x - 0.5f) * kScreenWidth, (0.48f - p.y) * kScreenHeight, 0, 1};
    pictures.push_back(w.element(kSettingsText, "settings_text_" + std::to_string(p.id), {{"eLayer.layer", "20"}}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")}, {"halign", w.text("centre")},
                                  {"debugText", w.text("")}, {"elementId", w.u32(p.id)}, {"boxWidth", w.f32(0.55f)}}));
  }
  for (uint32_t i = 0; i < sizeof(kSettingsLabels) / sizeof(kSettingsLabels[0]); ++i) {
    const SettingsLabel& l = kSettingsLabels[i];
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (l.x - 0.5f) * kScreenWidth, (0.5f - l.y) * kScreenHeight, 0, 1};
    pictures.push_back(w.element(kSettingsText, "settings_label_" + std::to_string(i), {{"eLayer.layer", "20"}}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")}, {"halign", w.text("centre")},
                                  {"debugText", w.text("")}, {"elementId", w.u32(kSettingsLabelFirst + i)},
                                  {"boxWidth", w.f32(0.3f)}}));
  }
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
  // Each slot is the text its control is given: the page moves it down the window (in canvas
  // units) and hands it its line, so the slot's element is the text itself, centred across the
  // screen, its glyphs sized in canvas units too.
  std::vector<uint32_t> slots;
  for (int i = 0; i < kCreditSlots; ++i) {
    const uint32_t id = kCreditsSlots + uint32_t(i);
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 500.0f * kScreenWidth, kCreditsTextDrop, 0, 1};
    slots.push_back(w.element(kSettingsText, "credits_slot_" + std::to_string(i), {{"eLayer.layer", "20"}}, {},
                              {{"transform", w.w.value("matrix4", at)}, {"style", w.text("credits")},
                               {"height", w.f32(kCreditsTextHeight)}, {"halign", w.text("centre")},
                               {"debugText", w.text("")}, {"elementId", w.u32(id)}, {"boxWidth", w.f32(900.0f)}}));
  }
  pictures.push_back(place("credits_canvas", 0, -0.5f * kScreenWidth, (kCreditsWindowTop - 0.5f) * kScreenHeight, 0.001f, slots));
  // as the front end's menu panel stands
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f * kScreenWidth, -0.5f * kScreenHeight, 0, 1};
  return {w.element(kSettingsGeneric, "settings_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "19"}}, pictures,
                    {{"transform", w.w.value("matrix4", centre)}})};
}

std::vector<uint32_t> settingsOverrides(KtUIPackageWriter& w) {
  const auto tint = [&w](const char* name, uint32_t r, uint32_t g, uint32_t b) {
    return w.w.dict({{"name", w.text(name)}, {"tintred", w.u32(r)}, {"tintgreen", w.u32(g)}, {"tintblue", w.u32(b)},
                     {"tintalpha", w.u32(255)}});
  };
  return {tint("Settings.Music", 40, 230, 60), tint("Settings.MusicOff", 230, 40, 40)};
}

// The race's HUD screens: the "main" stage and its scenes, "op_hud" and "op_hud_main" with
// the controls the HUD pages bind, their pictures and texts, and the picture assets.
#include "kt_ui_hud_screens.h"

#include "kt_model_builder.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_pages.h"
#include "kt_ui_screens_reels.h"
#include "support/kt_ui_package_writer.h"

#include "hud/osd_race_mode_children.h"

#include "base/text/kt_hash.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {
constexpr uint32_t kHudGeneric = 0x0F4F70A5u;
constexpr uint32_t kHudText = 0x0F52786Fu;
// The ids the bundle manifest gives the picture assets; one material, mesh group and model per
// colour, in the order of kHudColours.
constexpr uint64_t kPictureType = 0x4B5600, kPictureTexture = 0x4B5601, kPictureVertices = 0x4B5602,
                   kPictureIndices = 0x4B5603, kPictureMaterials = 0x4B5610, kPictureGroups = 0x4B5620,
                   kPictureModels = 0x4B5630;

// Opaque colours none of the race's own materials is near, so a frame's HUD pixels can be told
// apart; "clear" gives a touch area its box without drawing anything.
enum HudColour : uint32_t {
  kPanelColour, kBarColour, kIconColour, kAmberColour, kGaugeColour, kPauseColour, kClearColour, kWhiteColour,
  kDotColour, kHeadColour, kHudColourCount
};
struct HudColourEntry {
  const char* name;
  float rgba[4];
};
constexpr HudColourEntry kHudColours[kHudColourCount] = {
    {"panel", {0.85f, 0.1f, 0.75f, 1}}, {"bar", {0.55f, 0.25f, 1, 1}},   {"icon", {0, 0.78f, 0.67f, 1}},
    {"amber", {0.8f, 0.5f, 0.1f, 1}},     {"gauge", {0.24f, 0.63f, 1, 1}}, {"pause", {1, 0.24f, 0.47f, 1}},
    {"clear", {1, 1, 1, 0}},            {"white", {1, 1, 1, 1}},         {"dot", {1, 0.92f, 0.2f, 1}},
    {"head", {0.2f, 0.9f, 0.3f, 1}}};

bool hudSave(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_package_pack: cannot write %s\n", path.c_str());
  return false;
}

bool hudSaveAsset(const std::string& path, const std::vector<uint8_t>& data, const std::vector<uint8_t>& blob) {
  return hudSave(path + ".dat", data) && hudSave(path + ".info", blob);
}

// A colour's material, its mesh group (the square of the material) and its model (the group).
bool pictureAssets(const std::string& dir) {
  const KtVertexBufferSource vertices = ktUiPictureVertices();
  const KtIndexBufferSource indices = ktUiPictureIndices();
  const KtTextureSource white = ktUiPictureWhite();
  bool ok = hudSaveAsset(dir + "/picture_type", ktUiPictureType().bytes(), KtMaterialTypeSource::blob()) &&
            hudSaveAsset(dir + "/picture_texture", white.data, white.blob()) &&
            hudSaveAsset(dir + "/picture_vertices", vertices.data, vertices.blob()) &&
            hudSaveAsset(dir + "/picture_indices", indices.data, indices.blob());
  for (uint32_t c = 0; ok && c < kHudColourCount; ++c)
    ok = ktWritePictureColour(dir, kHudColours[c].name, kHudColours[c].rgba, kPictureMaterials + c, kPictureGroups + c);
  return ok;
}

// Node ids of the screens and element ids of the layout: a HUD control's node and its element
// share the number (nodes from 500, elements from 600).
enum HudId : uint32_t {
  kPosition = 20, kPositionNumber, kLap, kLapNumber, kProgress, kPowerup, kPowerupIcon, kStars, kStarsText,
  kFuel, kHealth, kBoost, kBoostButton, kPause, kPauseBase, kPauseHitbox, kProgressStart, kProgressEnd,
  // the progress bar's eight racer markers, each followed by its dot, arrow and head
  kProgressMarker1, kProgressMarkerLast = kProgressMarker1 + 4 * 8 - 1,
  // the perk control and its eight markers over the karts, each followed by its ring and icon
  // (past the panels' backings, 700 on)
  kPerk = 1000, kPerkMarker1, kPerkMarkerLast = kPerkMarker1 + 3 * 8 - 1,
  kMessage, kMessageAnim, kMessageText, kJoystick, kJoystickBase, kJoystickStick, kPowerupText
};
constexpr HudId markerPart(uint32_t marker, uint32_t part) { return HudId(kProgressMarker1 + 4 * marker + part); }

constexpr HudId perkPart(uint32_t marker, uint32_t part) { return HudId(kPerkMarker1 + 3 * marker + part); }
constexpr uint32_t node(HudId id) { return 500 + id; }
constexpr uint32_t element(HudId id) { return 600 + id; }

// The points modes' panels, numbered apart from the controls above: node id n, element id n +
// 1000. "race_modes" and its 31 parts in their binding order; "live_position", its three places
// and its eight rows, each followed by its six parts.
constexpr uint32_t kRaceModesNode = 5000, kLiveNode = 5040, kLiveRowNode = 5050;
constexpr uint32_t kRaceModeParts = kOsdRaceModeChildCount, kLivePlaces = 3, kLiveRows = 8, kLiveRowParts = 6;
constexpr uint32_t pointsElement(uint32_t node) { return node + 1000; }
constexpr uint32_t liveRowNode(uint32_t row, uint32_t part) { return kLiveRowNode + 7 * row + part; }
constexpr const char* kLivePlaceNames[kLivePlaces] = {"pos00", "pos01", "pos_offscreen"};
constexpr const char* kLiveRowPartNames[kLiveRowParts] = {"pill", "driver", "text_pos", "text_score", "score_increase_anim",
                                                          "score_increase"};
// What a race-mode part draws: a picture (its colour, size and place), a text, or nothing (the
// parts that only play an animation, which the sample has no clips for). Both clocks stand at
// the top, the gates' left of its chain's five pips (where the progress bar is in other modes),
// the elimination's between the position panel and the progress bar; the trigger's gate, arrow,
// points and stars below the pips. Pictures over a base take the layer above it.
struct RaceModePart {
  const char* colour;  // null: no picture (a text when it has a place)
  float x, y, width, height;
  bool over;
};
constexpr RaceModePart kRaceModeDrawn[kRaceModeParts] = {
    {"lamp", -0.17f, 0.40f, 0.06f, 0.075f, false}, {nullptr, 0, 0, 0, 0, false},
    {"bulb", -0.17f, 0.40f, 0.045f, 0.055f, true}, {"gauge", -0.17f, 0.40f, 0.045f, 0.055f, true},
    {"dot", -0.17f, 0.40f, 0.045f, 0.055f, true},  {"white", -0.17f, 0.40f, 0.045f, 0.055f, true},
    {"lamp", -0.37f, 0.36f, 0.06f, 0.075f, false}, {nullptr, 0, 0, 0, 0, false},
    {"bulb", -0.37f, 0.36f, 0.045f, 0.055f, true}, {"gauge", -0.37f, 0.36f, 0.045f, 0.055f, true},
    {"dot", -0.37f, 0.36f, 0.045f, 0.055f, true},  {"white", -0.37f, 0.36f, 0.045f, 0.055f, true},
    {"lamp", -0.1f, 0.40f, 0.04f, 0.05f, false},   {"lamp", -0.05f, 0.40f, 0.04f, 0.05f, false},
    {"lamp", 0.0f, 0.40f, 0.04f, 0.05f, false},    {"lamp", 0.05f, 0.40f, 0.04f, 0.05f, false},
    {"lamp", 0.1f, 0.40f, 0.04f, 0.05f, false},    {"white", -0.1f, 0.40f, 0.028f, 0.035f, true},
    {"white", -0.05f, 0.40f, 0.028f, 0.035f, true}, {"white", 0.0f, 0.40f, 0.028f, 0.035f, true},
    {"white", 0.05f, 0.40f, 0.028f, 0.035f, true}, {"white", 0.1f, 0.40f, 0.028f, 0.035f, true},
    {nullptr, 0, 0, 0, 0, false},                  {"white", -0.06f, 0.32f, 0.04f, 0.05f, false},
    {nullptr, 0, 0, 0, 0, false},                  {"arrow", -0.02f, 0.32f, 0.025f, 0.03f, false},
    {nullptr, 0, 0, 0, 0, false},                  {nullptr, 0.01f, 0.305f, 0, 0, false},
    {"star", -0.1f, 0.33f, 0.03f, 0.035f, true},   {"star", -0.06f, 0.365f, 0.03f, 0.035f, true},
    {"star", -0.02f, 0.35f, 0.03f, 0.035f, true}};
// The standings' places from the screen's centre: the leader's row top right (where the lap
// panel is in other modes), the viewed racer's under it, and the place rows leave for, off the
// right edge.
// the standings rows' place and points, smaller than the grid's lines so they fit the pill
constexpr float kRowTextHeight = 0.032f;
constexpr float kLivePlaceAt[kLivePlaces][2] = {{0.42f, 0.37f}, {0.42f, 0.30f}, {0.75f, 0.30f}};


class HudLayout {
public:
  KtUIPackageWriter w;

  // A picture of the colour, width x height package units, centred (x, y) from its parent.
  uint32_t picture(const char* name, uint32_t elementId, float x, float y, float width, float height, HudColour colour) {
    return ktUiPictureElement(w, name, elementId, x, y, width, height, kPictureModels + colour);
  }
  // A control's group at (x, y): its backing picture (its element id + 100, no node of its own)
  // under a text its string control writes.
  // With an icon (a drawn shape's name), the icon stands left of the text, on the layer above.
  uint32_t panel(const char* name, uint32_t elementId, float x, float y, float width, float height, HudColour colour,
                 uint32_t textId, const char* icon = nullptr) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    const std::string backing = std::string(name) + "_backing", line = std::string(name) + "_text";
    std::vector<uint32_t> parts = {picture(backing.c_str(), elementId + 100, 0, 0, width, height, colour),
                                   text(line.c_str(), textId, -0.04f, -0.015f)};
    // no node binds it (its id past the backings'): it shows and hides with its panel
    if (icon != nullptr) parts.push_back(modelPicture(std::string(name) + "_icon", elementId + 200, -0.065f, 0, 0.04f, 0.03f, icon, true));
    return w.element(kHudGeneric, name, {}, std::move(parts), {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}});
  }
  // An element that only marks a place (x, y) from its parent, and holds its children there.
  uint32_t place(const char* name, uint32_t elementId, float x, float y, std::vector<uint32_t> children = {}) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    return w.element(kHudGeneric, name, {}, std::move(children),
                     {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}});
  }
  // The progress bar (width across, centred at (x, y)) with its two ends and eight markers, each
  // at the start until its control places it: an AI racer's dot, a player's arrow and head.
  uint32_t progressBar(float x, float y, float width) {
    std::vector<uint32_t> parts = {
        picture("progress_bar_backing", element(kProgress) + 100, 0, 0, width, 0.02f, kBarColour),
        place("progress_start", element(kProgressStart), -width / 2, 0),
        place("progress_end", element(kProgressEnd), width / 2, 0)};
    for (uint32_t m = 0; m < 8; ++m) {
      const std::string name = "progress_marker" + std::to_string(m + 1);
      parts.push_back(place(name.c_str(), element(markerPart(m, 0)), -width / 2, 0,
                            {picture((name + "_dot").c_str(), element(markerPart(m, 1)), 0, -0.03f, 0.02f, 0.025f, kDotColour),
                             picture((name + "_arrow").c_str(), element(markerPart(m, 2)), 0, -0.03f, 0.015f, 0.015f, kWhiteColour),
                             picture((name + "_head").c_str(), element(markerPart(m, 3)), 0, -0.055f, 0.035f, 0.04f, kHeadColour)}));
    }
    return place("progress_bar", element(kProgress), x, y, std::move(parts));
  }
  // The perk markers, each a ring with the effect's icon on it; their control places them over
  // the karts, so they start at the screen's centre.
  uint32_t perkMarkers() {
    std::vector<uint32_t> markers;
    for (uint32_t m = 0; m < 8; ++m) {
      const std::string name = "perk_effect_0" + std::to_string(m + 1);
      markers.push_back(place(name.c_str(), element(perkPart(m, 0)), 0, 0,
                              {picture((name + "_anim").c_str(), element(perkPart(m, 1)), 0, 0, 0.06f, 0.045f, kBarColour),
                               picture((name + "_icon").c_str(), element(perkPart(m, 2)), 0, 0, 0.03f, 0.0225f, kPanelColour)}));
    }
    // flat: their control's placement repeats the marker's scale as a depth, which a package
    // unit deep would push back out of the flat pass's place
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1};
    return w.element(kHudGeneric, "perk", {}, std::move(markers),
                     {{"transform", w.w.value("matrix4", flat)}, {"elementId", w.u32(element(kPerk))}});
  }
  // The message banner across the top, under the progress bar: its backing plays the
  // appearing and leaving, its text the message.
  uint32_t message(float x, float y) {
    return place("message", element(kMessage), x, y,
                 {picture("message_anim", element(kMessageAnim), 0, 0, 0.36f, 0.06f, kAmberColour),
                  text("message_text", element(kMessageText), -0.16f, -0.015f)});
  }
  // The analogue stick: its base and knob, placed by their control where the touch input holds them.
  uint32_t joystick() {
    return place("joystick", element(kJoystick), 0, 0,
                 {modelPicture("joystick_base", element(kJoystickBase), 0, 0, 0.12f, 0.09f, "hud_stick", false),
                  modelPicture("joystick_stick", element(kJoystickStick), 0, 0, 0.05f, 0.0375f, "hud_knob", true)});
  }
  // A picture of any of the sample UI's colours or drawn shapes, on the layer above the panel's
  // when over.
  uint32_t modelPicture(const std::string& name, uint32_t elementId, float x, float y, float width, float height,
                        const char* colour, bool over) {
    uint64_t model = ktShapePictureModel(colour);
    if (model == 0) model = ktPagePictureModel(colour);
    if (model == 0) model = ktHudPictureModel(colour);
    KtUIPackageWriter::Params params;
    if (over) params.push_back({"eLayer.layer", "20"});
    return ktUiPictureElement(w, name, elementId, x, y, width, height, model, params);
  }
  // "race_modes": its parts laid out from the screen's centre.
  uint32_t raceModes() {
    std::vector<uint32_t> parts;
    for (uint32_t i = 0; i < kRaceModeParts; ++i) {
      const RaceModePart& part = kRaceModeDrawn[i];
      const uint32_t id = pointsElement(kRaceModesNode + 1 + i);
      if (part.colour != nullptr)
        parts.push_back(modelPicture(kOsdRaceModeChildNames[i], id, part.x, part.y, part.width, part.height, part.colour, part.over));
      else if (part.x != 0.0f)
        parts.push_back(text(kOsdRaceModeChildNames[i], id, part.x, part.y));
    }
    return place("race_modes", pointsElement(kRaceModesNode), 0, 0, std::move(parts));
  }
  // "live_position" with its places and its rows, which their control moves to the places: a row
  // is a pill in the position panel's colour with the driver's head, the place and the points,
  // and the change of the points left of it (the leader's row, a fifth larger, clears the
  // progress bar's end).
  uint32_t livePosition() {
    std::vector<uint32_t> parts;
    for (uint32_t i = 0; i < kLivePlaces; ++i)
      parts.push_back(place(kLivePlaceNames[i], pointsElement(kLiveNode + 1 + i), kLivePlaceAt[i][0], kLivePlaceAt[i][1]));
    for (uint32_t r = 0; r < kLiveRows; ++r) {
      const std::string row = "driver0" + std::to_string(r);
      const auto id = [r](uint32_t part) { return pointsElement(liveRowNode(r, part)); };
      parts.push_back(place(row.c_str(), id(0), 0, 0,
                            {modelPicture(row + "_pill", id(1), 0, 0, 0.21f, 0.055f, "panel", false),
                             modelPicture(row + "_driver", id(2), -0.075f, 0, 0.03f, 0.04f, "head", true),
                             text((row + "_pos").c_str(), id(3), -0.052f, -0.012f, kRowTextHeight, 0.04f),
                             // a score and its target ("100/100") kept inside the pill's right end
                             text((row + "_score").c_str(), id(4), -0.01f, -0.012f, kRowTextHeight, 0.105f),
                             text((row + "_increase").c_str(), id(6), -0.15f, -0.015f)}));
    }
    return place("live_position", pointsElement(kLiveNode), 0, 0, std::move(parts));
  }
  // A line of text in the grid's style, its origin (x, y) from its parent; its control writes it.
  // With a box (a width above 0), the line is drawn at that height and squeezed into the box when
  // it is wider.
  uint32_t text(const char* name, uint32_t elementId, float x, float y, float height = 0.0f, float box = 0.0f) {
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid")},
                                                   {"debugText", w.text("")}, {"elementId", w.u32(elementId)}};
    if (box > 0.0f) {
      extra.push_back({"height", w.f32(height)});
      extra.push_back({"boxWidth", w.f32(box)});
      extra.push_back({"wrapping", w.text("clampwidth")});
    }
    // its own layer: drawn over the backing beside it
    return w.element(kHudText, name, {{"eLayer.layer", "20"}}, {}, std::move(extra));
  }
};

// The HUD in package units from the screen's centre: the panel moves the package's origin (the
// canvas's (640, 360)) there as the front end's title does, 0.576 across and 0.432 down. On
// kova's 4:3 window a unit is about 667 pixels across and 889 down; nothing comes within 64 pixels
// of the sides, where the frame tests measure the radial blur. Position top left, lap top
// right with the pause button below it, the progress bar along the top, stars, fuel and health
// bottom left, power-up and boost bottom right.
std::vector<uint8_t> hudLayout() {
  HudLayout l;
  const std::vector<uint32_t> controls = {
      l.panel("pos_indicator", element(kPosition), -0.54f, 0.36f, 0.2f, 0.09f, kPanelColour, element(kPositionNumber)),
      l.panel("lap_indicator", element(kLap), 0.54f, 0.36f, 0.2f, 0.09f, kPanelColour, element(kLapNumber)),
      l.progressBar(0.0f, 0.4f, 0.6f),
      // a triple's count over the icon's right side
      l.w.element(kHudGeneric, "powerup", {},
                  {l.modelPicture("powerup_icon", element(kPowerupIcon), 0.6f, -0.32f, 0.12f, 0.09f, "hud_powerup", false),
                   l.text("powerup_text", element(kPowerupText), 0.62f, -0.335f)},
                  {{"elementId", l.w.u32(element(kPowerup))}}),
      l.panel("star_count", element(kStars), -0.54f, -0.38f, 0.18f, 0.06f, kAmberColour, element(kStarsText), "hud_star"),
      l.picture("fuel", element(kFuel), -0.32f, -0.38f, 0.16f, 0.03f, kGaugeColour),
      l.picture("health_bar", element(kHealth), -0.32f, -0.34f, 0.16f, 0.03f, kIconColour),
      l.w.element(kHudGeneric, "boost", {},
                  {l.modelPicture("boost_button", element(kBoostButton), 0.4f, -0.34f, 0.1f, 0.075f, "hud_boost", false)},
                  {{"elementId", l.w.u32(element(kBoost))}}),
      l.w.element(kHudGeneric, "pause_button", {},
                  {l.modelPicture("pause_base", element(kPauseBase), 0.6f, 0.26f, 0.07f, 0.0525f, "hud_pause", false),
                   // the touch area over the button, a little larger than it
                   l.picture("pause_hitbox", element(kPauseHitbox), 0.6f, 0.26f, 0.09f, 0.07f,
                             kClearColour)},
                  {{"elementId", l.w.u32(element(kPause))}}),
      l.perkMarkers(),
      l.message(0.0f, 0.26f),
      l.joystick(),
      l.raceModes(),
      l.livePosition(),
  };
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  const uint32_t panel = l.w.element(kHudGeneric, "hud_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "19"}}, controls,
                                     {{"transform", l.w.w.value("matrix4", centre)}, {"elementId", l.w.u32(599)}});
  // The places controls move their elements to: each control fills in its own matrix as it draws.
  std::vector<uint32_t> overrides;
  for (const char* name : {"ProgressBar.Position", "PerkEffect.Position", "Joystick.Position", "LivePosition.Position"})
    overrides.push_back(l.w.w.dict({{"name", l.w.text(name)}}));
  // the power-up button's icon: the held kind's picture over the button's own
  for (uint32_t i = 0; i < ktPowerupIconCount(); ++i) {
    const std::string name = std::string("PowerUpIcons.") + ktPowerupIconName(i);
    overrides.push_back(l.w.w.dict({{"name", l.w.text(name.c_str())}, {"textureGuid", l.w.u64(ktPowerupIconTexture(i))}}));
  }
  return l.w.finish(l.w.elementPackage(kHudGeneric, {panel, reelsLayout(l.w, kPictureModels), startLightsLayout(l.w)}, overrides));
}

// A node of the points panels, drawn by its element or (not drawn) only holding what its control
// sets.
uint32_t pointsNode(KtUIPackageWriter& w, const char (&type)[5], uint32_t node, const char* name, bool drawn,
                    std::vector<uint32_t> children = {}) {
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
  if (drawn) extra.push_back({"elementId", w.u32(pointsElement(node))});
  return w.node(type, node, std::move(children), std::move(extra));
}

// "race_modes": a part with a picture or a text is drawn; the rest only hold their frames.
uint32_t raceModesControl(KtUIPackageWriter& w) {
  std::vector<uint32_t> parts;
  for (uint32_t i = 0; i < kRaceModeParts; ++i) {
    const RaceModePart& part = kRaceModeDrawn[i];
    const bool drawn = part.colour != nullptr || part.x != 0.0f;
    parts.push_back(pointsNode(w, drawn && part.colour == nullptr ? "CSTB" : drawn && !part.over ? "CTBS" : "CANB",
                               kRaceModesNode + 1 + i, kOsdRaceModeChildNames[i], drawn));
  }
  return pointsNode(w, "ORMC", kRaceModesNode, "race_modes", true, std::move(parts));
}

// "live_position": its three places, then the eight rows with their parts.
uint32_t livePositionControl(KtUIPackageWriter& w) {
  static constexpr char kTypes[kLiveRowParts][5] = {"CANB", "CTXB", "CSTB", "CSTB", "CANB", "CSTB"};
  std::vector<uint32_t> parts;
  for (uint32_t i = 0; i < kLivePlaces; ++i) parts.push_back(pointsNode(w, "CNDB", kLiveNode + 1 + i, kLivePlaceNames[i], true));
  for (uint32_t r = 0; r < kLiveRows; ++r) {
    std::vector<uint32_t> rowParts;
    for (uint32_t p = 0; p < kLiveRowParts; ++p)
      rowParts.push_back(pointsNode(w, kTypes[p], liveRowNode(r, p + 1), kLiveRowPartNames[p], p != 4));
    parts.push_back(pointsNode(w, "OLPN", liveRowNode(r, 0), ("driver0" + std::to_string(r)).c_str(), true, std::move(rowParts)));
  }
  return pointsNode(w, "OLPC", kLiveNode, "live_position", true, std::move(parts));
}

std::vector<uint8_t> hudScreens() {
  KtUIPackageWriter w;
  const auto control = [&w](const char (&type)[5], HudId id, const char* name, std::vector<uint32_t> children = {}) {
    return w.node(type, node(id), std::move(children),
                  {{"controlId", w.u32(KtHash::djb2(name))}, {"elementId", w.u32(element(id))}});
  };
  // The bar's ends and its markers (their dot, arrow and head) under the progress bar's control.
  const auto progressParts = [&control]() {
    std::vector<uint32_t> parts = {control("CNDB", kProgressStart, "start"), control("CNDB", kProgressEnd, "end")};
    for (uint32_t m = 0; m < 8; ++m) {
      const std::string name = "marker" + std::to_string(m + 1);
      parts.push_back(control("OPBN", markerPart(m, 0), name.c_str(),
                              {control("CMTB", markerPart(m, 1), "dot"), control("CMTB", markerPart(m, 2), "arrow"),
                               control("CTXB", markerPart(m, 3), "head")}));
    }
    return parts;
  };
  // The perk markers, each with its ring ("anim") and icon.
  const auto perkParts = [&control]() {
    std::vector<uint32_t> markers;
    for (uint32_t m = 0; m < 8; ++m) {
      const std::string name = "perk_effect_0" + std::to_string(m + 1);
      markers.push_back(control("OPKN", perkPart(m, 0), name.c_str(),
                                {control("CMTB", perkPart(m, 1), "anim"), control("CTXB", perkPart(m, 2), "icon")}));
    }
    return markers;
  };
  // Hidden until their pages show them: the layout draws whatever is shown, in a scene or not.
  const uint32_t hud = w.node(
      "SNBS", 510,
      {control("OPIC", kPosition, "pos_indicator", {control("CSTB", kPositionNumber, "number")}),
       control("OLIC", kLap, "lap_indicator", {control("CSTB", kLapNumber, "lap_number")}),
       control("OPBC", kProgress, "progress_bar", progressParts()),
       control("OPUC", kPowerup, "powerup", {control("CTXB", kPowerupIcon, "icon"), control("CSTB", kPowerupText, "text")}),
       control("OSCC", kStars, "star_count", {control("CSTB", kStarsText, "text")}),
       control("OFUC", kFuel, "fuel"),
       control("OHBC", kHealth, "health_bar"),
       control("OBOC", kBoost, "boost", {control("CTBS", kBoostButton, "button")}),
       control("OPSC", kPause, "pause_button",
               {control("CTBS", kPauseBase, "base"), control("CTBS", kPauseHitbox, "hitbox")}),
       raceIntroControl(w),
       control("OPKC", kPerk, "perk", perkParts()),
       control("OMSC", kMessage, "message", {control("CMTB", kMessageAnim, "anim"), control("CSTB", kMessageText, "text")}),
       control("OJSC", kJoystick, "joystick",
               {control("CMTB", kJoystickStick, "stick"), control("CMTB", kJoystickBase, "base")}),
       raceModesControl(w), livePositionControl(w)},
      {{"priority", w.u32(50)}, {"scenename", w.text("hud")}, {"pageId", w.u32(KtHash::djb2("op_hud"))},
       {"pageInstanceId", w.u32(0)}, {"visible", w.w.boolean(false)}});
  const uint32_t hudMain = w.node("SNBS", 511, {startLightsControl(w)},
                                  {{"priority", w.u32(40)}, {"scenename", w.text("main")},
                                   {"pageId", w.u32(KtHash::djb2("op_hud_main"))}, {"visible", w.w.boolean(false)}});
  // The game's stage and its two scenes: "main" takes the menu pages' and overlays' screens,
  // "hud" (instance 0) the HUD's.
  const uint32_t mainScene = w.node("SCBS", 502, {}, {{"sceneId", w.u32(KtHash::djb2("main"))}});
  const uint32_t hudScene = w.node("SCBS", 503, {}, {{"sceneId", w.u32(KtHash::djb2("hud"))}, {"sceneInstanceId", w.u32(0)}});
  const uint32_t stage = w.node("STBS", 501, {mainScene, hudScene}, {{"stageId", w.u32(KtHash::djb2("main"))}});
  return w.finish(w.screenPackage("main", {hud, hudMain, reelsScreen(w)}, {stage}));
}
} // namespace

bool ktWritePictureColour(const std::string& dir, const char* name, const float (&rgba)[4], uint64_t material, uint64_t group,
                          uint64_t texture) {
  const std::string at = dir + "/picture_" + name;
  KtModelSource model;
  model.nodes = {{"picture"}};
  model.distances = {100000.0f};
  model.grid = {group};
  return hudSaveAsset(at + "_material", ktUiPictureMaterial(kPictureType, texture != 0 ? texture : kPictureTexture, rgba).bytes(), KtMaterialSource::blob()) &&
         hudSaveAsset(at + "_meshes", ktUiPictureGroup(material, kPictureVertices, kPictureIndices).bytes(), KtMeshGroupSource::blob()) &&
         hudSaveAsset(at + "_model", model.bytes(), KtModelSource::blob());
}

uint64_t ktHudPictureModel(const char* colour) {
  for (uint32_t c = 0; c < kHudColourCount; ++c)
    if (std::string(colour) == kHudColours[c].name) return kPictureModels + c;
  return 0;
}


bool ktWriteHudScreens(const std::string& dir) {
  return pictureAssets(dir) && hudSave(dir + "/hud_screens.pkg", hudScreens()) && hudSave(dir + "/hud_layout.pkg", hudLayout());
}

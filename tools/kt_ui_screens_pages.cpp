// The sample screens of the boot, loading and pause pages and of the HUD's start lights and intro.
#include "kt_ui_screens_pages.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_backdrop.h"

#include "base/text/kt_hash.h"

#include <filesystem>
#include <string>

namespace {
constexpr uint32_t kPagesGeneric = 0x0F4F70A5u;
constexpr uint32_t kPagesText = 0x0F52786Fu;
// The ids the bundle manifest gives these colours' materials, mesh groups and models.
constexpr uint64_t kPageMaterials = 0x4B5740, kPageGroups = 0x4B5750, kPageModels = 0x4B5760;

struct PageColour {
  const char* name;
  float rgba[4];
};
// Opaque colours apart from the HUD's and the race's, so frames tell the pages apart.
constexpr PageColour kPageColours[] = {{"lamp", {0.18f, 0.18f, 0.22f, 1}}, {"bulb", {1, 0.12f, 0.12f, 1}},
                                       {"logo", {0.95f, 0.55f, 0.75f, 1}}, {"sky", {0.45f, 0.75f, 0.95f, 1}},
                                       {"balloon", {0.55f, 0.9f, 0.1f, 1}}, {"crowd", {0.5f, 0.35f, 0.2f, 1}},
                                       {"grey", {0.85f, 0.85f, 0.85f, 1}}, {"tile", {0, 0.45f, 0.4f, 1}}};

// The tutorial and loading hints' pictures, each its own colour (0xRRGGBB) so a frame tells
// which one a page draws: controls.tga navy, boost.tga deep purple.
struct TutorialPicture {
  const char* name;
  uint32_t rgb;
};
constexpr TutorialPicture kTutorialPictures[] = {
    {"shortcuts", 0x006060},        {"purchase_gates", 0x606000},   {"controls", 0x2040A0},
    {"boost", 0x600080},            {"screen_sessions", 0xA02040},  {"perks", 0x40A020},
    {"multiplayer", 0x008040},      {"screen_stars", 0x808080},     {"screen_daily_challenge", 0xC8C8FF},
    {"pits", 0x402000},             {"gates_mode", 0x002040},       {"elimination_mode", 0xC00040},
    {"refuel_mode", 0x004000},      {"poleposition_mode", 0x400000}, {"driveroutfit", 0xA060C8},
    {"tutorialfinish", 0xC8A060},   {"first_event", 0x60C8A0}};

uint64_t model(const char* colour) {
  const uint64_t shape = ktShapePictureModel(colour);
  if (shape != 0) return shape;
  const uint64_t own = ktPagePictureModel(colour);
  return own != 0 ? own : ktHudPictureModel(colour);
}

// Node ids from 2000; element ids from 2500 (the control's node id + 500).
enum PageId : uint32_t {
  kBootLogoA = 2000, kBootLogoAAnim, kBootLogoB, kBootLogoBAnim, kBootLegalAnim, kBootLegal, kBootSpinner,
  kLoadingScreen = 2010, kLoadingBackground, kLoadingTutorialContainer, kLoadingTutorialText, kLoadingLogoAnim,
  kLoadingLogo, kLoadingBarGeom, kLoadingBar, kLoadingAnim, kLoadingText, kLoadingSpinner, kHintRoot, kHintBackground,
  kHintPanel, kHintBackgroundShort, kHintPanelShort, kHintImage, kHintTitle, kHintBody,
  kPauseScreen = 2030, kPauseContainer, kPauseTitle, kPauseResume, kPauseResumePicture, kPauseResumeHit, kPauseResumeText,
  kPauseQuit, kPauseQuitPicture, kPauseQuitHit,
  kLights = 2040,  // then per light: the light, its lamp, its bulb and its animation
  kIntro = 2070, kIntroGo, kIntroGoAnim,
  kPauseQuitText  // the pause page's quit label (its other parts sit before the lights)
};
constexpr uint32_t elementOf(uint32_t node) { return node + 500; }
constexpr uint32_t lightNode(uint32_t light, uint32_t part) { return kLights + 1 + 4 * light + part; }

uint32_t pageControl(KtUIPackageWriter& w, const char (&type)[5], uint32_t id, const char* name, bool drawn,
                     std::vector<uint32_t> children = {}) {
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
  if (drawn) extra.push_back({"elementId", w.u32(elementOf(id))});
  return w.node(type, id, std::move(children), extra);
}

// A button of a page's list: its row is its button id; its group holds the clear picture it is
// touched through and the picture that draws it, and the label the button writes its text on.
uint32_t listButton(KtUIPackageWriter& w, uint32_t id, const char* name, uint32_t row, uint32_t label) {
  return w.node("CBTO", id, {pageControl(w, "CSTB", label, "button_text", true)},
                {{"controlId", w.u32(KtHash::djb2(name))}, {"elementId", w.u32(elementOf(id))}, {"buttonId", w.u32(row)}});
}

uint32_t pageScreen(KtUIPackageWriter& w, uint32_t id, const char* page, std::vector<uint32_t> controls) {
  // hidden until the page shows its screen
  return w.node("SNBS", id, std::move(controls),
                {{"priority", w.u32(20)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2(page))},
                 {"visible", w.w.boolean(false)}});
}

uint32_t picture(KtUIPackageWriter& w, uint32_t node, float x, float y, float width, float height, const char* colour,
                 const char* layer = "") {
  KtUIPackageWriter::Params params;
  if (layer[0] != 0) params.push_back({"eLayer.layer", layer});
  return ktUiPictureElement(w, "picture_" + std::to_string(node), elementOf(node), x, y, width, height, model(colour), params);
}

// A publisher's logo: its flat picture with the publisher's name on it. The name is the
// picture's child, so it shows and fades with it; its transform undoes the picture's size, so the
// text keeps its proportions. A name, not a language text.
uint32_t namedLogo(KtUIPackageWriter& w, uint32_t node, float x, float y, float width, float height, const char* colour,
                   const char* name, const char* layer = "") {
  // centring moves the line half its box left in the picture's scaled units: start it the
  // difference to the right, so the line stands centred on the picture
  const float box = width - 0.02f, shift = box * 0.5f * (1 - 1 / width);
  const float at[16] = {1 / width, 0, 0, 0, 0, 1 / height, 0, 0, 0, 0, 1, 0, shift, -0.018f / height, 0, 1};
  const uint32_t line = w.element(kPagesText, "logo_name_" + std::to_string(node), {{"alwaysActive", "true"}, {"eLayer.layer", "44"}}, {},
                                  {{"transform", w.w.value("matrix4", at)}, {"style", w.text("page_title")},
                                   {"debugText", w.text(name)}, {"boxWidth", w.f32(box)}, {"wrapping", w.text("clampwidth")}});
  KtUIPackageWriter::Params params;
  if (layer[0] != 0) params.push_back({"eLayer.layer", layer});
  return ktUiPictureElement(w, "picture_" + std::to_string(node), elementOf(node), x, y, width, height, model(colour), params, {line});
}

uint32_t textLine(KtUIPackageWriter& w, uint32_t node, float x, float y, const char* style) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  return w.element(kPagesText, "text_" + std::to_string(node), {{"eLayer.layer", "44"}}, {},
                   {{"transform", w.w.value("matrix4", at)}, {"style", w.text(style)}, {"debugText", w.text("")},
                    {"elementId", w.u32(elementOf(node))}});
}

// A list button's label, centred on its picture (its foot a little under the middle).
uint32_t buttonLabel(KtUIPackageWriter& w, uint32_t node) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.015f, 0, 1};
  return w.element(kPagesText, "label_" + std::to_string(node), {{"eLayer.layer", "44"}}, {},
                   {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"debugText", w.text("")},
                    {"elementId", w.u32(elementOf(node))}, {"boxWidth", w.f32(0.28f)}, {"wrapping", w.text("clampwidth")}});
}

uint32_t group(KtUIPackageWriter& w, uint32_t node, float x, float y, std::vector<uint32_t> children) {
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  return w.element(kPagesGeneric, "group_" + std::to_string(node), {}, std::move(children),
                   {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementOf(node))}});
}

// A 2D panel whose origin is the screen's centre (as the HUD's is), y up.
uint32_t centredPanel(KtUIPackageWriter& w, const char* name, const char* layer, std::vector<uint32_t> children) {
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  return w.element(kPagesGeneric, name, {{"ePass.passId", "2d"}, {"eLayer.layer", layer}}, std::move(children),
                   {{"transform", w.w.value("matrix4", centre)}});
}
} // namespace

std::vector<uint32_t> bootPageControls(KtUIPackageWriter& w) {
  return {pageControl(w, "CTXB", kBootLogoA, "logo_brackenmoor", true), pageControl(w, "CANB", kBootLogoAAnim, "logo_brackenmoor_anim", false),
          pageControl(w, "CTXB", kBootLogoB, "logo_kova", true),        pageControl(w, "CANB", kBootLogoBAnim, "logo_kova_anim", false),
          pageControl(w, "CANB", kBootLegalAnim, "legal_text_anim", false), pageControl(w, "CSTB", kBootLegal, "legal_text", true),
          pageControl(w, "CTBS", kBootSpinner, "spinner", true)};
}

std::vector<uint32_t> pageScreens(KtUIPackageWriter& w) {
  const uint32_t loading = pageScreen(
      w, kLoadingScreen, "mp_loading",
      {pageControl(w, "CTBS", kLoadingBackground, "background", true),
       pageControl(w, "CTBS", kLoadingTutorialContainer, "tutorial_container", true),
       pageControl(w, "CSTB", kLoadingTutorialText, "tutorial_text", true),
       pageControl(w, "CANB", kLoadingLogoAnim, "logo_kova_anim", false), pageControl(w, "CTXB", kLoadingLogo, "logo_kova", true),
       pageControl(w, "CTBS", kLoadingBarGeom, "loading_bar_geom", true), pageControl(w, "CTBS", kLoadingBar, "loading_bar", false),
       pageControl(w, "CANB", kLoadingAnim, "loading_anim", false), pageControl(w, "CSTB", kLoadingText, "loading_text", true),
       pageControl(w, "CTBS", kLoadingSpinner, "spinner", true),
       pageControl(w, "CTBS", kHintRoot, "unloading_root", true),
       pageControl(w, "CTBS", kHintBackground, "unloading_background", true),
       pageControl(w, "CTBS", kHintPanel, "unloading_panel", true),
       pageControl(w, "CTBS", kHintBackgroundShort, "unloading_background_short", true),
       pageControl(w, "CTBS", kHintPanelShort, "unloading_panel_short", true),
       pageControl(w, "CTXB", kHintImage, "unloading_image", true),
       pageControl(w, "CSTB", kHintTitle, "unloading_text_title", true),
       pageControl(w, "CSTB", kHintBody, "unloading_text_body", true)});
  const uint32_t pause = pageScreen(w, kPauseScreen, "mp_pause",
                                    {pageControl(w, "CTBS", kPauseContainer, "container", true),
                                     pageControl(w, "CSTB", kPauseTitle, "title", true),
                                     listButton(w, kPauseQuit, "quit_button", 0, kPauseQuitText),
                                     listButton(w, kPauseResume, "resume_button", 2, kPauseResumeText)});
  return {loading, pause};
}

// Boot: the two logos side by side below the title, the legal text under them, the spinner in
// the lower right. Loading: a backdrop over the whole screen, the first race's text in a box,
// the logo with its name under it and the loading bar and text at the bottom; the way back's hint in the
// middle: its picture left of its title and body, between a dark strip above and an amber one
// below (the page layers the hint's parts by their order, so none of them overlaps another). Pause: a dark box in the middle,
// the quit button in its middle and the resume button in its lower half (taps at the screen points
// (0.5, 0.48) and (0.5, 0.62) on kova's window), each labelled.
uint32_t pagesLayout(KtUIPackageWriter& w) {
  constexpr float kResumeX = 0.0f, kResumeY = -0.1f, kQuitY = 0.02f;
  return centredPanel(
      w, "pages_panel", "37",
      {namedLogo(w, kBootLogoA, -0.22f, -0.08f, 0.3f, 0.12f, "bar", "Brackenmoor"),
       namedLogo(w, kBootLogoB, 0.22f, -0.08f, 0.3f, 0.12f, "logo", "KOVA"),
       textLine(w, kBootLegal, -0.4f, -0.24f, "grid"), picture(w, kBootSpinner, 0.55f, -0.38f, 0.05f, 0.06f, "white"),
       // under the way back's hint, whose parts the page lays from layer 4 up
       picture(w, kLoadingBackground, 0, 0, 1.4f, 1.0f, "sky", "3"),
       picture(w, kLoadingTutorialContainer, 0, 0.12f, 0.9f, 0.22f, "crowd", "38"),
       textLine(w, kLoadingTutorialText, -0.4f, 0.12f, "tutorial_text"), namedLogo(w, kLoadingLogo, 0, -0.12f, 0.3f, 0.12f, "logo", "KOVA", "38"),
       picture(w, kLoadingBarGeom, 0, -0.3f, 0.6f, 0.03f, "bar", "38"), textLine(w, kLoadingText, -0.3f, -0.36f, "grid"),
       picture(w, kLoadingSpinner, 0.55f, -0.38f, 0.05f, 0.06f, "white", "38"),
       group(w, kHintRoot, 0, 0.05f,
             {picture(w, kHintBackground, 0, 0.16f, 0.9f, 0.06f, "lamp"), picture(w, kHintPanel, 0, -0.16f, 0.9f, 0.06f, "amber"),
              picture(w, kHintBackgroundShort, 0, 0.16f, 0.7f, 0.06f, "lamp"),
              picture(w, kHintPanelShort, 0, -0.16f, 0.7f, 0.06f, "amber"),
              picture(w, kHintImage, -0.24f, 0, 0.3f, 0.24f, "white"), textLine(w, kHintTitle, -0.04f, 0.06f, "tutorial_text"),
              textLine(w, kHintBody, -0.04f, -0.04f, "tutorial_text")}),
       picture(w, kPauseContainer, 0, 0, 0.5f, 0.4f, "lamp"), textLine(w, kPauseTitle, -0.15f, 0.12f, "grid"),
       group(w, kPauseQuit, kResumeX, kQuitY,
             {picture(w, kPauseQuitHit, 0, 0, 0.3f, 0.08f, "clear"), picture(w, kPauseQuitPicture, 0, 0, 0.3f, 0.08f, "amber", "38"),
              buttonLabel(w, kPauseQuitText)}),
       group(w, kPauseResume, kResumeX, kResumeY,
             {picture(w, kPauseResumeHit, 0, 0, 0.3f, 0.08f, "clear"),
              picture(w, kPauseResumePicture, 0, 0, 0.3f, 0.08f, "balloon", "38"), buttonLabel(w, kPauseResumeText)})});
}

uint32_t startLightsControl(KtUIPackageWriter& w) {
  std::vector<uint32_t> lights;
  for (uint32_t i = 0; i < 5; ++i) {
    const std::string name = "light" + std::to_string(i + 1);
    lights.push_back(pageControl(w, "OSLN", lightNode(i, 0), name.c_str(), true,
                                 {pageControl(w, "CTBS", lightNode(i, 1), "light", true),
                                  pageControl(w, "CTBS", lightNode(i, 2), "bulb", true),
                                  pageControl(w, "CANB", lightNode(i, 3), "animation", false)}));
  }
  return pageControl(w, "OSLB", kLights, "lights_single", true, std::move(lights));
}

uint32_t raceIntroControl(KtUIPackageWriter& w) {
  return pageControl(w, "OINC", kIntro, "intro", true,
                     {pageControl(w, "CSTB", kIntroGo, "go", true), pageControl(w, "CANB", kIntroGoAnim, "go_anim", false)});
}

// The lights' row stands above the screen's middle, under the title, a light
// 0.08 from the next; each bulb sits on its lamp. The banner's text stands over the middle.
uint32_t startLightsLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> lights;
  for (uint32_t i = 0; i < 5; ++i)
    lights.push_back(group(w, lightNode(i, 0), -0.16f + 0.08f * static_cast<float>(i), 0,
                           {picture(w, lightNode(i, 1), 0, 0, 0.065f, 0.085f, "lamp"),
                            picture(w, lightNode(i, 2), 0, 0, 0.04f, 0.05f, "bulb", "19")}));
  return centredPanel(w, "lights_panel", "18",
                      {group(w, kLights, 0, 0.06f, std::move(lights)),
                       group(w, kIntro, 0, 0, {textLine(w, kIntroGo, -0.12f, -0.06f, "grid")})});
}

uint64_t ktPagePictureModel(const char* colour) {
  for (uint32_t c = 0; c < sizeof(kPageColours) / sizeof(kPageColours[0]); ++c)
    if (std::string(colour) == kPageColours[c].name) return kPageModels + c;
  return 0;
}

bool ktWriteTutorialPictures(const std::string& dir) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  for (const TutorialPicture& p : kTutorialPictures)
    if (!ktWriteFlatPicture(dir + "/" + p.name + ".vyr", 0xFF000000u | p.rgb)) return false;
  return true;
}

bool ktWritePagePictures(const std::string& dir) {
  bool ok = true;
  for (uint32_t c = 0; ok && c < sizeof(kPageColours) / sizeof(kPageColours[0]); ++c)
    ok = ktWritePictureColour(dir, kPageColours[c].name, kPageColours[c].rgba, kPageMaterials + c, kPageGroups + c);
  return ok;
}

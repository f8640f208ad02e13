// Writes the sample front end's UI packages: kt_ui_package_pack OUTPUT_DIR writes
// frontend_screens.pkg (a screen package: a stage with the front-end scene, and the title and
// options screens, game screens bound to the boot page and the transitions overlay; the title
// screen fades its subtitle in; the screens of the fade, wipe, backdrop, title, timer and backing
// fade overlays with their named controls, and the starting grid's card with its slots),
// frontend_layout.pkg (an element package: the title's panel and texts, the subtitle in a
// centred group, the grid's rating texts), text_styles.pkg (the text styles) and what the
// renderer draws the glyphs with: glyph_type, glyph_material and glyph_meshes with its buffers
// glyph_vertices and glyph_indices (.dat the asset, .info its blob); and the race's HUD screens
// (kt_ui_hud_screens.h); the splash and tutorial pictures (tutorial/).
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_render_buffer_builder.h"
#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_front_end.h"
#include "kt_ui_screens_backdrop.h"
#include "kt_ui_screens_pages.h"
#include "kt_ui_screens_results.h"
#include "kt_ui_screens_settings.h"
#include "kt_ui_screens_custom_event.h"
#include "kt_ui_screens_shop.h"
#include "kt_ui_screens_drivers.h"
#include "support/kt_ui_package_writer.h"

#include "base/text/kt_hash.h"
#include "gfx/kt_gfx_types.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {
constexpr uint32_t kGeneric = 0x0F4F70A5u;
constexpr uint32_t kText = 0x0F52786Fu;
constexpr uint32_t kCentre = 0x062530CBu;
// The ids the bundle manifest gives the glyph atlas (written by kt_ui_font_raster), type, material
// and the glyph mesh group's buffers.
constexpr uint64_t kGlyphAtlas = 0x4B5500, kGlyphType = 0x4B5501, kGlyphMaterial = 0x4B5502,
                   kGlyphVertices = 0x4B5504, kGlyphIndices = 0x4B5505;

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_package_pack: cannot write %s\n", path.c_str());
  return false;
}

// The element ids the screens' nodes and the layout's elements meet by.
constexpr uint32_t kSubtitleId = 300, kSubtitleGroupId = 301, kTitlePanelId = 302;
constexpr uint32_t kBackdropSignName = 9520;  // the main menu's "logo_name" element
// The grid card's two layouts, the short one's four slots and the standard one's eight: the
// element ids of their rating texts (plain, then over), heads and slots, their slots' node ids,
// and where their rows stand.
// Each layout's card is a dark panel behind its rows with the title over them; its header and
// panel controls (nodes cardNode, + 1) show them with the layout.
struct GridLayout {
  const char* slotName;  // numbered from 1
  const char* header;    // the title's and the panel's controls
  const char* panel;
  uint32_t slots, ccId, ccOverId, headId, slotId, firstNode, slotNode, headerId, panelId, cardNode, arrowId;
  float top, step;
};
constexpr GridLayout kGridLayouts[] = {
    {"grid_short_pos", "grid_short_header", "grid_short_panel", 4, 310, 314, 320, 360, 100, 93, 380, 382, 1090, 386, 0.12f, 0.08f},
    {"grid_std_pos", "grid_std_header", "grid_std_panel", 8, 330, 340, 350, 370, 1000, 991, 381, 383, 1092, 390, 0.16f, 0.055f}};
// The card's continue prompt, under the rows inside the card.
constexpr uint32_t kGridContinueId = 384, kGridContinueNode = 1094;
// a card reaches this far above its first row and below the standard card's last; it stands left
// of the middle, clear of the player's kart in front of the chase camera
constexpr float kGridCardAbove = 0.11f, kGridCardBelow = 0.1f, kGridCardX = -0.33f;
float gridLastRow(const GridLayout& layout) { return layout.top - layout.step * static_cast<float>(layout.slots - 1); }

// The starting grid's card: its layouts' slots, each a grid-driver control whose rating texts,
// head and arrow draw through the layout's grid elements, each layout's title and card, and the
// continue prompt.
std::vector<uint32_t> gridScreenControls(KtUIPackageWriter& w) {
  auto control = [&w](const char (&type)[5], uint32_t id, const std::string& name) {
    return w.node(type, id, {}, {{"controlId", w.u32(KtHash::djb2(name.c_str()))}});
  };
  std::vector<uint32_t> gridControls = {control("CANB", 91, "grid_anim"), control("CTBS", 92, "grid_short_root"),
                                        control("CTBS", 990, "grid_std_root")};
  auto bound = [&w](const char (&type)[5], uint32_t id, const char* name, uint32_t element, std::vector<uint32_t> children = {}) {
    return w.node(type, id, std::move(children), {{"controlId", w.u32(KtHash::djb2(name))}, {"elementId", w.u32(element)}});
  };
  gridControls.push_back(bound("CSTB", kGridContinueNode, "text_continue", kGridContinueId));
  for (const GridLayout& layout : kGridLayouts) {
    gridControls.push_back(bound("CSTB", layout.cardNode, layout.header, layout.headerId));
    gridControls.push_back(bound("CTBS", layout.cardNode + 1, layout.panel, layout.panelId));
    for (uint32_t i = 0; i < layout.slots; ++i) {
      const uint32_t n = layout.firstNode + 10 * i;
      const std::vector<uint32_t> parts = {bound("CSTB", n, "text_cc", layout.ccId + i),
                                           bound("CSTB", n + 1, "text_cc_over", layout.ccOverId + i),
                                           bound("CTBS", n + 2, "driver", layout.headId + i),
                                           control("CTBS", n + 3, "grid_pill"), control("CTBS", n + 4, "grid_marker"),
                                           control("CANB", n + 5, "anim"), bound("CTBS", n + 6, "arrow", layout.arrowId + i)};
      const std::string slot = layout.slotName + std::to_string(i + 1);
      // the slot's element holds its head and texts: a slot the card leaves hidden draws nothing
      gridControls.push_back(bound("CGDD", layout.slotNode + i, slot.c_str(), layout.slotId + i, parts));
    }
  }
  return gridControls;
}

// The grid's card, from the screen's centre as the HUD's panel is: one row a slot down the
// card, the driver's head (a drawn helmet) with its rating right of it and the player's arrow
// left; a rating above the player's in its own style.
uint32_t gridLayout(KtUIPackageWriter& w) {
  using P = KtUIPackageWriter::Params;
  std::vector<uint32_t> gridTexts;
  for (const GridLayout& layout : kGridLayouts) {
    for (uint32_t i = 0; i < layout.slots; ++i) {
      const float y = layout.top - layout.step * static_cast<float>(i);
      const float row[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kGridCardX, y, 0, 1};
      // the rating's line stands on its foot: level with the head's middle
      const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.02f, -0.02f, 0, 1};
      const std::string id = std::to_string(layout.slotId + i);
      // the driver's head a helmet; the player's row marked by an arrow left of it
      const float head = 0.75f * layout.step;
      std::vector<uint32_t> parts = {ktUiPictureElement(w, "grid_head" + id, layout.headId + i, -0.08f, 0, 1.34f * head, head,
                                                        ktShapePictureModel("helmet")),
                                     ktUiPictureElement(w, "grid_arrow" + id, layout.arrowId + i, -0.14f, 0, 1.34f * head, head,
                                                        ktShapePictureModel("arrow"))};
      for (const auto& [name, element, style] :
           {std::tuple{"grid_cc", layout.ccId + i, "grid"}, std::tuple{"grid_cc_over", layout.ccOverId + i, "grid_over"}})
        parts.push_back(w.element(kText, name + id, {}, {},
                                  {{"transform", w.w.value("matrix4", at)}, {"style", w.text(style)},
                                   {"debugText", w.text("")}, {"elementId", w.u32(element)}}));
      gridTexts.push_back(w.element(kGeneric, "grid_slot" + id, {}, parts,
                                    {{"transform", w.w.value("matrix4", row)}, {"elementId", w.u32(layout.slotId + i)}}));
    }
  }
  std::vector<uint32_t> gridCards;
  for (const GridLayout& layout : kGridLayouts) {
    // both cards reach down to the one continue prompt, under the standard card's last row
    const float top = layout.top + kGridCardAbove, bottom = gridLastRow(kGridLayouts[1]) - kGridCardBelow;
    gridCards.push_back(ktUiPictureElement(w, std::string("grid_card_") + layout.panel, layout.panelId, kGridCardX, (top + bottom) / 2,
                                           0.34f, top - bottom, ktPagePictureModel("lamp")));
    // a title longer than the card is ("Startaufstellung") is squeezed into it, not drawn past its edges
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kGridCardX, layout.top + 0.045f, 0, 1};
    gridTexts.push_back(w.element(kText, std::string("grid_title_") + layout.header, {}, {},
                                  {{"transform", w.w.value("matrix4", at)}, {"style", w.text("grid_title")},
                                   {"debugText", w.text("")}, {"elementId", w.u32(layout.headerId)}, {"boxWidth", w.f32(0.32f)},
                                   {"wrapping", w.text("clampwidth")}}));
  }
  const float continueAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kGridCardX, gridLastRow(kGridLayouts[1]) - 0.075f, 0, 1};
  gridTexts.push_back(w.element(kText, "grid_continue", {}, {},
                                {{"transform", w.w.value("matrix4", continueAt)}, {"style", w.text("grid_continue")},
                                 {"debugText", w.text("")}, {"elementId", w.u32(kGridContinueId)}, {"boxWidth", w.f32(0.32f)}}));
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  // the cards under the rows (higher layers draw over lower)
  gridTexts.push_back(w.element(kGeneric, "grid_cards", P{{"eLayer.layer", "28"}}, gridCards));
  return w.element(kGeneric, "grid_panel", P{{"ePass.passId", "2d"}, {"eLayer.layer", "29"}}, gridTexts,
                                       {{"transform", w.w.value("matrix4", centre)}});
}

std::vector<uint8_t> screens() {
  KtUIPackageWriter w;
  const uint32_t hidden = KtHash::djb2("hidden"), shown = KtHash::djb2("shown");
  // The subtitle fades in when the boot page shows its screen: loaded hidden, the screen's
  // "hidden" takes the subtitle down at once (a fade without time), its "shown" starts the
  // second fade up from nothing; the centre node keeps the subtitle's group centred.
  const uint32_t fadeOut = w.node("UIFD", 14, {}, {{"elementId", w.u32(kSubtitleId)}, {"fadeTime", w.f32(0)}});
  const uint32_t fadeIn = w.node("UIFD", 15, {}, {{"elementId", w.u32(kSubtitleId)}, {"fadeTime", w.f32(1.0f)}});
  const uint32_t centre = w.node("UICN", 16, {}, {{"elementId", w.u32(kSubtitleGroupId)}, {"enabled", w.w.boolean(true)}});
  // the title's panel follows the screen: hidden with it when the boot page leaves, so neither
  // the title nor its subtitle stays over the race
  const uint32_t titlePanel = w.node("UIEN", 17, {}, {{"elementId", w.u32(kTitlePanelId)}});
  // the subtitle's words from the language table, in the player's language: a line of the
  // loading's, as the boot loads (the race's "get ready" has no place on the legal screen)
  const uint32_t subtitleLabel = w.node("UILB", 18, {}, {{"stringId", w.text("lng_loading_string_03")}, {"localiseString", w.w.boolean(true)},
                                                          {"elementId", w.u32(kSubtitleId)}});
  // the backdrop's sign, which the boot page shows behind its logos, carries the game's name as
  // on the main menu: without it the sign stood empty
  const uint32_t signName = w.node("UILB", 19, {}, {{"elementId", w.u32(kBackdropSignName)}});
  std::vector<uint32_t> titleControls = {w.node("UIBT", 11, {w.node("UILB", 12)}), w.node("UIBT", 13), fadeOut, fadeIn, centre,
                                         titlePanel, subtitleLabel, signName};
  for (uint32_t boot : bootPageControls(w)) titleControls.push_back(boot);
  const uint32_t title =
      w.node("SNBS", 10, titleControls,
             {{"priority", w.u32(5)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2("mp_boot"))},
              {"visible", w.w.boolean(false)}},
             {w.event(hidden, 14, KtHash::djb2("fadeDown")), w.event(shown, 15, KtHash::djb2("fadeUp"))});
  const uint32_t options = w.node("SNBS", 20, {w.node("UIBT", 21), w.node("UIBT", 22), w.node("UIBT", 23)},
                                  {{"priority", w.u32(10)}, {"scenename", w.text("frontend")},
                                   {"pageId", w.u32(KtHash::djb2("op_transitions"))}});
  // The overlays' screens: each names its page and holds the controls the overlay drives by name.
  auto control = [&w](const char (&type)[5], uint32_t id, const std::string& name) {
    return w.node(type, id, {}, {{"controlId", w.u32(KtHash::djb2(name.c_str()))}});
  };
  auto overlay = [&w](uint32_t id, const char* page, std::vector<uint32_t> controls, bool hidden = false) {
    std::vector<KtUIPackageWriter::Entry> entries = {
        {"priority", w.u32(100)}, {"scenename", w.text("frontend")}, {"pageId", w.u32(KtHash::djb2(page))}};
    if (hidden) entries.push_back({"visible", w.w.boolean(false)});
    return w.node("SNBS", id, std::move(controls), entries);
  };
  const uint32_t fade = overlay(40, "op_fade", {control("CCLB", 41, "screen_fade")});
  std::vector<uint32_t> wipeControls;
  for (uint32_t i = 0; i < 17; ++i) wipeControls.push_back(control("CANB", 51 + i, "flag_anim[" + std::to_string(i) + "]"));
  wipeControls.push_back(control("CCLB", 68, "screen_fade"));
  const uint32_t wipe = overlay(50, "op_screen_wipe", wipeControls);
  std::vector<uint32_t> backdropControls = {control("CANB", 71, "rays_anim")};
  for (uint32_t i = 1; i <= 7; ++i) backdropControls.push_back(control("CANB", 71 + i, "star" + std::to_string(i) + "_anim"));
  const uint32_t backdrop = overlay(70, "op_fe_background", backdropControls);
  // the page's title draws through the menus' layout (kt_ui_screens_front_end.cpp)
  const uint32_t titleStrip =
      overlay(80, "op_title", {w.node("CSTB", 81, {}, {{"controlId", w.u32(KtHash::djb2("title"))}, {"elementId", w.u32(kPageTitleElement)}})});
  const uint32_t timer = overlay(82, "op_timer", {control("CSTB", 83, "timer_text")});
  const uint32_t backing = overlay(84, "op_backing_fade", {control("CTBS", 85, "background")});
  // hidden until the card shows its controls: the layout would draw the slots while the race loads
  const uint32_t grid = overlay(90, "op_grid", gridScreenControls(w), true);
  // The scene opens the title screen itself: an entry loaded hidden says "hidden" from inside
  // it, and the screen's "open" finds the scene from that sender. The page then shows it.
  const uint32_t opener = w.node("UIEN", 3, {}, {{"visible", w.w.boolean(false)}, {"TriggerName", w.text("title")}},
                                 {w.event(hidden, 10, KtHash::djb2("open"))});
  const uint32_t stage = w.node("UIST", 1, {w.node("UISE", 2, {opener})});
  std::vector<uint32_t> all = {title, options, fade, wipe, backdrop, titleStrip, timer, backing, grid};
  for (uint32_t results : resultsScreens(w)) all.push_back(results);
  for (uint32_t settings : settingsScreens(w)) all.push_back(settings);
  all.push_back(shopScreen(w));
  for (uint32_t drivers : driverScreens(w)) all.push_back(drivers);
  for (uint32_t menu : frontEndMenuScreens(w)) all.push_back(menu);
  for (uint32_t page : pageScreens(w)) all.push_back(page);
  all.push_back(backdropScreen(w));
  all.push_back(customEventScreen(w));
  return w.finish(w.screenPackage("frontend", all, {stage}));
}

std::vector<uint8_t> layout() {
  KtUIPackageWriter w;
  using P = KtUIPackageWriter::Params;
  // The title's line inside the 2D panel, which turns package units into canvas units (about a
  // thousand to one, the package's origin at the canvas's (640, 360); the canvas is 1280 x 720
  // around the screen's centre, y up): centred on the screen's middle, its box 840 canvas units
  // wide, its glyphs' tops about 250 units up.
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.205f, 0, 1};
  const uint32_t title = w.element(kText, "title_line", P{{"alwaysActive", "true"}}, {},
                                   {{"transform", w.w.value("matrix4", at)}, {"style", w.text("title")},
                                    {"debugText", w.text("KOVA KARTS")}, {"boxWidth", w.f32(0.756f)}});
  // The subtitle's group stands on the screen's middle (where the title's box is centred),
  // about 120 canvas units below the title; the subtitle starts well right of it, and the
  // group (centring x only) moves it back under the title.
  const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
  const float below[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.33f, 0, 1};
  const uint32_t subtitle = w.element(kText, "subtitle_line", P{{"alwaysActive", "true"}}, {},
                                      {{"transform", w.w.value("matrix4", right)}, {"style", w.text("subtitle")},
                                       {"debugText", w.text("GET READY")}, {"elementId", w.u32(kSubtitleId)}});
  const uint32_t group = w.element(kCentre, "subtitle_group", {}, {subtitle},
                                   {{"transform", w.w.value("matrix4", below)}, {"centreX", w.w.boolean(true)},
                                    {"elementId", w.u32(kSubtitleGroupId)}});
  const uint32_t panel = w.element(kGeneric, "title_panel", P{{"ePass.passId", "2d"}, {"eLayer.layer", "39"}},
                                   {w.element(kGeneric, "title_text", P{{"alwaysActive", "true"}}),
                                    w.element(kGeneric, "start_text", {}), title, group},
                                   {{"elementId", w.u32(kTitlePanelId)}});
  const uint32_t gridPanel = gridLayout(w);
  const uint32_t tint = w.w.dict({{"name", w.text("title_text")}, {"tintred", w.u32(255)}, {"tintgreen", w.u32(204)},
                                  {"tintblue", w.u32(0)}, {"tintalpha", w.u32(255)}});
  std::vector<uint32_t> panels = {panel, gridPanel, resultsTexts(w)}, overrides = settingsOverrides(w);
  for (uint32_t settings : settingsLayout(w)) panels.push_back(settings);
  panels.push_back(shopLayout(w));
  panels.push_back(driverLayout(w));
  panels.push_back(frontEndMenuLayout(w));
  panels.push_back(pagesLayout(w));
  panels.push_back(backdropLayout(w));
  panels.push_back(customEventLayout(w));
  overrides.push_back(tint);
  for (uint32_t help : helpButtonOverrides(w)) overrides.push_back(help);
  for (uint32_t star : resultsOverrides(w)) overrides.push_back(star);
  // the record a control's matrix goes through when it places its element
  overrides.push_back(w.w.dict({{"name", w.text("DefaultPosition")}}));
  // the record a control's loaded picture goes through to its element
  overrides.push_back(w.w.dict({{"name", w.text("DefaultDummy")}}));
  return w.finish(w.elementPackage(kGeneric, panels, overrides));
}
// The title style: the sample font, a line of 0.1 package units (about 90 pixels of kova's
// window), light cyan (a colour none of the frame tests looks for), centred in its box.
std::vector<uint8_t> textStyles() {
  KtValuePackageWriter w;
  using Params = std::vector<std::pair<std::string, std::string>>;
  auto style = [&](const char* name, const Params& params) {
    std::vector<uint32_t> items;
    for (const auto& [key, value] : params) items.push_back(w.dict({{"name", w.text(key)}, {"value", w.text(value)}}));
    return w.dict({{"name", w.text(name)}, {"params", w.list(items)}});
  };
  const uint32_t title = style("title", {{"font", "dejavu_sans"}, {"height", "0.1"}, {"fontcolour", "0x40E0FFFF"},
                                         {"halign", "centre"}, {"wrapping", "none"}});
  // The subtitle: light green (none of the frame tests looks for it either), half the title's
  // height, left-aligned (its group centres it).
  const uint32_t subtitle = style("subtitle", {{"font", "dejavu_sans"}, {"height", "0.05"}, {"fontcolour", "0x90FF70FF"},
                                               {"halign", "left"}, {"wrapping", "none"}});
  // The grid's ratings: warm white, and orange for a rival rated above the player.
  const uint32_t grid = style("grid", {{"font", "dejavu_sans"}, {"height", "0.045"}, {"fontcolour", "0xFFF0D0FF"},
                                       {"halign", "left"}, {"wrapping", "none"}});
  const uint32_t gridOver = style("grid_over", {{"font", "dejavu_sans"}, {"height", "0.045"}, {"fontcolour", "0xFF9020FF"},
                                                {"halign", "left"}, {"wrapping", "none"}});
  // The grid card's title and continue prompt: warm white on the card, centred in their box.
  const uint32_t gridTitle = style("grid_title", {{"font", "dejavu_sans"}, {"height", "0.05"}, {"fontcolour", "0xFFF0D0FF"},
                                                  {"halign", "centre"}, {"wrapping", "none"}});
  const uint32_t gridContinue = style("grid_continue", {{"font", "dejavu_sans"}, {"height", "0.032"}, {"fontcolour", "0xFFF0D0FF"},
                                                        {"halign", "centre"}, {"wrapping", "none"}});
  // The shop's purchased ribbon: dark on its white ribbon.
  const uint32_t shopRibbon = style("shop_ribbon", {{"font", "dejavu_sans"}, {"height", "0.04"}, {"fontcolour", "0x102030FF"},
                                                   {"halign", "left"}, {"wrapping", "none"}});
  // The tutorial texts: white, and magenta for the words their bold tags mark.
  const uint32_t tutorial = style("tutorial_text", {{"font", "dejavu_sans"}, {"height", "0.045"}, {"fontcolour", "0xFFFFFFFF"},
                                                    {"halign", "left"}, {"wrapping", "none"}});
  const uint32_t tutorialHighlight = style("tutorial_highlight_text", {{"font", "dejavu_sans"}, {"height", "0.045"},
                                                                      {"fontcolour", "0xFF30FFFF"}, {"halign", "left"},
                                                                      {"wrapping", "none"}});
  // A page's title: near black on the sky, centred in its box.
  const uint32_t pageTitle = style("page_title", {{"font", "dejavu_sans"}, {"height", "0.06"}, {"fontcolour", "0x101018FF"},
                                                  {"halign", "centre"}, {"wrapping", "none"}});
  // The front end's button labels: near black, centred in their box.
  const uint32_t label = style("label", {{"font", "dejavu_sans"}, {"height", "0.04"}, {"fontcolour", "0x101018FF"},
                                         {"halign", "centre"}, {"wrapping", "none"}});
  // The driver panel's titles and descriptions: near black on the panel's white, left-aligned.
  const uint32_t panelText = style("panel_text", {{"font", "dejavu_sans"}, {"height", "0.035"}, {"fontcolour", "0x101018FF"},
                                                  {"halign", "left"}, {"wrapping", "none"}});
  // The credits' lines: gold on the violet credits panel, centred; each line gives its own height.
  const uint32_t credits = style("credits", {{"font", "dejavu_sans"}, {"height", "0.03"}, {"fontcolour", "0xFFC83CFF"},
                                             {"halign", "centre"}, {"wrapping", "none"}});
  return w.finish(w.dict(
      {{"children", w.list({title, subtitle, grid, gridOver, gridTitle, gridContinue, shopRibbon, tutorial, tutorialHighlight, label, panelText, pageTitle, credits})}}));
}

// Glyphs in canvas units through "uiOrthoCamera"; the atlas's coverage in the text's colour
// and tint, blended over what is drawn, never depth-tested, scissored by the clip regions.
KtMaterialTypeSource glyphType() {
  KtMaterialTechniqueSource t;
  t.layer = "ui_osd";
  t.vertex = "attribute vec3 a_position;\nattribute vec4 a_texCoord0;\nuniform mat4 g_sceneViewProjection;\n"
             "varying vec2 v_uv;\n"
             "void main() { v_uv = a_texCoord0.xy; gl_Position = vec4(a_position, 1.0) * g_sceneViewProjection; }\n";
  t.pixel = "precision mediump float;\nvarying vec2 v_uv;\nuniform vec4 g_FontTintColor;\n"
            "uniform vec4 g_FontInsideColour;\nuniform sampler2D s_diffuse;\n"
            "void main() { gl_FragColor = g_FontTintColor * g_FontInsideColour * texture2D(s_diffuse, v_uv); }\n";
  t.rasteriser = {2, kGfxCullNone, 1, 0, 0, 0};
  t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  t.blend = {0, 0, 1, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd,
             kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 15, 0};
  t.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
  KtMaterialTypeSource type;
  // position, normal, a colour word the shader does not read, the texture coordinates
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1},
                   {0, kGfxSemanticNormal, 0, kGfxVertexFloat3, 12, 1},
                   {0, kGfxSemanticColour, 0, kGfxVertexUByte4, 24, 1},
                   {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat4, 28, 1}};
  type.techniques = {t};
  type.groups = {{"pixel_c", {{"g_FontTintColor"}, {"g_FontInsideColour"}}}, {"pixel_s", {{"s_diffuse"}}}};
  return type;
}

bool saveAsset(const std::string& path, const std::vector<uint8_t>& data, const std::vector<uint8_t>& blob) {
  return save(path + ".dat", data) && save(path + ".info", blob);
}

bool glyphAssets(const std::string& dir) {
  KtMaterialParameterValue atlas;
  atlas.kind = 2;
  atlas.name = "s_diffuse";
  atlas.texture = kGlyphAtlas;
  const KtMaterialSource material{kGlyphType, {atlas}};
  // One mesh of the material over a triangle of one blank glyph vertex: a mesh group needs its
  // buffers, but the glyph quads come from the UI's own.
  KtVertexBufferSource vertices;
  vertices.streams = {{44, 0}};
  vertices.data.assign(44, 0);
  KtIndexBufferSource indices;
  indices.wide = false;
  for (uint32_t i = 0; i < 3; ++i) indices.append(0);
  KtMeshGroupSource group;
  group.indexBuffer = kGlyphIndices;
  group.vertexBuffer = kGlyphVertices;
  group.meshes = {{kGlyphMaterial, 0, 1, 0}};
  return saveAsset(dir + "/glyph_vertices", vertices.data, vertices.blob()) &&
         saveAsset(dir + "/glyph_indices", indices.data, indices.blob()) && saveAsset(dir + "/glyph_type", glyphType().bytes(), KtMaterialTypeSource::blob()) &&
         saveAsset(dir + "/glyph_material", material.bytes(), KtMaterialSource::blob()) &&
         saveAsset(dir + "/glyph_meshes", group.bytes(), KtMeshGroupSource::blob());
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_ui_package_pack OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  return save(dir + "/frontend_screens.pkg", screens()) && save(dir + "/frontend_layout.pkg", layout()) &&
                 save(dir + "/text_styles.pkg", textStyles()) && glyphAssets(dir) && ktWriteHudScreens(dir) && resultsPictureAssets(dir) &&
                 ktWritePagePictures(dir) && ktWriteShapePictures(dir) && ktWriteSplashPictures(dir + "/../splash") && ktWriteTutorialPictures(dir + "/tutorial")
             ? 0
             : 1;
}

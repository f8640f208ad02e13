// The sample main-menu backdrop: sky, crowds, logo, and the balloons and confetti that drift.
#include "kt_ui_screens_backdrop.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/kt_gfx_types.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
// Builds the main-menu backdrop twice over one list of names: backdropScreen writes a control for
// each name, and backdropLayout writes the elements those controls refer to. The two meet only
// through a name's position in backdropNames, which backdropNode and backdropElement turn into
// ids, so both must count positions alike. Pictures are found by name through backdropModel and
// drawn as scaled unit squares. The splash writer at the end stands apart from this and puts plain
// white textures straight into a directory.
constexpr uint32_t kBackdropGeneric = 0x0F4F70A5u;
// Node ids from 3000; a control's element id is its node id + 1000.
constexpr uint32_t kBackdropScreen = 3000, kBackdropFirst = 3001;
// These counts fix where each run of names starts: balloons 8 to 32, expansions 33 to 57, balloon
// images 58 to 82, confetti 83 to 102, burst pieces 103 to 114. Changing one moves the ids of the
// runs after it.
constexpr uint32_t kBalloonCount = 25, kConfettiCount = 20, kBurstCount = 12;

// The overlay's child names in its order: eight fixed ones, then balloon, expansion and image of
// every balloon, the confetti and the burst pieces.
std::vector<std::string> backdropNames() {
  // A name's position is its identity here: inserting or reordering one shifts the node and
  // element ids behind it, and the literal indices in backdropLayout must follow.
  std::vector<std::string> names = {"background_texture", "foreground_texture", "kova_logo_anim", "kova_logo",
                                    "crowd_anim[0]",      "crowd_anim[1]",      "crowd_texture[0]", "crowd_texture[1]"};
  for (const char* kind : {"balloon", "balloon_expansion", "balloon_texture"})
    for (uint32_t i = 0; i < kBalloonCount; ++i) names.push_back(std::string(kind) + "[" + std::to_string(i) + "]");
  for (uint32_t i = 0; i < kConfettiCount; ++i) names.push_back("confetti[" + std::to_string(i) + "]");
  for (uint32_t i = 0; i < kBurstCount; ++i) names.push_back("confetti_burst[" + std::to_string(i) + "]");
  return names;
}

uint32_t backdropNode(uint32_t index) { return kBackdropFirst + index; }
// Index 8, the first balloon, gives node 3009 and element 4009.
uint32_t backdropElement(uint32_t index) { return backdropNode(index) + 1000; }

uint64_t backdropModel(const char* colour) {
  // The drawn shapes win over a page picture of the same name, and the HUD's pictures are asked
  // last; 0 means not found, so the search goes on.
  const uint64_t shape = ktShapePictureModel(colour);
  if (shape != 0) return shape;
  const uint64_t own = ktPagePictureModel(colour);
  return own != 0 ? own : ktHudPictureModel(colour);
}

// A group the overlay's matrix moves (its element is the control's), holding its children.
uint32_t moved(KtUIPackageWriter& w, uint32_t index, std::vector<uint32_t> children) {
  // The group gets no transform or size of its own; the size sits on the picture inside.
  return w.element(kBackdropGeneric, "backdrop_group_" + std::to_string(index), {}, std::move(children),
                   {{"elementId", w.u32(backdropElement(index))}});
}
} // namespace

uint32_t backdropScreen(KtUIPackageWriter& w) {
  const std::vector<std::string> names = backdropNames();
  std::vector<uint32_t> controls;
  for (uint32_t i = 0; i < names.size(); ++i) {
    // True for indices 2, 4 and 5, whose controls get no elementId; backdropLayout accordingly
    // writes no element for them.
    const bool animation = names[i].find("_anim") != std::string::npos;
    // the pieces the overlay places by a matrix are matrix controls
    const bool placed = i >= 8 && names[i].find("_texture") == std::string::npos;
    // The hash covers the whole name, brackets and number included, so respelling a name changes
    // its control's id.
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(names[i].c_str()))}};
    if (!animation) extra.push_back({"elementId", w.u32(backdropElement(i))});
    controls.push_back(w.node(animation ? "CANB" : placed ? "CMTB" : "CTBS", backdropNode(i), {}, extra));
  }
  return w.node("SNBS", kBackdropScreen, std::move(controls),
                {{"priority", w.u32(1)}, {"scenename", w.text("frontend")},
                 {"pageId", w.u32(KtHash::djb2("op_main_menu_background"))}});
}

// Package units from the screen's centre, y up; the balloons' and confetti's matrices use the
// same units (the overlay's box is the screen's).
uint32_t backdropLayout(KtUIPackageWriter& w) {
  const auto picture = [&w](const std::string& name, uint32_t id, float x, float y, float width, float height,
                            const char* colour, const char* layer) {
    return ktUiPictureElement(w, name, id, x, y, width, height, backdropModel(colour), {{"eLayer.layer", layer}});
  };
  std::vector<uint32_t> parts = {
      picture("backdrop_sky", backdropElement(0), 0, 0, 1.4f, 1.0f, "sky", "1"),
      picture("backdrop_foreground", backdropElement(1), 0, -0.38f, 1.4f, 0.16f, "crowd", "3"),
      picture("backdrop_logo", backdropElement(3), 0, 0.37f, 0.5f, 0.1f, "logo_plate", "4"),
      picture("backdrop_crowd_left", backdropElement(6), -0.38f, -0.26f, 0.32f, 0.1f, "crowd", "2"),
      picture("backdrop_crowd_right", backdropElement(7), 0.38f, -0.26f, 0.32f, 0.1f, "crowd", "2")};
  // a balloon: placed, then its pop's growth, then its picture
  for (uint32_t i = 0; i < kBalloonCount; ++i) {
    // Balloon 3 takes indices 11, 36 and 61, hence elements 4012, 4037 and 4062, nested in that
    // order so that each outer group carries the inner ones.
    const uint32_t placed = 8 + i, expansion = 8 + kBalloonCount + i, image = 8 + 2 * kBalloonCount + i;
    parts.push_back(moved(w, placed,
                          {w.element(kBackdropGeneric, "backdrop_group_" + std::to_string(expansion), {},
                                     {picture("backdrop_balloon_" + std::to_string(i), backdropElement(image), 0, 0, 0.05f,
                                              0.065f, "balloon", "5")},
                                     {{"elementId", w.u32(backdropElement(expansion))}})}));
  }
  const uint32_t confetti = 8 + 3 * kBalloonCount;
  // Confetti and burst names are adjacent, so one loop serves both. The group already bears the
  // control's element id, so its picture takes that plus 500: 4084 and 4584 for the first piece,
  // clear of the last control's 4115.
  for (uint32_t i = 0; i < kConfettiCount + kBurstCount; ++i)
    parts.push_back(moved(w, confetti + i, {picture("backdrop_piece_" + std::to_string(i), backdropElement(confetti + i) + 500, 0, 0, 0.012f, 0.018f, "dot", "6")}));
  // The last row shifts the whole panel: the logo at y 0.37 lands at -0.062 in the parent's units.
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.576f, -0.432f, 0, 1};
  return w.element(kBackdropGeneric, "backdrop_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "0"}}, std::move(parts),
                   {{"transform", w.w.value("matrix4", centre)}});
}

uint32_t backdropOverride(KtUIPackageWriter& w) { return w.w.dict({{"name", w.text("DefaultPosition")}}); }

bool ktWriteFlatPicture(const std::string& path, uint32_t bgra) {
  KtNativeTextureHeader header{};
  header.format = kGfxFormatBGRA8;
  header.width = header.height = 4;
  header.levelCount = 1;
  header.flags = 2;  // linear filter, wrapped
  std::vector<uint8_t> file(sizeof(header));
  std::memcpy(file.data(), &header, sizeof(header));
  // The lowest byte goes first, so 0xFF1E64C8 is stored as C8 64 1E FF; the texel count must match
  // the header's 4 x 4.
  for (uint32_t texel = 0; texel < 4 * 4; ++texel)
    for (uint32_t byte = 0; byte < 4; ++byte) file.push_back(static_cast<uint8_t>(bgra >> (8 * byte)));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_package_pack: cannot write %s\n", path.c_str());
  return false;
}

bool ktWriteSplashPictures(const std::string& dir) {
  // With an error code the call doesn't throw; a directory that could not be made shows up as the
  // first picture failing to write.
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  for (const char* name : {"logo_brackenmoor", "logo_kova", "main_background", "main_foreground"})
    if (!ktWriteFlatPicture(dir + "/" + name + ".vyr", 0xFFFFFFFFu)) return false;
  return true;
}

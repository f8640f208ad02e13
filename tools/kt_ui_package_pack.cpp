// Writes the sample front end's UI packages: kt_ui_package_pack OUTPUT_DIR writes
// frontend_screens.pkg (a screen package: a stage with the front-end scene, and the title and
// options screens, game screens bound to the boot page and the transitions overlay) and frontend_layout.pkg (an element package: the title's panel and texts).
#include "support/kt_ui_package_writer.h"

#include "base/text/kt_hash.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
constexpr uint32_t kGeneric = 0x0F4F70A5u;

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_package_pack: cannot write %s\n", path.c_str());
  return false;
}

std::vector<uint8_t> screens() {
  KtUIPackageWriter w;
  const uint32_t title = w.node("SNBS", 10, {w.node("UIBT", 11, {w.node("UILB", 12)}), w.node("UIBT", 13)},
                                {{"priority", w.u32(5)}, {"scenename", w.text("frontend")},
                                 {"pageId", w.u32(KtHash::djb2("mp_boot"))}});
  const uint32_t options = w.node("SNBS", 20, {w.node("UIBT", 21), w.node("UIBT", 22), w.node("UIBT", 23)},
                                  {{"priority", w.u32(10)}, {"scenename", w.text("frontend")},
                                   {"pageId", w.u32(KtHash::djb2("op_transitions"))}});
  const uint32_t stage = w.node("UIST", 1, {w.node("UISE", 2)});
  return w.finish(w.screenPackage("frontend", {title, options}, {stage}));
}

std::vector<uint8_t> layout() {
  KtUIPackageWriter w;
  using P = KtUIPackageWriter::Params;
  const uint32_t panel = w.element(kGeneric, "title_panel", P{{"ePass.passId", "2d"}, {"eLayer.layer", "10"}},
                                   {w.element(kGeneric, "title_text", P{{"alwaysActive", "true"}}),
                                    w.element(kGeneric, "start_text", {})});
  const uint32_t tint = w.w.dict({{"name", w.text("title_text")}, {"tintred", w.u32(255)}, {"tintgreen", w.u32(204)},
                                  {"tintblue", w.u32(0)}, {"tintalpha", w.u32(255)}});
  return w.finish(w.elementPackage(kGeneric, {panel}, {tint}));
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_ui_package_pack OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  return save(dir + "/frontend_screens.pkg", screens()) && save(dir + "/frontend_layout.pkg", layout()) ? 0 : 1;
}

// The kart and outfit pages' row tiles drawn on the real device and read back: the tick stands on
// the tile of the livery in use and moves, alone, to the livery bought and taken into use.
#include "ui/controls/ui_driver_buttons.h"
#include "../ui/ui_gl_screen.h"

#include "ui/controls/ui_control_matrix.h"

#include "base/text/kt_hash.h"

namespace {
// Two tiles side by side, each its picture in the bottom half of its side and its tick above.
class LiveryTilesDrawn : public UiGlScreen {
protected:
  static bool isWhite(const KtGfxTestColour& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
  // Ticks on the left (tile 0) and right (tile 1), read in the top half; pictures in the bottom.
  std::string ticks() { return std::string(isWhite(colourAt(0.25f, 0.25f)) ? "+" : "-") + (isWhite(colourAt(0.75f, 0.25f)) ? "+" : "-"); }
  bool picturesDrawn() { return isWhite(colourAt(0.25f, 0.75f)) && isWhite(colourAt(0.75f, 0.75f)); }
};
} // namespace

TEST_P(LiveryTilesDrawn, TheTickMovesToTheLiveryTakenIntoUse) {
  loadElements(w.elementPackage(kUiGlGeneric, {group(1, {}), quad(2, -320, -180), quad(3, -320, 180), group(4, {}),
                                               quad(5, 320, -180), quad(6, 320, 180)},
                                {}));
  UiControlButtonKart* tiles[2] = {&control<UiControlButtonKart>(1), &control<UiControlButtonKart>(4)};
  for (uint32_t t = 0; t < 2; ++t) {
    tiles[t]->registerChild(KtHash::djb2("button_texture"), &control<UiControlMatrix>(2 + 3 * t));
    tiles[t]->registerChild(KtHash::djb2("button_tick"), &control<UiControlMatrix>(3 + 3 * t));
  }
  // the page's rows: the livery in use, and a locked one for sale
  UiButtonKart stock(nullptr, 0, nullptr, "", "", "", false), plain(nullptr, 1, nullptr, "", "", "", true);
  stock.setTickShown(true);
  stock.setControl(tiles[0]), plain.setControl(tiles[1]);
  stock.setShown(true), plain.setShown(true);
  frame();
  EXPECT_TRUE(picturesDrawn());
  EXPECT_EQ(ticks(), "+-") << "the livery in use";

  // bought and taken into use: the lock goes and the tick moves, as the page refreshes its rows
  plain.setIconFlag(false);
  plain.setTickShown(true), stock.setTickShown(false);
  frame();
  EXPECT_TRUE(picturesDrawn());
  EXPECT_EQ(ticks(), "-+");

  // a tile bound again (the list scrolled) draws what its row holds
  plain.setControl(nullptr), stock.setControl(nullptr);
  plain.setControl(tiles[0]), stock.setControl(tiles[1]);
  frame();
  EXPECT_EQ(ticks(), "+-");
  plain.setControl(nullptr), stock.setControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Es3, LiveryTilesDrawn, ::testing::Values(3), ktGfxEsName);

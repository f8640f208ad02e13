// The cup-select tile: which children each setter shows, and the texts it formats for them.
#include "ui/controls/ui_cup_select_cup.h"

#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/controls/ui_control_children.h"
#include "world/ui/kt_ui_component_type.h"

namespace {
// Marks a child that setDrawLayer skips. It differs from 0, which is a real offset and puts the
// child on the tile's own layer.
constexpr int32_t kNoOffset = -1;
// Draw-layer offsets by child; the roots, the hit box and the hidden button keep their own layer.
constexpr int32_t kLayerOffsets[UiControlCupSelectCup::kChildren] = {
    kNoOffset, kNoOffset, 1, 1, 1, 1, 0, 0, kNoOffset, 1, 2, kNoOffset, 2, 1, 2, 2, kNoOffset, 4, 4, 5, 4, 3, 3, kNoOffset};
} // namespace

// Must stay in the order of Child and of kLayerOffsets, since the index found here also picks the
// entry in m_children and the offset. A table that is one entry short still compiles: the last
// name would be null, or the last offset 0.
const char* const UiControlCupSelectCup::kChildNames[kChildren] = {
    "hitbox", "root_anim", "text_classic", "text_fantasy", "text_unlock1", "text_unlock2", "background_classic",
    "background_fantasy", "sticker_root", "sticker_icon", "sticker_text", "locked_root", "locked_icon", "locked_pill",
    "locked_requires", "locked_level", "level_root", "level_text_classic", "level_text_fantasy", "level_text_cc",
    "level_image", "level_background_classic", "level_background_fantasy", "button"};

UiControlCupSelectCup::UiControlCupSelectCup(KtIUIServices* provider, uint32_t typeCode) : UiControlButton(provider, typeCode) {}

KtErrorCode UiControlCupSelectCup::registerPool(KtUIModule& module, uint32_t capacity) {
  return module.registerComponentType<UiControlCupSelectCup>(capacity);
}

// Binds a child by matching its id against kChildNames; an id that is not in the table is ignored.
void UiControlCupSelectCup::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kChildNames, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// Hiding clears every panel, but showing brings back only "root_anim" here. Call setFantasy,
// setLocked, setNew and setLevel after showing, so that each turns its own children on again.
void UiControlCupSelectCup::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  if (shown == 0)
    for (UiControl* child : m_children) ui_children::show(child, false);
  ui_children::show(m_children[kRootAnim], shown != 0);
}

void UiControlCupSelectCup::setDrawLayer(int32_t layer) {
  UiControlButton::setDrawLayer(layer);
  // With layer 10 the level background goes to 13, the level text to 14 and the engine class text
  // to 15. The sum is kept to one byte, so layer 254 with offset 5 becomes 259 and wraps to 3.
  for (int32_t i = 0; i < kChildren; ++i)
    if (kLayerOffsets[i] != kNoOffset) ui_children::layer(m_children[i], (layer + kLayerOffsets[i]) & 0xFF);
}

// Only 0 and 1 select a set here; another value hides both backgrounds and both titles. setLevel
// differs, as it takes any non-zero value as fantasy.
void UiControlCupSelectCup::setFantasy(int32_t fantasy) {
  ui_children::show(m_children[kBackgroundClassic], fantasy == 0);
  ui_children::show(m_children[kTextClassic], fantasy == 0);
  ui_children::text(m_children[kTextClassic], "lng_cup_classic", true);
  ui_children::show(m_children[kBackgroundFantasy], fantasy == 1);
  ui_children::show(m_children[kTextFantasy], fantasy == 1);
  ui_children::text(m_children[kTextFantasy], "lng_cup_fantasy", true);
}

// The level comes in zero-based, so 4 is written as 5. The texts are refreshed even when the lock
// is turned off, and the level panel is not touched, so switching from open to locked also needs a
// setLevel call with on = 0.
void UiControlCupSelectCup::setLocked(int32_t on, int32_t level) {
  (void)m_lockedText.format("%s %d", UiCommon::localised("lng_driver_level"), level + 1);
  const bool shown = on != 0;
  for (int32_t child : {kLockedRoot, kLockedIcon, kLockedPill, kLockedRequires, kLockedLevel, kTextUnlock1, kTextUnlock2})
    ui_children::show(m_children[child], shown);
  ui_children::text(m_children[kLockedRequires], "lng_cup_unlock_requires", true);
  ui_children::text(m_children[kLockedLevel], m_lockedText.c_str(), false);
  ui_children::text(m_children[kTextUnlock1], "lng_cup_unlock_now_1", true);
  ui_children::text(m_children[kTextUnlock2], "lng_cup_unlock_now_2", true);
}

void UiControlCupSelectCup::setNew(int32_t on) {
  for (int32_t child : {kStickerRoot, kStickerIcon, kStickerText}) ui_children::show(m_children[child], on != 0);
  ui_children::overrideName(m_children[kStickerIcon], "Stickers.Red");
  ui_children::text(m_children[kStickerText], "lng_cup_new_tracks", true);
}

// The root, image and engine class serve both sets, while the background and level text exist once
// per set and only the matching pair is shown.
void UiControlCupSelectCup::setLevel(int32_t on, int32_t fantasy, int32_t level) {
  const bool shown = on != 0;
  ui_children::show(m_children[kLevelRoot], shown);
  ui_children::show(m_children[kLevelBackgroundClassic], shown && fantasy == 0);
  ui_children::show(m_children[kLevelTextClassic], shown && fantasy == 0);
  ui_children::show(m_children[kLevelBackgroundFantasy], shown && fantasy != 0);
  ui_children::show(m_children[kLevelTextFantasy], shown && fantasy != 0);
  (void)m_levelText.format("%s %d", UiCommon::localised("lng_driver_level"), level + 1);
  // Both texts get the same string, whichever is visible. It is held in a member, so the
  // characters outlive this call.
  ui_children::text(m_children[kLevelTextClassic], m_levelText.c_str(), false);
  ui_children::text(m_children[kLevelTextFantasy], m_levelText.c_str(), false);
  (void)m_ccText.format("%d %s", static_cast<int>(UiPlayerLevels::displayCc(level)), UiCommon::localised("lng_cc"));
  ui_children::text(m_children[kLevelTextCc], m_ccText.c_str(), false);
  ui_children::show(m_children[kLevelTextCc], shown);
  ui_children::show(m_children[kLevelImage], shown);
  // A negative level is raised to 0 before the cast, because -1 as unsigned would ask for blend
  // 4294967295. The clamp covers the blend only: the level text for -1 reads 0.
  ui_children::frame(m_children[kLevelImage], UiPlayerLevels::getLevelBlend(level < 0 ? 0u : static_cast<uint32_t>(level)));
}

// The championship, location and playlist badges, the star icon and the player level badge.
#include "ui/controls/ui_badge_controls.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/system/ui_flow_manager.h"

namespace {
// Shared by the large championship badge and the playlist badge.
const char* const kBannerBadgeChildren[26] = {
    "animation_circle_top",        "animation_circle_top_mat",        "animation_star_left",
    "animation_star_left_mat",     "animation_star_right",            "animation_star_right_mat",
    "animation_banner_main",       "animation_banner_main_mat",       "animation_banner_secondary",
    "animation_banner_sec_mat",    "animation_banner_fold_right",     "animation_banner_fold_right_mat",
    "animation_banner_tail_right", "animation_banner_tail_right_mat", "animation_banner_fold_left",
    "animation_banner_fold_left_mat", "animation_banner_tail_left",   "animation_banner_tail_left_mat",
    "animation_center",            "animation_center_mat",            "animation_left",
    "animation_left_mat",          "animation_right",                 "animation_right_mat",
    "text",                        "sub_text"};
// Indexed by plain numbers in the small badge's setBadge: 0 is the circle, 1 and 3 to 6 the main
// banner with its folds and tails, 2 the secondary banner, 7 and 8 the texts. Moving a name here
// means changing those numbers too.
const char* const kSmallBadgeChildren[9] = {"circle_top_mat",        "banner_main_mat",      "banner_sec_mat",
                                            "banner_fold_right_mat", "banner_tail_right_mat", "banner_fold_left_mat",
                                            "banner_tail_left_mat",  "text",                  "sub_text"};
// The 22 pieces come first and "text" last, at slot 22. setLocation relies on that split.
const char* const kLocationChildren[23] = {
    "animation_circle_top",        "animation_circle_top_mat",       "animation_circle_bottom",
    "animation_circle_bottom_mat", "animation_center",               "animation_center_mat",
    "animation_top",               "animation_top_mat",              "animation_left",
    "animation_left_mat",          "animation_right",                "animation_right_mat",
    "animation_banner_main",       "animation_banner_main_mat",      "animation_banner_fold_right",
    "animation_banner_fold_right_mat", "animation_banner_tail_right", "animation_banner_tail_right_mat",
    "animation_banner_fold_left",  "animation_banner_fold_left_mat", "animation_banner_tail_left",
    "animation_banner_tail_left_mat", "text"};
// Same order as UiControlStarIcon::Child, whose values index the bound children.
const char* const kStarIconChildren[4] = {"background", "star", "flash", "flash_colour"};
const char* const kGemBadgeChildren[2] = {"icon", "title"};
// Same order as UiControlPlayerLevel::Child; a name moved here without its enum value would send
// texts and flags to the wrong child.
const char* const kPlayerLevelChildren[6] = {"background", "background_dlc", "gloss", "text_level", "text_level_dlc", "text_cc"};

// Slots of the banner badges' looks: circle; main banner, folds and tails; secondary; centre;
// title; subtitle.
enum BannerSlot : int32_t { kCircleMat = 1, kMainMat = 7, kSecMat = 9, kFoldRightMat = 11, kTailRightMat = 13,
                            // Each value is the position of a name in kBannerBadgeChildren, for
                            // example 15 for "animation_banner_fold_left_mat". Inserting a name in
                            // that table shifts each later value.
                            kFoldLeftMat = 15, kTailLeftMat = 17, kCentreMat = 19, kTitle = 24, kSubtitle = 25 };
} // namespace

UiControlChampionshipBadge::UiControlChampionshipBadge(KtIUIServices* provider, uint32_t typeCode)
    : UiControlBadge<26>(provider, typeCode, kBannerBadgeChildren) {}

// Sets all the looks and texts or none of them: the method leaves before its first write when
// need() refuses the slots.
void UiControlChampionshipBadge::setBadge(const char* title, const char* subtitle, const char* circle, const char* banner,
                                          const char* secondary, const char* centre) {
  // The list holds exactly the slots written below, which are used without a null test. A new
  // write needs its slot added here as well. The star, left and right pieces are neither required
  // nor touched.
  if (!need({kCircleMat, kMainMat, kSecMat, kFoldRightMat, kTailRightMat, kFoldLeftMat, kTailLeftMat, kCentreMat, kTitle, kSubtitle}))
    return;
  m_children[kCircleMat]->setOverrideName(circle);
  // The five parts of the main banner share one look, so the ribbon cannot end up with mixed
  // colours.
  for (int32_t slot : {kMainMat, kFoldRightMat, kTailRightMat, kFoldLeftMat, kTailLeftMat}) m_children[slot]->setOverrideName(banner);
  m_children[kSecMat]->setOverrideName(secondary);
  m_children[kCentreMat]->setOverrideName(centre);
  m_children[kTitle]->setText(title, true);
  m_children[kSubtitle]->setText(subtitle, true);
}

UiControlChampionshipBadgeSmall::UiControlChampionshipBadgeSmall(KtIUIServices* provider, uint32_t typeCode)
    : UiControlBadge<9>(provider, typeCode, kSmallBadgeChildren) {}

// The nine writes cover the whole name table, so this asks for every child with needAll() instead
// of listing slots.
void UiControlChampionshipBadgeSmall::setBadge(const char* title, const char* subtitle, const char* circle, const char* banner,
                                               const char* secondary) {
  if (!needAll()) return;
  m_children[0]->setOverrideName(circle);
  // Slot 2 is skipped because the secondary banner sits between the main banner and its folds in
  // the table; it takes its own look next.
  for (int32_t slot : {1, 3, 4, 5, 6}) m_children[slot]->setOverrideName(banner);
  m_children[2]->setOverrideName(secondary);
  m_children[7]->setText(title, true);
  m_children[8]->setText(subtitle, true);
}

UiControlLocationBadge::UiControlLocationBadge(KtIUIServices* provider, uint32_t typeCode)
    : UiControlBadge<23>(provider, typeCode, kLocationChildren) {}

// Unlike the banner badges, this gives the look to the plain pieces and the "_mat" pieces alike.
// There is no completeness check up front: each slot goes through the ui_children helpers one by
// one.
void UiControlLocationBadge::setLocation(const char* textKey, const char* overrideName) {
  for (int32_t slot = 0; slot < 22; ++slot) ui_children::overrideName(m_children[slot], overrideName);
  ui_children::text(m_children[22], textKey, true);
}

UiControlPlaylistBadge::UiControlPlaylistBadge(KtIUIServices* provider, uint32_t typeCode)
    : UiControlBadge<26>(provider, typeCode, kBannerBadgeChildren) {}

void UiControlPlaylistBadge::setPlaylist(const char* title, const char* subtitle, const char* circle, const char* banner,
                                         const char* secondary) {
  // The centre slot is left out since it is not written here, so this list asks for nine slots
  // where the championship badge asks for ten.
  if (!need({kCircleMat, kMainMat, kSecMat, kFoldRightMat, kTailRightMat, kFoldLeftMat, kTailLeftMat, kTitle, kSubtitle})) return;
  m_children[kCircleMat]->setOverrideName(circle);
  for (int32_t slot : {kMainMat, kFoldRightMat, kTailRightMat, kFoldLeftMat, kTailLeftMat}) m_children[slot]->setOverrideName(banner);
  m_children[kSecMat]->setOverrideName(secondary);
  m_children[kTitle]->setText(title, true);
  m_children[kSubtitle]->setText(subtitle, true);
}

// ---- star icon ----

UiControlStarIcon::UiControlStarIcon(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<4>(provider, typeCode, kStarIconChildren) {}

// The control's own flag is set first and in every case; only the step to the background depends
// on the children being complete.
void UiControlStarIcon::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (complete()) m_children[kBackground]->setShown(shown);
}

// Here the check comes before the base call, so an incomplete icon keeps its old layer. With layer
// 10 the background gets 10, the star 11 and the flash colour 12.
void UiControlStarIcon::setDrawLayer(int32_t layer) {
  if (!complete()) return;
  UiControl::setDrawLayer(layer);
  m_children[kBackground]->setDrawLayer(layer);
  m_children[kStar]->setDrawLayer(layer + 1);
  m_children[kFlashColour]->setDrawLayer(layer + 2);
}

void UiControlStarIcon::setStarShown(bool shown) {
  if (!needAll()) return;
  m_children[kStar]->setShown(shown ? 1 : 0);
  // The star is held at the middle of its animation, whether it is being shown or hidden.
  m_children[kStar]->setAnimationFrame(0.5f);
}

void UiControlStarIcon::setFlash(bool shown, float t) {
  if (!needAll()) return;
  m_children[kFlash]->setShown(shown ? 1 : 0);
  // Scales t to the first third of the animation: t = 0.5 gives about 0.167 and t = 1 about 0.333.
  // t is not clamped, so the caller keeps it within 0 to 1.
  m_children[kFlash]->setAnimationFrame(t * (1.0f / 3.0f));
  m_children[kFlashColour]->setShown(shown ? 1 : 0);
  // The colour child does not follow t; it stays at a fixed frame while the flash plays.
  m_children[kFlashColour]->setAnimationFrame(0.5f);
}

// ---- player level ----

UiControlPlayerLevel::UiControlPlayerLevel(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<6>(provider, typeCode, kPlayerLevelChildren) {}

// The mode is read only here, so a change of mode becomes visible at the next call of this method
// and not before.
void UiControlPlayerLevel::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (!complete()) return;
  const UiFlowManager* flow = UiFlowManager::instance();
  // Without a flow manager the plain look is used, as in mode 0.
  const int32_t mode = flow != nullptr ? flow->fantasyCups : 0;
  const bool on = shown != 0;
  m_children[kGloss]->setShown(on);
  m_children[kTextCc]->setShown(on);
  m_children[kBackgroundDlc]->setShown(on && mode == 1);
  m_children[kTextLevelDlc]->setShown(on && mode == 1);
  m_children[kBackground]->setShown(on && mode == 0);
  m_children[kTextLevel]->setShown(on && mode == 0);
}

// Both looks get their layers although at most one is visible, so a later switch of mode needs no
// new layering. Layer 5 puts the backgrounds at 5, the gloss and level texts at 6 and the class
// text at 7.
void UiControlPlayerLevel::setDrawLayer(int32_t layer) {
  if (!complete()) return;
  UiControl::setDrawLayer(layer);
  for (int32_t slot : {kBackground, kBackgroundDlc}) m_children[slot]->setDrawLayer(layer);
  for (int32_t slot : {kGloss, kTextLevel, kTextLevelDlc}) m_children[slot]->setDrawLayer(layer + 1);
  m_children[kTextCc]->setDrawLayer(layer + 2);
}

// Writes the level into both looks, so whichever one setShown picks later already has the right
// text. The false flag passes the text as it is, not as a key to localise.
void UiControlPlayerLevel::setLevelText(const char* text) {
  if (!needAll()) return;
  m_children[kTextLevel]->setText(text, false);
  m_children[kTextLevelDlc]->setText(text, false);
}

void UiControlPlayerLevel::setCcText(const char* text) {
  if (needAll()) m_children[kTextCc]->setText(text, false);
}

void UiControlPlayerLevel::setGlossFrame(float frame) {
  if (needAll()) m_children[kGloss]->setAnimationFrame(frame);
}

// ---- gem badge ----

UiControlGemBadge::UiControlGemBadge(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<2>(provider, typeCode, kGemBadgeChildren) {}

void UiControlGemBadge::registerChild(uint32_t id, UiControl* child) {
  // The base call has to come first: it fills the slot that the next line compares with.
  UiControlComposite<2>::registerChild(id, child);
  // The null test matters because a null child would equal an icon slot that is still empty, and
  // the call would then go through a null pointer.
  if (child != nullptr && child == m_children[kIcon]) child->setOverrideName("StarsAndGems.Gems");
}

void UiControlGemBadge::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
  // Looked up again at each call, also when hiding, so a changed game value reaches the caption
  // the next time the badge is shown.
  const GameValueEntry* tag = GameValueDatabase::findValue("ui.base.incentiviseLocTag");
  // the game value is data: any text is only a key to look up, never a format
  ui_children::text(m_children[kTitle], tag != nullptr ? GameValueString::readEntry(tag) : "", true);
}

// The caption is drawn one layer above the icon.
void UiControlGemBadge::setDrawLayer(int32_t layer) {
  ui_children::layer(m_children[kIcon], layer);
  ui_children::layer(m_children[kTitle], layer + 1);
}

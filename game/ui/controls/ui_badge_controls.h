// The decorative badges of the event, results and profile screens: the championship emblems
// (large and small), the location and playlist badges, the collected-star icon and the player's
// level. Each passes the page's looks, texts and frames to named children.
#pragma once

#include "ui/controls/ui_control_composite.h"

#include <cstdint>

#define UI_BADGE_IDENTITY(Class, Code)                                                           \
  static constexpr uint32_t kTypeCode = ktUITypeCode(Code);                                     \
  const char* getClassName() const override { return #Class; }                                  \
  uint32_t getTypeCode() const override { return kTypeCode; }

// Every bound child shows, hides and poses with the badge.
template <int32_t N>
class UiControlBadge : public UiControlComposite<N> {
public:
  using UiControlComposite<N>::UiControlComposite;
  void setShown(uint8_t shown) override {
    UiControl::setShown(shown);
    if (!this->isTrimmed()) this->showAll(shown != 0);
  }
  void setAnimationFrame(float frame) override { this->frameAll(frame); }
};

class UiControlChampionshipBadge : public UiControlBadge<26> {
public:
  UI_BADGE_IDENTITY(UiControlChampionshipBadge, "CCBB")
  explicit UiControlChampionshipBadge(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Looks of the circle, of the main banner with its folds and tails, of the secondary banner
  // and of the centre; the two keys localised. Names are kept, not copied.
  virtual void setBadge(const char* title, const char* subtitle, const char* circle, const char* banner,
                        const char* secondary, const char* centre);
};

class UiControlChampionshipBadgeSmall : public UiControlBadge<9> {
public:
  UI_BADGE_IDENTITY(UiControlChampionshipBadgeSmall, "CCBS")
  explicit UiControlChampionshipBadgeSmall(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  virtual void setBadge(const char* title, const char* subtitle, const char* circle, const char* banner, const char* secondary);
};

class UiControlLocationBadge : public UiControlBadge<23> {
public:
  UI_BADGE_IDENTITY(UiControlLocationBadge, "CLBB")
  explicit UiControlLocationBadge(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Every piece takes the look (null clears them); "text" the key, localised.
  virtual void setLocation(const char* textKey, const char* overrideName);
};

class UiControlPlaylistBadge : public UiControlBadge<26> {
public:
  UI_BADGE_IDENTITY(UiControlPlaylistBadge, "CPBB")
  explicit UiControlPlaylistBadge(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The circle, the main banner with its folds and tails, and the secondary banner take their
  // looks; the other pieces keep theirs.
  virtual void setPlaylist(const char* title, const char* subtitle, const char* circle, const char* banner, const char* secondary);
};

class UiControlStarIcon : public UiControlComposite<4> {
public:
  UI_BADGE_IDENTITY(UiControlStarIcon, "CSIC")
  enum Child : int32_t { kBackground, kStar, kFlash, kFlashColour };
  explicit UiControlStarIcon(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Only the background follows; the star and flash keep their own flags.
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  virtual void setStarShown(bool shown);
  // t from 0 to 1 runs the flash's first 20 frames.
  virtual void setFlash(bool shown, float t);
};

class UiControlPlayerLevel : public UiControlComposite<6> {
public:
  UI_BADGE_IDENTITY(UiControlPlayerLevel, "CPLC")
  enum Child : int32_t { kBackground, kBackgroundDlc, kGloss, kTextLevel, kTextLevelDlc, kTextCc };
  explicit UiControlPlayerLevel(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // Shown: gloss and class text, and the plain look in mode word 0 or the fantasy look in mode 1
  // (neither in any other), chosen afresh at each call.
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
  virtual void setLevelText(const char* text);
  virtual void setCcText(const char* text);
  virtual void setGlossFrame(float frame);
};

// A gem icon with the incentive caption the game value "ui.base.incentiviseLocTag" names.
class UiControlGemBadge : public UiControlComposite<2> {
public:
  UI_BADGE_IDENTITY(UiControlGemBadge, "CGBB")
  enum Child : int32_t { kIcon, kTitle };
  explicit UiControlGemBadge(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The icon takes the gem look as it binds.
  void registerChild(uint32_t id, UiControl* child) override;
  // Icon and caption follow; the caption is the tag's text, empty without the game value.
  void setShown(uint8_t shown) override;
  void setDrawLayer(int32_t layer) override;
};

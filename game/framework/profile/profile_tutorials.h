// The flags of every tutorial, hint, offer and upsell the local player has seen, the count of
// completed races that drives the early game, and the social posts made. Block "Tutorials".
#pragma once

#include "profile_section.h"

class ProfileTutorials : public ProfileSection {
public:
  // The byte flags, in their save order within each group.
  enum Flag : uint32_t {
    kWasVersion1, kCompletedUpdateGift, kCompletedUpdateRemoveEnergy,
    // front end
    kCompletedBoot, kCompletedPerkOne, kCompletedPerkTwo, kCompletedPerks, kCompletedBonuses, kCompletedBonusUnequip,
    kCompletedDriver, kCompletedDriverGems, kCompletedReels, kCompletedDaily, kCompletedVersus, kCompletedBoss,
    kCompletedBossFinal, kCompletedLevelOne, kCompletedLevelTwo, kCompletedLevelThree, kCompletedLevelSkip,
    kCompletedControlsConfirm, kCompletedCc, kCompletedPipIntro, kCompletedPipExplain, kCompletedFantasyIntro,
    kCompletedPerkFirstCoin, kCompletedPerkFirstGem, kCompletedPerkFreeGem, kCompletedHintSafetyCar,
    // in race
    kHasSeenDriverSessionsTutorial, kFirstPurchaseGateApproached, kFirstPitlaneApproachedWhilstDamaged,
    kFirstPolePositionEventPlayed, kFirstRefuelEventPlayed, kFirstEliminationEventPlayed, kFirstGatesEventPlayed,
    kFirstWeaponPickedUp,
    // social
    kHasSetPlayerName, kHasRatedApp, kHasPlayerLinkedGameCenter, kHasPlayerLinkedFacebook, kHasPlayerLikedOnFacebook,
    // store
    kHasSeenWelcomeOffer, kHasSeenWelcomeOfferExtension, kCompletedCoinUpsell,
    kFlagCount
  };
  static constexpr uint32_t kPostKinds = 11;
  struct SocialPost {
    uint8_t hasPosted = 0;
    int32_t time = 0;
    uint32_t messageVariation = 0;
  };

  explicit ProfileTutorials(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  // Reads the block in its layout, or in the older one without "Version2".
  void readBlock(SaveTreeReader& reader);

  bool get(Flag flag) const { return flags[flag] != 0; }
  void set(Flag flag, bool on) { flags[flag] = on ? 1 : 0; }
  void countCompletedEvent(bool completed, bool networkSession);
  // Set 1 is T (64), 2 is G (10), 3 is R (15), any other P (20); indices past a set are ignored.
  void setUpsellShown(int32_t set, uint32_t index, bool value);
  bool isUpsellShown(int32_t set, uint32_t index) const;
  // Whether a post of the kind was made, with its time and message variation (either out may be
  // null); false for a kind past the table.
  bool getSocialPost(uint32_t kind, int32_t* time, uint32_t* variation) const;
  bool hasAnySocialPost() const;
  // The kind posted now (calendar seconds) with that message variation.
  void markSocialPosted(uint32_t kind, uint32_t variation);
  static const char* getSocialPostName(uint32_t kind);
  // 11 when no kind has that name.
  static uint32_t findSocialPostKind(const char* name);

  uint8_t flags[kFlagCount] = {};
  // Whether the purchase-gate prompt may show at all; the options keep it, the save does not.
  uint8_t purchaseGatePrompt = 1;
  uint32_t completeNoofEvents = 0;
  uint32_t numPerkFreeSpins = 0;
  SocialPost posts[kPostKinds];
  uint32_t lastVipOfferDisplay = 0;
  uint32_t shownVipOfferCount = 0;
  uint32_t upsellId = 0;
  uint8_t upsellG[10] = {}, upsellR[15] = {}, upsellP[20] = {}, upsellT[64] = {};

private:
  void readVersion2(SaveTreeReader& reader);
  void readOlder(SaveTreeReader& reader);
  void writePosts(SaveTreeWriter& writer) const;
  void readPosts(SaveTreeReader& reader);
  void writeUpsell(SaveTreeWriter& writer) const;
  void readUpsell(SaveTreeReader& reader);
};

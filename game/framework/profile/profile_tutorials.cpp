// The tutorials section and its "Tutorials" block, in the current and the older layout.
#include "profile_tutorials.h"

#include "profile_tables.h"
#include "save_tree.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
using T = ProfileTutorials;
// Holds which tutorials, offers and upsells the player has seen, and moves them between the byte
// flags and the "Tutorials" save block. Tables pair each save key with a flag, so writing and
// reading walk the same lists and cannot drift apart. Writing produces the "Version2" layout;
// readBlock looks for that block and otherwise takes the older, flatter layout with its renamed
// keys. Both readers share the code for posts and upsells. Reading does not reset first, and some
// values fall back to what the object already holds, so the state before a load matters.
struct FlagKey {
  const char* key;
  T::Flag flag;
};
// "WasVersion1" is read apart (its default is the current value).
constexpr FlagKey kFrontend[] = {
    {"CompletedUpdateGift", T::kCompletedUpdateGift}, {"CompletedUpdateRemoveEnergy", T::kCompletedUpdateRemoveEnergy}};
// Kept apart from kFrontend because the two counters are written between the two groups in the
// "Frontend" block.
constexpr FlagKey kFrontendFlags[] = {
    {"CompletedBoot", T::kCompletedBoot}, {"CompletedPerkOne", T::kCompletedPerkOne}, {"CompletedPerkTwo", T::kCompletedPerkTwo},
    {"CompletedPerks", T::kCompletedPerks}, {"CompletedBonuses", T::kCompletedBonuses},
    {"CompletedBonusUnequip", T::kCompletedBonusUnequip}, {"CompletedDriver", T::kCompletedDriver},
    {"CompletedDriverGems", T::kCompletedDriverGems}, {"CompletedReels", T::kCompletedReels}, {"CompletedDaily", T::kCompletedDaily},
    {"CompletedVersus", T::kCompletedVersus}, {"CompletedBoss", T::kCompletedBoss}, {"CompletedBossFinal", T::kCompletedBossFinal},
    {"CompletedLevelOne", T::kCompletedLevelOne}, {"CompletedLevelTwo", T::kCompletedLevelTwo},
    {"CompletedLevelThree", T::kCompletedLevelThree}, {"CompletedLevelSkip", T::kCompletedLevelSkip},
    {"CompletedControlsConfirm", T::kCompletedControlsConfirm}, {"CompletedCc", T::kCompletedCc},
    {"CompletedPipIntro", T::kCompletedPipIntro}, {"CompletedPipExplain", T::kCompletedPipExplain},
    {"CompletedFantasyIntro", T::kCompletedFantasyIntro}, {"CompletedPerkFirstCoin", T::kCompletedPerkFirstCoin},
    {"CompletedPerkFirstGem", T::kCompletedPerkFirstGem}, {"CompletedPerkFreeGem", T::kCompletedPerkFreeGem},
    {"CompletedHintSafetyCar", T::kCompletedHintSafetyCar}};
// Serves both layouts under the same keys: inside a "Game" block in the current one, directly
// under "Tutorials" in the older one.
constexpr FlagKey kGame[] = {
    {"HasSeenDriverSessionsTutorial", T::kHasSeenDriverSessionsTutorial},
    {"FirstPurchaseGateApproached", T::kFirstPurchaseGateApproached},
    {"FirstPitlaneApproachedWhilstDamaged", T::kFirstPitlaneApproachedWhilstDamaged},
    {"FirstPolePositionEventPlayed", T::kFirstPolePositionEventPlayed}, {"FirstRefuelEventPlayed", T::kFirstRefuelEventPlayed},
    {"FirstEliminationEventPlayed", T::kFirstEliminationEventPlayed}, {"FirstGatesEventPlayed", T::kFirstGatesEventPlayed},
    {"FirstWeaponPickedUp", T::kFirstWeaponPickedUp}};
constexpr FlagKey kSocial[] = {
    {"HasSetPlayerName", T::kHasSetPlayerName}, {"HasRatedApp", T::kHasRatedApp},
    {"HasPlayerLinkedGameCenter", T::kHasPlayerLinkedGameCenter}, {"HasPlayerLinkedFacebook", T::kHasPlayerLinkedFacebook},
    {"HasPlayerLikedOnFacebook", T::kHasPlayerLikedOnFacebook}};
// The older layout's keys that moved or were renamed.
constexpr FlagKey kOlderFrontend[] = {
    {"NotFirstTimeBootOfGame", T::kCompletedBoot}, {"FirstPerkAssigned", T::kCompletedPerks},
    {"FirstPlayAssistBought", T::kCompletedBonuses}, {"CreatedCustomAvatar", T::kCompletedDriver},
    {"GivenGemsForLivery", T::kCompletedDriverGems}};
// "HasRatedApp" is absent here because readOlder takes it from inside "FacebookPosts", not from
// beside these keys.
constexpr FlagKey kOlderSocial[] = {
    {"HasSetPlayerName", T::kHasSetPlayerName}, {"HasPlayerLinkedGameCenter", T::kHasPlayerLinkedGameCenter},
    {"HasPlayerLinkedFacebook", T::kHasPlayerLinkedFacebook}, {"HasPlayerLikedOnFacebook", T::kHasPlayerLikedOnFacebook}};
// The position is the post kind and the text is also the name of its block in the save. Reordering
// changes what a stored kind number means, and renaming an entry makes posts saved under the old
// name unreachable.
const char* const kPostNames[T::kPostKinds] = {
    "Class D License", "Class C License", "Class B License", "Class A License", "Class S License",
    "First Vantor Driver Max Level", "Additional Vantor Driver Max Level", "Custom Driver Max Level", "Legendary Perk",
    "Boss Beaten", "Player Level Up"};

template <size_t N>
void writeFlags(SaveTreeWriter& writer, const FlagKey (&keys)[N], const uint8_t* flags) {
  for (const FlagKey& k : keys) writer.writeBool(k.key, flags[k.flag] != 0);
}
// A key missing from the save turns its flag to 0, even if resetDefaults had set it to 1 for
// skipped tutorials.
template <size_t N>
void readFlags(SaveTreeReader& reader, const FlagKey (&keys)[N], uint8_t* flags) {
  for (const FlagKey& k : keys) reader.readBool(k.key, flags[k.flag], 0);
}
} // namespace

ProfileTutorials::ProfileTutorials(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileTutorials::resetDefaults() {
  // Reduced to exactly 0 or 1, since it is stored straight into the flags below.
  const uint8_t s = tables().tutorialsSkipped != 0 ? 1 : 0;
  // Flags that no later line touches, such as kWasVersion1, kHasRatedApp and the account links,
  // stay 0 even when tutorials are skipped.
  std::memset(flags, 0, sizeof(flags));
  // Runs over a range of the enum, so a flag added between these two names takes the skipped state
  // too unless it is listed as an exception below.
  for (uint32_t f = kCompletedBoot; f <= kCompletedHintSafetyCar; ++f) flags[f] = s;
  // a skipped tutorial still leaves these to be seen
  for (Flag f : {kCompletedLevelOne, kCompletedLevelTwo, kCompletedLevelThree, kCompletedLevelSkip, kCompletedCc,
                 kCompletedPipIntro, kCompletedPipExplain, kCompletedFantasyIntro})
    flags[f] = 0;
  for (uint32_t f = kHasSeenDriverSessionsTutorial; f <= kFirstWeaponPickedUp; ++f) flags[f] = s;
  flags[kHasSetPlayerName] = flags[kHasSeenWelcomeOffer] = flags[kCompletedCoinUpsell] = s;
  // With tutorials skipped the profile looks like one past the early game: 100 completed events
  // here and 3 VIP offers shown below. Otherwise both start at 0.
  completeNoofEvents = s != 0 ? 100 : 0;
  purchaseGatePrompt = 1;
  numPerkFreeSpins = 0;
  for (SocialPost& post : posts) post = SocialPost();
  lastVipOfferDisplay = 0;
  shownVipOfferCount = s != 0 ? 3 : 0;
  upsellId = 0;
  std::memset(upsellG, 0, sizeof(upsellG)), std::memset(upsellR, 0, sizeof(upsellR));
  std::memset(upsellP, 0, sizeof(upsellP)), std::memset(upsellT, 0, sizeof(upsellT));
}

// Races that were not completed and races in a network session leave the count alone.
void ProfileTutorials::countCompletedEvent(bool completed, bool networkSession) {
  if (completed && !networkSession) ++completeNoofEvents;
}

namespace {
// Each return uses the comma operator: it stores the size first, then yields the array. The sizes
// must agree with the arrays in the class and with the tables in writeUpsell and readUpsell.
uint8_t* upsellSet(ProfileTutorials& t, int32_t set, uint32_t& size) {
  switch (set) {
    case 1: return size = 64, t.upsellT;
    case 2: return size = 10, t.upsellG;
    case 3: return size = 15, t.upsellR;
    default: return size = 20, t.upsellP;
  }
}
} // namespace

void ProfileTutorials::setUpsellShown(int32_t set, uint32_t index, bool value) {
  uint32_t size = 0;
  uint8_t* flagsOfSet = upsellSet(*this, set, size);
  // For example, set 2 has 10 entries, so index 9 is stored and index 10 is dropped.
  if (index < size) flagsOfSet[index] = value ? 1 : 0;
}

bool ProfileTutorials::isUpsellShown(int32_t set, uint32_t index) const {
  uint32_t size = 0;
  // The cast lets this const method share upsellSet with the setter; the array is then just read.
  const uint8_t* flagsOfSet = upsellSet(const_cast<ProfileTutorials&>(*this), set, size);
  return index < size && flagsOfSet[index] != 0;
}

const char* ProfileTutorials::getSocialPostName(uint32_t kind) { return kind < kPostKinds ? kPostNames[kind] : nullptr; }

// The match is exact, including case: "Boss Beaten" gives 9. A null name skips the loop and gives
// kPostKinds, which getSocialPostName in turn answers with null.
uint32_t ProfileTutorials::findSocialPostKind(const char* name) {
  for (uint32_t kind = 0; name != nullptr && kind < kPostKinds; ++kind)
    if (std::strcmp(kPostNames[kind], name) == 0) return kind;
  return kPostKinds;
}

void ProfileTutorials::writeBlock(SaveTreeWriter& writer) const {
  writer.beginBlock("Tutorials");
  writer.beginBlock("Version2");
  writer.beginBlock("Frontend");
  writer.writeBool("WasVersion1", flags[kWasVersion1] != 0);
  writeFlags(writer, kFrontend, flags);
  writer.writeUInt("CompleteNoofEvents", completeNoofEvents);
  writer.writeUInt("NumPerkFreeSpins", numPerkFreeSpins);
  writeFlags(writer, kFrontendFlags, flags);
  writer.endBlock();
  writer.beginBlock("Game");
  writeFlags(writer, kGame, flags);
  writer.endBlock();
  writer.beginBlock("Social");
  writeFlags(writer, kSocial, flags);
  // writePosts closes its own block, so a single endBlock for "Social" follows. The reading side
  // needs two.
  writePosts(writer);
  writer.endBlock();
  writer.beginBlock("Store");
  writer.writeBool("HasSeenWelcomeOffer", flags[kHasSeenWelcomeOffer] != 0);
  writer.writeBool("HasSeenWelcomeOfferExtension", flags[kHasSeenWelcomeOfferExtension] != 0);
  writer.writeBool("CompletedCoinUpsell", flags[kCompletedCoinUpsell] != 0);
  writer.writeTimeAsUint64("LastVipOfferDisplay", lastVipOfferDisplay);
  writer.writeUInt("ShownVipOfferCount", shownVipOfferCount);
  writer.endBlock();
  writeUpsell(writer);
  // Closes "Version2"; the next call closes "Tutorials".
  writer.endBlock();
  writer.endBlock();
}

void ProfileTutorials::writePosts(SaveTreeWriter& writer) const {
  writer.beginBlock("FacebookPosts");
  // Kinds never posted are written as well, with their zero values, so the block has the same
  // shape in each save.
  for (uint32_t kind = 0; kind < kPostKinds; ++kind) {
    writer.beginBlock(kPostNames[kind]);
    writer.writeBool("HasPosted", posts[kind].hasPosted != 0);
    writer.writeTime("Time", posts[kind].time);
    writer.writeUInt("MessageVariation", posts[kind].messageVariation);
    writer.endBlock();
  }
  writer.endBlock();
}

void ProfileTutorials::writeUpsell(SaveTreeWriter& writer) const {
  char key[16];
  writer.beginBlock("LoadingUpsell");
  writer.writeUInt("Id", upsellId);
  const struct {
    char letter;
    const uint8_t* set;
    uint32_t size;
  } sets[4] = {{'G', upsellG, 10}, {'R', upsellR, 15}, {'P', upsellP, 20}, {'T', upsellT, 64}};
  for (const auto& s : sets)
    for (uint32_t i = 0; i < s.size; ++i) {
      // Keys are the letter and the index, from "G0" to "G9" and up to "T63", so the buffer of 16
      // has ample room.
      std::snprintf(key, sizeof(key), "%c%u", s.letter, i);
      writer.writeBool(key, s.set[i] != 0);
    }
  writer.endBlock();
}

void ProfileTutorials::readUpsell(SaveTreeReader& reader) {
  char key[16];
  reader.beginBlock("LoadingUpsell");
  // The current value is the default here and for the flags below, so a key missing from the save
  // leaves what the object held.
  reader.readUInt("Id", upsellId, upsellId);
  const struct {
    char letter;
    uint8_t* set;
    uint32_t size;
  } sets[4] = {{'G', upsellG, 10}, {'R', upsellR, 15}, {'P', upsellP, 20}, {'T', upsellT, 64}};
  for (const auto& s : sets)
    for (uint32_t i = 0; i < s.size; ++i) {
      std::snprintf(key, sizeof(key), "%c%u", s.letter, i);
      reader.readBool(key, s.set[i], s.set[i]);
    }
  reader.endBlock();
}

// Leaves "FacebookPosts" open: the older layout keeps "HasRatedApp" in it after the posts.
void ProfileTutorials::readPosts(SaveTreeReader& reader) {
  reader.beginBlock("FacebookPosts");
  for (uint32_t kind = 0; kind < kPostKinds; ++kind) {
    reader.beginBlock(kPostNames[kind]);
    reader.readBool("HasPosted", posts[kind].hasPosted, 0);
    // readTime is given no default, unlike the reads around it, so the time is cleared beforehand
    // and an earlier post's time cannot carry over.
    posts[kind].time = 0;
    reader.readTime("Time", posts[kind].time);
    reader.readUInt("MessageVariation", posts[kind].messageVariation, 0);
    reader.endBlock();
  }
}

void ProfileTutorials::readBlock(SaveTreeReader& reader) {
  reader.beginBlock("Tutorials");
  // The presence of this inner block is the sole test for the layout. Each reader starts with
  // "Tutorials" open and must leave the nesting as it found it, so that the endBlock calls here
  // match.
  if (reader.hasValue("Version2")) {
    reader.beginBlock("Version2");
    readVersion2(reader);
    reader.endBlock();
  } else {
    readOlder(reader);
  }
  reader.endBlock();
}

void ProfileTutorials::readVersion2(SaveTreeReader& reader) {
  reader.beginBlock("Frontend");
  // Falls back to the current value, so a save without this key does not erase what the object
  // already knows.
  reader.readBool("WasVersion1", flags[kWasVersion1], flags[kWasVersion1]);
  readFlags(reader, kFrontend, flags);
  reader.readUInt("CompleteNoofEvents", completeNoofEvents, 0);
  reader.readUInt("NumPerkFreeSpins", numPerkFreeSpins, 0);
  readFlags(reader, kFrontendFlags, flags);
  reader.endBlock();
  reader.beginBlock("Game");
  readFlags(reader, kGame, flags);
  reader.endBlock();
  reader.beginBlock("Social");
  readFlags(reader, kSocial, flags);
  readPosts(reader);
  // Closes "FacebookPosts", which readPosts left open; the next call closes "Social". With just
  // one of them, "Store" would be looked up inside "Social".
  reader.endBlock();
  reader.endBlock();
  reader.beginBlock("Store");
  // The two welcome offer flags keep their current value when missing, while the coin upsell falls
  // to 0. After a reset with tutorials skipped, a save lacking all three leaves
  // kHasSeenWelcomeOffer at 1 and kCompletedCoinUpsell at 0.
  reader.readBool("HasSeenWelcomeOffer", flags[kHasSeenWelcomeOffer], flags[kHasSeenWelcomeOffer]);
  reader.readBool("HasSeenWelcomeOfferExtension", flags[kHasSeenWelcomeOfferExtension], flags[kHasSeenWelcomeOfferExtension]);
  reader.readBool("CompletedCoinUpsell", flags[kCompletedCoinUpsell], 0);
  reader.readTimeAsUint64("LastVipOfferDisplay", lastVipOfferDisplay);
  reader.readUInt("ShownVipOfferCount", shownVipOfferCount, 0);
  reader.endBlock();
  readUpsell(reader);
}

void ProfileTutorials::readOlder(SaveTreeReader& reader) {
  // Remembers where the profile came from: the next save is in the current layout and carries this
  // as "WasVersion1". Flags and counters with no older key, such as kCompletedPerkOne and
  // completeNoofEvents, are not touched here and keep their values.
  flags[kWasVersion1] = 1;
  readFlags(reader, kOlderFrontend, flags);
  readFlags(reader, kGame, flags);
  readFlags(reader, kOlderSocial, flags);
  readPosts(reader);
  reader.readBool("HasRatedApp", flags[kHasRatedApp], 0);
  // Closes "FacebookPosts", so the keys that follow are read directly from "Tutorials".
  reader.endBlock();
  // The older name of what the current layout stores as "CompletedCoinUpsell".
  reader.readBool("ShownCoinMultiplierPurchase", flags[kCompletedCoinUpsell], 0);
  reader.readBool("HasSeenWelcomeOffer", flags[kHasSeenWelcomeOffer], 0);
  lastVipOfferDisplay = 0;
  reader.readTimeAsUint64("LastVipOfferDisplay", lastVipOfferDisplay);
  reader.readUInt("ShownVipOfferCount", shownVipOfferCount, 0);
  readUpsell(reader);
}

// The outputs are filled for any valid kind, even one not yet posted, so the return value tells
// whether they mean anything. A kind past the table leaves them untouched.
bool ProfileTutorials::getSocialPost(uint32_t kind, int32_t* time, uint32_t* variation) const {
  if (kind >= kPostKinds) return false;
  if (time != nullptr) *time = posts[kind].time;
  if (variation != nullptr) *variation = posts[kind].messageVariation;
  return posts[kind].hasPosted != 0;
}

bool ProfileTutorials::hasAnySocialPost() const {
  for (const SocialPost& post : posts)
    if (post.hasPosted != 0) return true;
  return false;
}

void ProfileTutorials::markSocialPosted(uint32_t kind, uint32_t variation) {
  if (kind >= kPostKinds) return;
  // Replaces the whole record, so posting a kind again keeps just the latest time and variation.
  // The clock's 64-bit seconds are narrowed to the 32 bits the record holds.
  posts[kind] = SocialPost{1, static_cast<int32_t>(tables().currentTime()), variation};
}

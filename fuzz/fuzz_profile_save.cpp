// Saved profiles: the input prints a save text (blocks and keys named from the sections' own
// names, values of any kind and range), which is parsed and the lead player's profile loads it. Every index the
// profile keeps must then lie in its table or hold its default, and a second save and load must
// change nothing.
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// One input byte modulo the count picks a name, so the list must stay within 256 entries for all
// of them to be reachable. Names such as "n64", "perk_256" or "Track9" carry numbers that the
// reader has to range-check.
const char* const kNames[] = {
    "Stats", "Driver", "Tutorials", "Analytics", "Experience", "GameOptions", "Difficulty", "UnlockSave", "Energy", "Level",
    "Version2", "EquipedPerks", "EquipedPlayAssists", "Assist 0", "Assist 2", "Spinner", "Id", "Effect Id", "Lifetime",
    "PlayerName", "n0", "n1", "n2", "n64", "r1", "Infinite", "Experience", "FantasyExperience", "Default", "Vantor", "Custom",
    "Perk 0", "Perk 2", "GameControlType", "GameControlTypeNto", "AudioOn", "MusicOn", "ControlTiltSensitivity",
    "FacebookPosting", "GatesActive", "EventDone", "EventDone2", "CurrentState", "Frontend", "Game", "Social", "Store",
    "LoadingUpsell", "FacebookPosts", "Boss Beaten", "HasPosted", "Time", "MessageVariation", "WasVersion1",
    "CompleteNoofEvents", "CompletedDriverGems", "CompletedDriver", "HasRatedApp", "T63", "G9", "DailyPrize", "CurrentDay",
    "LastAward", "DailyPaidTime", "RequiresGenerate", "Track4", "BestPositions", "Harbour Loop", "Drivers",
    "TotalRaceTime", "License", "Stars", "Gems", "GlobalDifficulty", "LastVipOfferDisplay", "Saves", "Unlocks", "Perks",
    "perk_0", "perk_1", "perk_256", "Value", "Tracks", "Goals", "Goal 0", "Goal 2", "DescriptionBits0", "DescriptionBits3",
    "UnlockHistory", "UnlockId0", "UnlockId4", "EventGeneration", "GeneratedEvents", "HistoryEvents", "Track0", "Racemode0",
    "Track9", "Racemode9", "Cups", "FantasyCups", "Progress", "H0", "H31", "PerkUnlocks", "SlotId", "P0", "P14",
    "SpecialOffers", "SaveCreated", "OldShopPack", "old_0", "HashId", "AchievementCounters", "IsVip"};
constexpr uint32_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// Reads the input front to back and yields zeros once it is used up, so callers need no length
// checks.
struct Input {
  const uint8_t* data;
  size_t left;
  uint8_t byte() { return left != 0 ? (--left, *data++) : 0; }
  // The first byte ends up highest: 01 02 and then the end of the input gives 0x0102000000000000.
  uint64_t word() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }
};

// Turns the input into writer calls: an operation byte, a name byte, then whatever the operation
// needs. Each round takes at least one byte, so the loop ends. Blocks may be closed too early or
// left open here; the caller closes those still open.
void build(Input& in, SaveTreeWriter& writer) {
  while (in.left != 0) {
    const uint8_t op = in.byte();
    const char* name = kNames[in.byte() % kNameCount];
    switch (op % 4) {
      // The name byte is read before the switch, so closing a block uses one up as well.
      case 0: writer.beginBlock(name); break;
      case 1: writer.endBlock(); break;
      case 2: {
        // any type, any bits: the reader decides what it accepts
        const uint8_t type = in.byte() % 9;
        const uint64_t bits = in.word();
        // A block is not a value, so this type becomes an empty block, opened and closed at once.
        if (type == kSaveBlock) writer.beginBlock(name), writer.endBlock();
        else if (type == kSaveFloat) {
          // The bits are reinterpreted, not converted, so NaN and infinity can turn up as values.
          double real;
          std::memcpy(&real, &bits, sizeof(real));
          writer.writeFloat(name, static_cast<float>(real), 0.0f, 1.0f);
        } else if (type == kSaveString) {
          // Only 8 of the 24 bytes are filled, so the text is terminated whatever the bits hold.
          char text[24] = {};
          std::memcpy(text, &bits, sizeof(bits));
          writer.writeString(name, text);
        } else if (type == kSaveBool) writer.writeBool(name, (bits & 1) != 0);
        else if (type == kSaveInt) writer.writeInt(name, static_cast<int32_t>(bits));
        else if (type == kSaveUInt) writer.writeUInt(name, static_cast<uint32_t>(bits));
        else if (type == kSaveTime) writer.writeTime(name, static_cast<int32_t>(bits));
        else if (type == kSaveUInt64) writer.writeUInt64(name, bits);
        else writer.writeEmpty(name);
        break;
      }
      default: {
        // The length is at most 39, which leaves the last of the 40 bytes zero as terminator. A
        // zero byte among those read ends the string sooner.
        char text[40] = {};
        const uint8_t length = in.byte() % sizeof(text);
        for (uint8_t i = 0; i < length; ++i) text[i] = static_cast<char>(in.byte());
        writer.writeString(name, text);
        break;
      }
    }
  }
}

// Aborts in every build, where assert would vanish under NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

// The profile's blocks as printed.
std::string print(const Player& player) {
  std::string buffer(102400, '\0');
  SaveTreeWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  player.save(writer);
  // A cut or unbalanced text would make the later comparison of two saves meaningless.
  check(!writer.hasOverflowed() && writer.isBalanced());
  return buffer.substr(0, writer.length());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small fixed tables, filled on the first run and shared by the rest. The limits in the checks
  // below, such as track < 2 and raceMode == 0, follow from these counts and must change with
  // them.
  static ProfileTables tables = [] {
    ProfileTables t;
    t.driverCount = 2;
    std::strcpy(t.driverNames[0], "Default");
    std::strcpy(t.driverNames[1], "Vantor");
    t.energyCapacity[0] = t.energyCapacity[1] = 3;
    t.trackCount = 1;
    std::strcpy(t.trackNames[0], "Harbour Loop");
    t.gemsForCustomOutfit = 10;
    t.knownPerkCount = 1;
    t.knownPerks[0] = 7;
    // The second track row has no name, yet it counts as a row, so index 1 is in range below.
    static const char* const tracks[] = {"Harbour Loop", nullptr};
    static const char* const modes[] = {"Race"};
    t.unlockNames[kUnlockTracks] = {2, tracks};
    t.unlockNames[kUnlockRaceModes] = {1, modes};
    t.cupTables[0].count = 40;  // more cups than the record has words
    for (ProfileTables::CupInfo& cup : t.cupTables[0].cups) cup = {4, 1u << 3, 6};
    return t;
  }();
  // Kept between runs and used for both parses of a run. A reader holds a pointer to it, so a
  // reader is finished with before the next parse.
  static SaveTreeParser parser(&KtMemorySystem::getDefault());
  Input in{data, size};
  std::string text(1 << 16, '\0');
  SaveTreeWriter textWriter(text.data(), static_cast<uint32_t>(text.size()));
  // Blocks the input left open are closed afterwards, so that a missing end does not by itself
  // spoil the text.
  build(in, textWriter);
  while (!textWriter.isBalanced()) textWriter.endBlock();
  PlayerProfile profile(&tables);
  Player player;
  player.profile = &profile;
  const bool parsed = parser.parse(text.data(), textWriter.length()) == 0;
  // A text that fails to parse still goes through load, with a reader over no tree, and the
  // profile must pass the same checks.
  SaveTreeReader reader(parsed ? &parser : nullptr);
  player.load(reader);
  const ProfileDriver& d = profile.driver;
  // -1 stands for no driver; with two drivers in the tables the accepted values are -1, 0 and 1.
  check(d.driver >= -1 && d.driver < static_cast<int32_t>(tables.driverCount));
  for (int8_t e : d.energy) check(e >= 0);
  check(profile.analytics.currentState >= 0 && profile.analytics.currentState <= ProfileAnalytics::kLastState);
  check(profile.stats.currentDay < ProfileStats::kDailyDays);
  check(profile.gameOptions.controlType >= 0 && profile.gameOptions.controlType <= 4);
  check(profile.gameOptions.tiltSensitivity >= 0.0f && profile.gameOptions.tiltSensitivity <= 1.0f);
  check(profile.difficulty.globalDifficulty <= 3);
  check(std::strlen(d.playerName) <= 16);
  // the unlock record: every row it names lies in its table, the reveal slot in its list
  const ProfileUnlocks& u = profile.unlocks;
  check(u.perkSlotId <= ProfileUnlocks::kPerkReveal);
  // A track of -1 marks an empty entry, whose race mode is not looked at. Otherwise track 0 or 1
  // with race mode 0 passes, and track 2 aborts.
  for (const GeneratedEvent& e : u.generatedEvents)
    check(e.track == -1 || (e.track >= 0 && e.track < 2 && e.raceMode == 0));
  for (const GeneratedEvent& e : u.historyEvents) check(e.track == -1 || (e.track >= 0 && e.track < 2 && e.raceMode == 0));
  // Runs from one below to one past the 40 cups, so both edges of the range are queried; the
  // answers do not matter, only that the calls return.
  for (int32_t c = -1; c <= 40; ++c) (void)u.getCupStars(c), (void)u.getNextEventInCup(c);
  (void)u.getCurrentCup(), (void)u.getTotalCupStars(), (void)u.getNextEventGlobalIndex();
  for (int32_t goal = 0; goal < 4; ++goal) (void)u.getGoalId(static_cast<uint32_t>(goal));
  // The comparison starts from the profile's own save, not from the input text, because loading
  // may drop or clamp what the input held.
  const std::string first = print(player);
  check(parser.parse(first.data(), static_cast<uint32_t>(first.size())) == 0);
  SaveTreeReader again(&parser);
  // Loads into the same player, not a fresh one, so an entry added to what is there instead of
  // replacing it would show in the second print.
  player.load(again);
  check(!again.hasError());
  check(print(player) == first);
  return 0;
}

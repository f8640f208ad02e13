// The things the player sees and owns, from the perk data file: perks grouped in classes and
// listed by rarity, play assists, driver outfits (jumpsuits) and kart liveries, each indexed by
// its "AddrId" in its catalogue.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "progression/perks/perk_nodes.h"

#include <cstdint>

class KtIAllocPool;

// The order of the WeaponFlags bits, of FirePowerup's options and of the per-weapon perk events.
enum PerkWeapon : int32_t {
  kPerkWeaponHoming, kPerkWeaponRicochet, kPerkWeaponEnergy, kPerkWeaponOverdrive, kPerkWeaponBubbleTrap,
  kPerkWeaponBalloon, kPerkWeaponBounce, kPerkWeaponWetWeather, kPerkWeaponSafetyCar, kPerkWeaponBottleRocket,
  kPerkWeaponTailwind, kPerkWeaponStatic, kPerkWeaponRainCloud, kPerkWeaponTeleport, kPerkWeaponCount
};

namespace PerkWeapons {
// The power-up kind of a weapon, 19 (none) past the fourteen.
int32_t powerupKind(int32_t weapon);
} // namespace PerkWeapons

class Entrant;

struct PerkVanity {
  // The option index of a code, 40 when the code is not in the table.
  static int32_t optionFromCode(uint32_t code);
  // The cosmetic option of a slot type for an entrant: of the outfit, livery and (for a local
  // player) equipped perks whose VanityType is type, the one at hash mod their count; 0 for none.
  static int32_t pickOption(const Entrant& entrant, uint32_t hash, int32_t type);
};

class PerkClass : public PerkObject {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  PerkClass* prevClass = nullptr;
  PerkClass* nextClass = nullptr;
  const char* LocName = "";
  const char* IconTga = "";
};

class PerkDescription : public PerkObject {
  KT_DECLARE_TYPE()

public:
  enum Rarity : int32_t { kCommon, kUncommon, kRare, kSuperRare, kUnknownRarity };
  static constexpr uint32_t kMaxBullets = 5;
  // Reads the attributes, then joins the perk catalogue and its rarity list.
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  PerkClass* getPerkClass() const;
  PerkDescription* prevOfRarity = nullptr;
  PerkDescription* nextOfRarity = nullptr;
  int32_t Rarity = kUnknownRarity;
  int32_t Level = -1;
  uint16_t WeaponFlags = 0;
  uint8_t CategoryFlags = 0;
  uint8_t MiscFlags = 0;
  const char* LocDesc = "";
  int32_t bulletCount = 0;
  const char* bullets[kMaxBullets] = {};
  int32_t VanityType = 0;
  int32_t VanityOption = 40;
};

class AssistDescription : public PerkObject {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  const char* LocDesc = "";
  uint8_t MiscFlags = 0;
};

class JumpsuitDescription : public PerkObject {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  const char* LocDesc = "";
  uint16_t WeaponFlags = 0;
  uint8_t MiscFlags = 0;
  int32_t VanityType = 0;
  int32_t VanityOption = 40;
};

class LiveryDescription : public PerkObject {
  KT_DECLARE_TYPE()

public:
  void load(const KtIXmlTreeNode& element, uint32_t id, PerkNodesDatabase& database) override;
  const char* LocDesc = "";
  uint16_t WeaponFlags = 0;
  uint8_t MiscFlags = 0;  // the file's liveries carry none
  int32_t VanityType = 0;
  int32_t VanityOption = 40;
};

// A catalogue by AddrId. A second description with an AddrId already indexed is refused
// (logged): the first stays the one a lookup finds.
template <class T>
class PerkCatalogue {
public:
  explicit PerkCatalogue(KtIAllocPool* pool) : m_map(pool) {}
  T* find(uint32_t addrId) {
    T** found = m_map.find(addrId);
    return found != nullptr ? *found : nullptr;
  }
  // 0, 17 for an AddrId already indexed, 28 when full (65535), 12 without memory.
  [[nodiscard]] KtErrorCode insert(T* description);
  uint32_t count() const { return m_map.count(); }
  KtHashMap<uint32_t, T*>& map() { return m_map; }

private:
  KtHashMap<uint32_t, T*> m_map;
};

class PerkDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  explicit PerkDatabase(KtIAllocPool* pool);
  virtual ~PerkDatabase();
  PerkDatabase(const PerkDatabase&) = delete;
  PerkDatabase& operator=(const PerkDatabase&) = delete;
  // The singleton's lookups; null without a database or for an unknown id.
  static PerkDatabase* get() { return s_instance; }
  static PerkDescription* findDescription(uint32_t id);
  // The last description added with that rarity (3, 2 or 1; any other value the Common list)
  // and the list's count; the list goes on through each entry's prevOfRarity.
  PerkDescription* getRarityList(int32_t rarity, uint32_t* count = nullptr) const;
  // The class (rarity) list from its first description on, going on through nextOfRarity; any
  // class outside 0-3 gives class 0.
  PerkDescription* getClassList(int32_t perkClass, uint32_t* count = nullptr) const;
  // Indexes the description and, for a rarity 0-3, appends it to that list.
  void add(PerkDescription* description, PerkNodesDatabase& database);
  // A class is listed as it is made (its AddrId is not read yet).
  void addClass(PerkClass* perkClass);
  uint32_t getClassCount() const { return m_classCount; }
  PerkClass* getLastClass() const { return m_lastClass; }
  PerkCatalogue<PerkDescription> perks;

private:
  static PerkDatabase* s_instance;
  PerkDescription* m_rarity[4] = {};
  PerkDescription* m_rarityFirst[4] = {};
  uint32_t m_rarityCount[4] = {};
  PerkClass* m_lastClass = nullptr;
  uint32_t m_classCount = 0;
};

class AssistDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  explicit AssistDatabase(KtIAllocPool* pool);
  virtual ~AssistDatabase();
  AssistDatabase(const AssistDatabase&) = delete;
  AssistDatabase& operator=(const AssistDatabase&) = delete;
  static AssistDatabase* get() { return s_instance; }
  static AssistDescription* findAssist(uint32_t effectId);
  PerkCatalogue<AssistDescription> assists;

private:
  static AssistDatabase* s_instance;
};

class JumpsuitDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  explicit JumpsuitDatabase(KtIAllocPool* pool);
  virtual ~JumpsuitDatabase();
  JumpsuitDatabase(const JumpsuitDatabase&) = delete;
  JumpsuitDatabase& operator=(const JumpsuitDatabase&) = delete;
  static JumpsuitDatabase* get() { return s_instance; }
  static JumpsuitDescription* findJumpsuit(uint32_t id);
  PerkCatalogue<JumpsuitDescription> jumpsuits;

private:
  static JumpsuitDatabase* s_instance;
};

class LiveryDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  explicit LiveryDatabase(KtIAllocPool* pool);
  virtual ~LiveryDatabase();
  LiveryDatabase(const LiveryDatabase&) = delete;
  LiveryDatabase& operator=(const LiveryDatabase&) = delete;
  static LiveryDatabase* get() { return s_instance; }
  static LiveryDescription* findLivery(uint32_t id);
  PerkCatalogue<LiveryDescription> liveries;

private:
  static LiveryDatabase* s_instance;
};

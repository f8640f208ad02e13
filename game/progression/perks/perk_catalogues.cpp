// The perk, assist, outfit and livery catalogues and the loading of their descriptions.
#include "progression/perks/perk_catalogues.h"

#include "base/core/kt_log.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "framework/database/driver_database_entries.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_nodes_database.h"
#include "ui/controls/ui_perk_lookups.h"
#include "ui/framework/ui_requests.h"

#include <cstring>

// Fills perk, assist, outfit and livery descriptions from XML elements and keeps them findable by
// AddrId. Each load reads its attributes and then enters the description in the matching
// catalogue; perks are also chained by rarity. The latest database of each kind registers itself
// as the current instance, and the static find functions go through that pointer, returning null
// when there is none. Other code here builds on those look-ups: the choice of a vanity option and
// the functions that PerkDatabase lends to the menus.
KT_DEFINE_TYPE(PerkClass, "PerkClass", &PerkObject::s_typeInfo);
KT_DEFINE_TYPE(PerkDescription, "PerkDescription", &PerkObject::s_typeInfo);
KT_DEFINE_TYPE(AssistDescription, "AssistDescription", &PerkObject::s_typeInfo);
KT_DEFINE_TYPE(JumpsuitDescription, "JumpsuitDescription", &PerkObject::s_typeInfo);
KT_DEFINE_TYPE(LiveryDescription, "LiveryDescription", &PerkObject::s_typeInfo);
KT_DEFINE_TYPE(PerkDatabase, "PerkDatabase", &KtOtiNullClass);
KT_DEFINE_TYPE(AssistDatabase, "AssistDatabase", &KtOtiNullClass);
KT_DEFINE_TYPE(JumpsuitDatabase, "JumpsuitDatabase", &KtOtiNullClass);
KT_DEFINE_TYPE(LiveryDatabase, "LiveryDatabase", &KtOtiNullClass);

PerkDatabase* PerkDatabase::s_instance = nullptr;
AssistDatabase* AssistDatabase::s_instance = nullptr;
JumpsuitDatabase* JumpsuitDatabase::s_instance = nullptr;
LiveryDatabase* LiveryDatabase::s_instance = nullptr;

using namespace PerkAttributes;

namespace {
// An attribute value goes through the database's copyText instead of being kept as a pointer into
// the element. The fallback is stored as given, so it must outlive the description; the callers
// pass literals.
const char* text(const KtIXmlTreeNode& element, const char* name, PerkNodesDatabase& database, const char* fallback) {
  const char* value = element.getAttributeValue(name);
  return value != nullptr ? database.copyText(value) : fallback;
}

// A missing attribute gives kVanityOptions rather than 0, which keeps it apart from a code that
// maps to option 0.
int32_t vanityOption(const KtIXmlTreeNode& element) {
  uint32_t code = 0;
  return readUInt(element, "VanityOption", code) ? PerkVanity::optionFromCode(code) : static_cast<int32_t>(PerkCodes::kVanityOptions);
}

// Indexes a description; a refused one is logged and stays out of every list.
template <class T>
bool index(PerkCatalogue<T>& catalogue, T* description, const char* kind, PerkNodesDatabase& database) {
  // The catalogue keeps the first description of an AddrId. A later one is noted as a failure, and
  // the false result stops add before it touches the rarity chains.
  const KtErrorCode code = catalogue.insert(description);
  if (code == 0) return true;
  database.noteFailure(code);
  KtLog::warning("GAME", "Perks: %s %u (node %u) is not indexed (%s)\n", kind, description->AddrId, description->id,
                 code == KtErr::kAlreadyExists ? "its AddrId is taken" : KtError::name(code));
  return false;
}
} // namespace

int32_t PerkWeapons::powerupKind(int32_t weapon) {
  // Indexed by weapon number, so the order matters: weapon 3 gives kind 5. Numbers outside the
  // range give 19.
  static const int32_t kKinds[kPerkWeaponCount] = {1, 0, 2, 5, 4, 11, 12, 6, 3, 17, 13, 14, 16, 15};
  return weapon >= 0 && weapon < kPerkWeaponCount ? kKinds[weapon] : 19;
}

int32_t PerkVanity::optionFromCode(uint32_t code) { return static_cast<int32_t>(PerkCodes::vanityIndex(code)); }

// Collects the options of the wanted type from the outfit, the livery and the equipped perks, in
// that order, and lets the hash choose. With three matches, hash 7 gives 7 % 3 = 1, the second
// one. The same hash and equipment give the same option.
int32_t PerkVanity::pickOption(const Entrant& entrant, uint32_t hash, int32_t type) {
  // Room for one outfit, one livery and three perk slots; another source needs a larger array.
  int32_t options[5];
  uint32_t count = 0;
  const DriverLiveryDatabaseEntry* outfit = entrant.getDriverLivery();
  if (const JumpsuitDescription* j = outfit != nullptr ? JumpsuitDatabase::findJumpsuit(outfit->EffectKey) : nullptr; j != nullptr && j->VanityType == type)
    options[count++] = j->VanityOption;
  const KartLiveryDatabaseEntry* livery = entrant.getKartLivery();
  if (const LiveryDescription* l = livery != nullptr ? LiveryDatabase::findLivery(livery->EffectKey) : nullptr; l != nullptr && l->VanityType == type)
    options[count++] = l->VanityOption;
  const Player* player = entrant.player;
  // Equipped perks are read from the profile, so for an entrant whose player is not local only the
  // outfit and livery count.
  if (player != nullptr && player->isLocal() && player->profile != nullptr)
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const PerkDescription* perk = PerkDatabase::findDescription(player->profile->driver.getEquippedPerk(static_cast<int32_t>(entrant.driverRow), slot));
      if (perk != nullptr && perk->VanityType == type) options[count++] = perk->VanityOption;
    }
  // The empty case is tested first, as a remainder by 0 is undefined. Its result 0 looks the same
  // to the caller as a chosen option 0.
  return count == 0 ? 0 : options[hash % count];
}

template <class T>
KtErrorCode PerkCatalogue<T>::insert(T* description) {
  // Looked up first so that a taken AddrId is reported as kAlreadyExists, which index turns into
  // its own log text.
  if (m_map.find(description->AddrId) != nullptr) return KtErr::kAlreadyExists;
  return m_map.insert(description->AddrId, description);
}

void PerkClass::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkObject::load(element, nodeId, database);
  LocName = text(element, "LocName", database, "");
  IconTga = text(element, "IconTga", database, "");
}

void PerkDescription::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkObject::load(element, nodeId, database);
  static const char* const kRarities[4] = {"Common", "Uncommon", "Rare", "SuperRare"};
  // The position in the table is the stored value, so "Rare" gives 2. The match is exact and
  // case-sensitive; a missing or unknown word leaves Rarity as it was.
  const char* rarity = element.getAttributeValue("Rarity");
  for (int32_t r = 0; rarity != nullptr && r < 4; ++r)
    if (std::strcmp(rarity, kRarities[r]) == 0) Rarity = r;
  (void)readInt(element, "Level", Level);
  LocDesc = text(element, "LocDesc", database, "");
  WeaponFlags = static_cast<uint16_t>(readFlagPicture(element, "WeaponFlags", 14));
  CategoryFlags = static_cast<uint8_t>(readFlagPicture(element, "CategoryFlags", 4));
  MiscFlags = static_cast<uint8_t>(readFlagPicture(element, "MiscFlags", 2));
  // forEachPiece reports the total number of pieces while the callback stores only the first
  // kMaxBullets, so comparing the two reveals how many were dropped.
  const uint32_t pieces = forEachPiece(element.getAttributeValue("LocBullets"), [&](const char* piece) {
    if (bulletCount < static_cast<int32_t>(kMaxBullets)) bullets[bulletCount++] = database.copyText(piece);
  });
  if (pieces > kMaxBullets)
    KtLog::warning("GAME", "Perks: perk %u has %u bullets, the ones past %u are ignored\n", AddrId, pieces, kMaxBullets);
  (void)readInt(element, "VanityType", VanityType);
  VanityOption = vanityOption(element);
  // Comes last because add files the perk by its AddrId and Rarity, both of which must already be
  // read. Without a perk database the description is loaded but cannot be found by id.
  if (PerkDatabase* perks = database.getPerkDatabase()) perks->add(this, database);
}

// The cast rests on the type check. The comparison is exact, so a parent of any other type, even
// one derived from PerkClass, gives null.
PerkClass* PerkDescription::getPerkClass() const {
  return parent != nullptr && parent->getType() == &PerkClass::s_typeInfo ? static_cast<PerkClass*>(parent) : nullptr;
}

void AssistDescription::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkObject::load(element, nodeId, database);
  LocDesc = text(element, "LocDesc", database, "");
  MiscFlags = static_cast<uint8_t>(readFlagPicture(element, "MiscFlags", 2));
  // The result can be dropped: index has already logged a refusal, and assists have no further
  // lists to join.
  if (AssistDatabase* assists = database.getAssistDatabase()) (void)index(assists->assists, this, "assist", database);
}

void JumpsuitDescription::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkObject::load(element, nodeId, database);
  LocDesc = text(element, "LocDesc", database, "");
  WeaponFlags = static_cast<uint16_t>(readFlagPicture(element, "WeaponFlags", 14));
  MiscFlags = static_cast<uint8_t>(readFlagPicture(element, "MiscFlags", 2));
  (void)readInt(element, "VanityType", VanityType);
  VanityOption = vanityOption(element);
  // Entered after the base load, which has to have set the AddrId the catalogue uses as its key.
  if (JumpsuitDatabase* jumpsuits = database.getJumpsuitDatabase()) (void)index(jumpsuits->jumpsuits, this, "jumpsuit", database);
}

void LiveryDescription::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkObject::load(element, nodeId, database);
  LocDesc = text(element, "LocDesc", database, "");
  WeaponFlags = static_cast<uint16_t>(readFlagPicture(element, "WeaponFlags", 14));
  (void)readInt(element, "VanityType", VanityType);
  VanityOption = vanityOption(element);
  if (LiveryDatabase* liveries = database.getLiveryDatabase()) (void)index(liveries->liveries, this, "livery", database);
}

namespace {
// The menus order perks by rarity, the rarest first.
bool perkSortValue(int32_t perkId, int32_t& sortValue) {
  const PerkDescription* perk = PerkDatabase::findDescription(static_cast<uint32_t>(perkId));
  // An unknown id returns false and leaves sortValue untouched.
  if (perk == nullptr) return false;
  sortValue = perk->Rarity;
  return true;
}

// The perk controls' look-ups.
const PerkDescription* findPerk(uint32_t id) { return PerkDatabase::findDescription(id); }

UiPerkLook perkLook(const PerkDescription& perk) {
  const PerkClass* perkClass = perk.getPerkClass();
  // A perk outside any class gets an empty icon name, not null.
  return {perk.Rarity, perkClass != nullptr ? perkClass->IconTga : ""};
}

const UiPerkLookups kPerkLookups{&findPerk, &perkLook};
} // namespace

// Becomes the current database at once, replacing an earlier one. The functions handed to the
// menus are static and find their data through s_instance, so they need no object of their own.
PerkDatabase::PerkDatabase(KtIAllocPool* pool) : perks(pool) {
  s_instance = this;
  UiPopupRequest::setPerkSortLookup(&perkSortValue);
  UiPerkLookups::install(&kPerkLookups);
}

PerkDatabase::~PerkDatabase() {
  // A database that has been replaced must leave the pointer and the menus' look-ups alone, as
  // they now serve the newer one.
  if (s_instance != this) return;
  s_instance = nullptr;
  UiPopupRequest::setPerkSortLookup(nullptr);
  UiPerkLookups::install(nullptr);
}

PerkDescription* PerkDatabase::findDescription(uint32_t id) { return s_instance != nullptr ? s_instance->perks.find(id) : nullptr; }

// Returns the perk added last, from which prevOfRarity leads back to the first: after A, B and C
// the caller gets C, then B, then A. A rarity outside 0 to 3 is read as 0, and count may be null.
PerkDescription* PerkDatabase::getRarityList(int32_t rarity, uint32_t* count) const {
  const int32_t r = rarity >= 1 && rarity <= 3 ? rarity : 0;
  if (count != nullptr) *count = m_rarityCount[r];
  return m_rarity[r];
}

// Reads the same rarity chains as getRarityList from the other end: the index is a rarity, the
// result is the perk added first, and nextOfRarity leads on to later ones.
PerkDescription* PerkDatabase::getClassList(int32_t perkClass, uint32_t* count) const {
  const int32_t c = perkClass >= 0 && perkClass <= 3 ? perkClass : 0;
  if (count != nullptr) *count = m_rarityCount[c];
  return m_rarityFirst[c];
}

void PerkDatabase::add(PerkDescription* description, PerkNodesDatabase& database) {
  if (!index(perks, description, "perk", database)) return;
  const int32_t r = description->Rarity;
  if (r < 0 || r > 3) return;  // found by id, listed nowhere
  // Appends to a doubly linked chain. Adding A and then B with rarity 1 leaves m_rarityFirst[1] at
  // A, m_rarity[1] at B, each linked to the other, and a count of 2.
  description->prevOfRarity = m_rarity[r];
  if (m_rarity[r] != nullptr) m_rarity[r]->nextOfRarity = description;
  else m_rarityFirst[r] = description;
  m_rarity[r] = description;
  ++m_rarityCount[r];
}

// Chains classes in the order added, with m_lastClass as the newest. A class may be added only
// once: a second add straight after the first would link it to itself.
void PerkDatabase::addClass(PerkClass* perkClass) {
  perkClass->prevClass = m_lastClass;
  if (m_lastClass != nullptr) m_lastClass->nextClass = perkClass;
  m_lastClass = perkClass;
  ++m_classCount;
}

AssistDatabase::AssistDatabase(KtIAllocPool* pool) : assists(pool) { s_instance = this; }
AssistDatabase::~AssistDatabase() {
  // Cleared only while it still points here, so destroying a replaced database does not hide its
  // successor.
  if (s_instance == this) s_instance = nullptr;
}
// Before a database exists, or after it is gone, the answer is null, just as for an unknown id.
AssistDescription* AssistDatabase::findAssist(uint32_t effectId) { return s_instance != nullptr ? s_instance->assists.find(effectId) : nullptr; }

JumpsuitDatabase::JumpsuitDatabase(KtIAllocPool* pool) : jumpsuits(pool) { s_instance = this; }
JumpsuitDatabase::~JumpsuitDatabase() {
  if (s_instance == this) s_instance = nullptr;
}
JumpsuitDescription* JumpsuitDatabase::findJumpsuit(uint32_t id) { return s_instance != nullptr ? s_instance->jumpsuits.find(id) : nullptr; }

LiveryDatabase::LiveryDatabase(KtIAllocPool* pool) : liveries(pool) { s_instance = this; }
LiveryDatabase::~LiveryDatabase() {
  if (s_instance == this) s_instance = nullptr;
}
LiveryDescription* LiveryDatabase::findLivery(uint32_t id) { return s_instance != nullptr ? s_instance->liveries.find(id) : nullptr; }

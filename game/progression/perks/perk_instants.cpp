// The perk instants: what each does to its target entrant, and the feedback events they post.
#include "progression/perks/perk_instants.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/game_clock.h"
#include "framework/kart_view.h"
#include "framework/message_system.h"
#include "progression/entrants/currency_change_log.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/event/race_view.h"
#include "progression/powerups/powerup_actions.h"
#include "progression/powerups/powerup_kind.h"

#include <cstring>

// Carries out a perk's one-shot effects on an entrant: awards, damage, repair, boosts, and giving,
// firing, clearing or stealing power-ups. PerkInstants::make picks the class from the type name in
// the data, load reads its attributes after the base class has read its own, and execute acts
// through the target's wallet, KartView or PowerupActions. Several effects then go through
// postFeedback, which records the last feedback and sends it on the message bus. A missing kart,
// power-up manager or message bus is tolerated, but the effects on a kart need a KartView to
// exist.
KT_DEFINE_TYPE(PerkInstantAwardPowerup, "PerkInstantAwardPowerup", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantAwardStars, "PerkInstantAwardStars", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantAwardXP, "PerkInstantAwardXP", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantClearInventory, "PerkInstantClearInventory", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantDamage, "PerkInstantDamage", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantDeductStars, "PerkInstantDeductStars", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantFirePowerup, "PerkInstantFirePowerup", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantRecover, "PerkInstantRecover", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantStealPowerup, "PerkInstantStealPowerup", &PerkInstant::s_typeInfo);
KT_DEFINE_TYPE(PerkInstantTriggerBoost, "PerkInstantTriggerBoost", &PerkInstant::s_typeInfo);

using namespace PerkAttributes;

namespace {
// The header comes first because post() is given its address together with the size of the whole
// record, payload included.
struct FeedbackRecord {
  MessageRecord header;
  MessagePerkInstantEffectTriggered payload;
};
MessagePerkInstantEffectTriggered g_lastFeedback;
uint32_t g_feedbackCount = 0;

// The code passed in equals the instant's row in the table of make(), counted from 0: 1 for
// AwardStars, 3 for ClearInventory, 4 for Damage, 5 for DeductStars, 7 for Recover and 8 for
// StealPowerup. Keep the two in step when adding a type.
void postFeedback(Entrant* target, int32_t code, int32_t feedback) {
  FeedbackRecord record{{}, {target, code, feedback}};
  // The copy and the count are updated before the bus is looked up, so lastFeedback() and
  // feedbackCount() also work when no message system exists.
  g_lastFeedback = record.payload;
  ++g_feedbackCount;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, "MessagePerkInstantEffectTriggered", sizeof(record));
}

// Folds "no entrant" and "entrant without a kart" into one null, so each execute needs a single
// test before touching the kart.
Kart* kartOf(const Entrant* entrant) { return entrant != nullptr ? entrant->kart : nullptr; }

// Gives every class a creation function of the same signature, which is what lets the table in
// make() hold them as plain function pointers.
template <class T>
PerkInstant* makeIn(KtIAllocPool* pool) {
  return ktPoolNew<T>(pool);
}
} // namespace

namespace PerkInstants {
PerkInstant* make(const char* type, KtIAllocPool* pool) {
  static const struct {
    const char* type;
    PerkInstant* (*make)(KtIAllocPool*);
  } kTypes[] = {{"AwardPowerup", &makeIn<PerkInstantAwardPowerup>}, {"AwardStars", &makeIn<PerkInstantAwardStars>},
                {"AwardXP", &makeIn<PerkInstantAwardXP>},           {"ClearInventory", &makeIn<PerkInstantClearInventory>},
                {"Damage", &makeIn<PerkInstantDamage>},             {"DeductStars", &makeIn<PerkInstantDeductStars>},
                {"FirePowerup", &makeIn<PerkInstantFirePowerup>},   {"Recover", &makeIn<PerkInstantRecover>},
                {"StealPowerup", &makeIn<PerkInstantStealPowerup>}, {"TriggerBoost", &makeIn<PerkInstantTriggerBoost>}};
  // The match is exact and case-sensitive. The null test guards strcmp, so a null type matches no
  // row and falls through to the plain PerkInstant below, as an unknown name does.
  for (const auto& entry : kTypes)
    if (type != nullptr && std::strcmp(type, entry.type) == 0) return entry.make(pool);
  return makeIn<PerkInstant>(pool);
}

// Refers to the one shared record, which the next feedback overwrites; copy it to keep it.
const MessagePerkInstantEffectTriggered& lastFeedback() { return g_lastFeedback; }
uint32_t feedbackCount() { return g_feedbackCount; }
} // namespace PerkInstants

void PerkInstantAwardPowerup::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readInt(element, "Option", Option);
  (void)readBool(element, "StackUp", StackUp);
}

// Option counts from 1 here: 1 gives the homing weapon (weapon 0), 14 the teleport (weapon 13) and
// 15 the triple homing projectile. Any other value, 0 included, rolls a power-up instead.
void PerkInstantAwardPowerup::execute(Entrant* target, Entrant*) const {
  Kart* kart = kartOf(target);
  PowerupActions* manager = PowerupActions::installed();
  if (kart == nullptr || manager == nullptr) return;
  const RaceView* race = RaceView::get();
  // Without a race view there is no tutorial to respect, and the award goes ahead.
  if (race != nullptr && race->isTutorialActive()) return;  // the tutorial hands out its own
  if (Option >= 1 && Option <= kPerkWeaponCount) (void)manager->givePowerup(*kart, PerkWeapons::powerupKind(Option - 1), 1, StackUp ? 1 : 0);
  else if (Option == 15) (void)manager->givePowerup(*kart, kTripleHomingProjectile, 1, StackUp ? 1 : 0);
  else (void)manager->rollPowerup(*kart, kPowerupNone);  // as a pick-up would
}

void PerkInstantAwardStars::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readInt(element, "Award", Award);
}

// Needs only the entrant, not a kart. The change is logged as a positive amount, where
// PerkInstantDeductStars logs a negative one under the same last argument, 8.
void PerkInstantAwardStars::execute(Entrant* target, Entrant*) const {
  if (target == nullptr) return;
  target->currencies.requestAward(RaceCurrencyWallet::kStars, static_cast<uint32_t>(Award));
  GateSupport::logCurrencyChange(target, Award, 8);
  postFeedback(target, 1, MessagePerkInstantEffectTriggered::kCoins);
}

void PerkInstantAwardXP::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readInt(element, "Amount", Amount);
}

// Unlike the star award, this neither logs the change nor posts feedback.
void PerkInstantAwardXP::execute(Entrant* target, Entrant*) const {
  if (target != nullptr) target->currencies.requestAward(1, static_cast<uint32_t>(Amount));
}

void PerkInstantClearInventory::execute(Entrant* target, Entrant*) const {
  // The kart is optional: an entrant without one has nothing cleared but still gets the feedback.
  if (Kart* kart = kartOf(target)) KartView::get()->clearHeldPowerup(*kart);
  if (target != nullptr) postFeedback(target, 3, MessagePerkInstantEffectTriggered::kBad);
}

void PerkInstantDamage::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readUInt(element, "Amount", Amount);
}

void PerkInstantDamage::execute(Entrant* target, Entrant* source) const {
  if (target == nullptr) return;
  if (Kart* kart = kartOf(target)) KartView::get()->applyDamage(*kart, static_cast<float>(Amount), 5, kartOf(source));
  // Raised after the damage is applied, so perks reacting to event 132 see the kart already hit.
  // An Amount of 0 raises no event, yet the feedback below is still posted; a target without a
  // kart gets both the event and the feedback.
  if (Amount != 0) target->perkMachine.handleEvent(PerkEvent{132, target, source});
  postFeedback(target, 4, MessagePerkInstantEffectTriggered::kBad);
}

void PerkInstantDeductStars::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readUInt(element, "Amount", Amount);
}

void PerkInstantDeductStars::execute(Entrant* target, Entrant*) const {
  if (target == nullptr) return;
  // the wallet floors the spend at 0
  target->currencies.requestSpend(RaceCurrencyWallet::kStars, Amount, RaceCurrencies::Callback(), false);
  // Amount is unsigned, so it is converted before the minus sign: 30 is logged as -30. This is the
  // amount asked for, whatever the wallet held.
  GateSupport::logCurrencyChange(target, -static_cast<int32_t>(Amount), 8);
  postFeedback(target, 5, MessagePerkInstantEffectTriggered::kBad);
}

void PerkInstantFirePowerup::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readInt(element, "Option", Option);
}

void PerkInstantFirePowerup::execute(Entrant* target, Entrant* source) const {
  Kart* kart = kartOf(target);
  PowerupActions* manager = PowerupActions::installed();
  if (kart == nullptr || manager == nullptr) return;
  // Option counts from 0 here, unlike in PerkInstantAwardPowerup: 0 is homing, 13 is teleport, and
  // 14 or a negative value becomes kPowerupNone, which is still handed to fireAs.
  const int32_t kind = Option >= 0 && Option < kPerkWeaponCount ? PerkWeapons::powerupKind(Option) : kPowerupNone;
  // aimed at the source when another entrant fired it
  manager->fireAs(*kart, kind, source != target ? kartOf(source) : nullptr, static_cast<float>(GameClock::getRealTime()));
}

void PerkInstantRecover::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readUInt(element, "Amount", Amount);
}

void PerkInstantRecover::execute(Entrant* target, Entrant*) const {
  Kart* kart = kartOf(target);
  // The feedback depends on repair() returning true, so a target without a kart, or a repair that
  // reports false, stays silent.
  if (kart != nullptr && KartView::get()->repair(*kart, static_cast<float>(Amount))) postFeedback(target, 7, MessagePerkInstantEffectTriggered::kGood);
}

// The target is the one robbed and the source the one who receives.
void PerkInstantStealPowerup::execute(Entrant* target, Entrant* source) const {
  Kart* from = kartOf(target);
  Kart* to = kartOf(source);
  int32_t kind = 0, count = 0;
  // Fills kind and count before anything changes, and the last test keeps the target's power-up in
  // place when the source has no kart to take it.
  if (from != nullptr && KartView::get()->heldPowerupOf(*from, kind, count) && to != nullptr) {
    // Clearing comes before giving; kind and count are already held in locals, so the stack can
    // still be rebuilt on the other kart.
    KartView::get()->clearHeldPowerup(*from);
    PowerupActions* manager = PowerupActions::installed();
    if (manager != nullptr && manager->givePowerup(*to, kind, 1, 0) != 0) {
      // Reads back what the receiver now holds, because its count may be changed only if that is
      // the stolen kind. Stealing a stack of 3 gives one, then sets the count to 3; if another
      // kind is held, its count is left alone.
      int32_t given = 0, givenCount = 0;
      (void)KartView::get()->heldPowerupOf(*to, given, givenCount);
      if (given == kind) KartView::get()->setHeldCount(*to, count);  // the stolen stack, not one
    }
  }
  // Posted whether or not anything was taken, so an empty-handed target is notified too.
  if (target != nullptr) postFeedback(target, 8, MessagePerkInstantEffectTriggered::kBad);
}

void PerkInstantTriggerBoost::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkInstant::load(element, nodeId, database);
  (void)readInt(element, "Option", Option);
}

void PerkInstantTriggerBoost::execute(Entrant* target, Entrant*) const {
  // Indexed by Option: the three words differ only in their low bits, so Option 2 applies
  // 0x14000004.
  static const uint32_t kWords[3] = {0x14000001u, 0x14000002u, 0x14000004u};
  Kart* kart = kartOf(target);
  // The range test protects the array read; an Option outside 0 to 2 does nothing, and no feedback
  // is posted in either case.
  if (kart != nullptr && Option >= 0 && Option <= 2) KartView::get()->applyBoost(*kart, kWords[Option]);
}

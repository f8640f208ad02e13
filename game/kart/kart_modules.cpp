// The kart's small modules that act on the rest of the kart: the collision-ghost word, the
// material switch, the jostle events and the last-place hint.
#include "kart/kart.h"

#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "world/render/kt_model_component.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kGhostGroup = 7;
// Set on an opponent's slot after a jostle. update adds dt to it, so the slot reopens when the sum
// reaches 0: at 0.02 s a step, after about 150 steps.
constexpr float kJostleLock = -3.0f;
constexpr int32_t kLastPlaceHint = 26;
constexpr float kHintHold = 3.0f;  // a shown hint stays at least this long

const GameValueEntry* s_lastPositionTime = nullptr;
const GameValueEntry* s_minDistance = nullptr;
// Shared by the modules of all karts. Only start of a local player's kart writes it; for any other
// kart start returns first and leaves the value alone.
bool s_hintAllowed = false;

float lastPositionTime() { return KartParameterTable::readNumber(s_lastPositionTime); }
} // namespace

// Clearing bit 0 alone does not end the ghosting: from 3, toggle(1) leaves 2, which matches
// neither branch, so the boxes stay in the ghost group until the word is 0.
void KartGhostFlags::applyGroups() {
  if (kart == nullptr) return;
  if ((flags & 1u) != 0) {
    kart->getPhysics().setCollisionGroup(kGhostGroup);
  } else if (flags == 0) {
    kart->getPhysics().restoreCollisionGroups();
  }
}

void KartGhostFlags::reset() {
  flags = 0;
  if (kart != nullptr) kart->getPhysics().restoreCollisionGroups();
}

void KartGhostFlags::set(uint32_t word) {
  flags = word;
  applyGroups();
}

void KartGhostFlags::toggle(uint32_t bits) {
  flags ^= bits;
  applyGroups();
}

// An unknown mode such as 3 ends as 0 and returns before applyTechnique, so the model keeps the
// technique it had. Without an owner the mode is still recorded, but no technique is.
void KartMaterialModule::setMode(int32_t newMode) {
  mode = newMode;
  const char* name = newMode == 1 ? "default" : newMode == 2 ? "chrome" : newMode == 4 ? "ghost" : nullptr;
  if (name == nullptr) {
    mode = 0;
    return;
  }
  applyTechnique(name);
}

void KartMaterialModule::applyTechnique(const char* name) {
  if (kart == nullptr) return;
  // Only the pointer is kept, so the name has to outlive the module's use of it; setMode passes
  // string literals, which do.
  technique = name;
  // The driver's parts join once the animation controller drives them; the body now.
  if (kart->getModel() != nullptr) kart->getModel()->setTechniques(name, name);
}

KartJostleModule::KartJostleModule() : m_delegate(MessageDelegate::Callback::fromMember(this, &KartJostleModule::onCollision)) {}

KartJostleModule::~KartJostleModule() { shutdown(); }

void KartJostleModule::initialise(Kart& owner) {
  kart = &owner;
  // A hash of 0 stands for not subscribed; the test keeps a repeated initialise from subscribing
  // the same delegate twice.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_delegate.hash == 0)
    (void)bus->subscribe("KARTTOKARTCOLLISION", &m_delegate);  // no jostles without a bus
}

void KartJostleModule::update(float dt) {
  for (float& timer : timers) timer += dt;
}

void KartJostleModule::reset() {
  for (float& timer : timers) timer = 0.0f;
}

void KartJostleModule::shutdown() {
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_delegate.hash != 0) bus->unsubscribe(m_delegate.hash, &m_delegate);
  // Cleared even when the bus is already gone, so a second shutdown does nothing more and a later
  // initialise can subscribe again.
  m_delegate.hash = 0;
  kart = nullptr;
}

void KartJostleModule::onCollision(MessageRecord* record) {
  // The size is checked before the cast, since a shorter record would be read past its end.
  if (record == nullptr || record->size < sizeof(KartPairMessage)) return;
  const auto* pair = reinterpret_cast<const KartPairMessage*>(record);
  if (kart == nullptr || pair->kart != kart || pair->other == nullptr) return;
  Entrant* mine = kart->getEntrant();
  const Entrant* theirs = pair->other->getEntrant();
  if (mine == nullptr || theirs == nullptr || theirs->slotIndex < 0 || theirs->slotIndex >= kSlots) return;
  float& timer = timers[theirs->slotIndex];
  if (timer < 0.0f) return;  // locked since the last jostle with this opponent
  if (MessageSystem* bus = MessageSystem::get()) {
    KartPairMessage jostle;
    jostle.kart = kart;
    jostle.other = pair->other;
    bus->post(&jostle.header, "KART_JOSTLE", sizeof(jostle));
  }
  mine->perkMachine.handleEvent(PerkEvent{54, mine, const_cast<Entrant*>(theirs)});
  // Locks the slot even when no bus took the message, because the perk event has been raised by
  // then.
  timer = kJostleLock;
}

bool KartTutorialModule::hintAllowed() { return s_hintAllowed; }

void KartTutorialModule::initialise(Kart& owner) {
  kart = &owner;
  // Looked up again at each initialise: a new game-value database drops the old handles.
  s_lastPositionTime = GameValueDatabase::findValue("tutorials.lastPositionTime");
  s_minDistance = GameValueDatabase::findValue("kart_global.race.12th_pos_min_distance_to_score");
  if (owner.getEntrant() != nullptr && owner.getEntrant()->player != nullptr && owner.getEntrant()->player->remote == 0) reset();
}

void KartTutorialModule::reset() {
  active = false;
  lastPlaceCountdown = lastPositionTime();
}

void KartTutorialModule::start() {
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr || entrant->player == nullptr || entrant->player->remote != 0) return;  // a local player's hint only
  const KartSystem* system = KartSystem::get();
  const RaceManagerSystem* race = system != nullptr ? system->raceManager : nullptr;
  s_hintAllowed = race != nullptr && race->raceMode != nullptr && std::strcmp(race->raceMode, "Gates") == 0;
  active = true;
}

void KartTutorialModule::post(int32_t flag) const {
  if (MessageSystem* bus = MessageSystem::get()) {
    // addressed to the racer who is to see it
    struct {
      MessageRecord header;
      const Entrant* entrant;
      uint32_t kind;
      uint32_t flag;
    } message{{}, kart != nullptr ? kart->getEntrant() : nullptr, kLastPlaceHint, static_cast<uint32_t>(flag)};
    bus->post(&message.header, "OSDONSCREENMESSAGE", sizeof(message));
  }
}

void KartTutorialModule::update(float dt) {
  if (!active || kart == nullptr) return;
  const KartSystem* system = KartSystem::get();
  const int32_t count = system != nullptr ? system->getKartCount() : 0;
  if (s_hintAllowed && KartParameterTable::readNumber(s_minDistance) > 0.0f && count > 1) {
    // Positions count from 0: among 12 karts the last is 11 and the one ahead of it 10. Any better
    // place restarts the countdown.
    if (kart->getRacePosition().position < count - 1) {
      lastPlaceCountdown = lastPositionTime();
      // Turns the shown time into the wait before hiding: 1 s shown gives -2, so 2 s remain; 5 s
      // shown gives -0.01, the cap that keeps the value negative so that the branch below posts
      // the hide.
      if (lastPlaceHintTime > 0.0f) lastPlaceHintTime = std::fmin(lastPlaceHintTime - kHintHold, -0.01f);
    } else {
      const Kart* ahead = nullptr;
      for (int32_t i = 0; i < count && ahead == nullptr; ++i)
        if (system->getKart(i)->getRacePosition().position == count - 2) ahead = system->getKart(i);
      if (ahead != nullptr &&
          ahead->getRacePosition().raceDistance - kart->getRacePosition().raceDistance > KartParameterTable::readNumber(s_minDistance)) {
        // Runs only while the gap exceeds the minimum; a smaller gap pauses the countdown rather
        // than restarting it.
        lastPlaceCountdown -= dt;
        if (lastPlaceCountdown <= 0.0f) {
          lastPlaceCountdown = lastPositionTime();
          // A hint waiting to hide is also below 0, so it is shown again and its pending hide is
          // dropped.
          if (lastPlaceHintTime <= 0.0f) {
            post(1);
            lastPlaceHintTime = 0.01f;
          }
        }
      }
    }
  }
  if (lastPlaceHintTime > 0.0f) {
    lastPlaceHintTime += dt;
  } else if (lastPlaceHintTime < 0.0f) {
    lastPlaceHintTime += dt;
    if (lastPlaceHintTime >= 0.0f) {
      lastPlaceHintTime = 0.0f;
      post(0);
    }
  }
}

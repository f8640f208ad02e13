// Purchase and shortcut gates as players see and hear them: the three shader parameters for the
// local player, the sale effects, and the cues on a borrowed sound object.
#include "race/objects/purchase_gates.h"
#include "race/objects/shortcut_gates.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_flow_messages.h"
#include "race/flow/race_flow_system.h"
#include "framework/race_settings.h"
#include "race/pickups/pickup_component.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "ui/utils/utils_material.h"
#include "world/kt_world_object_component.h"

KT_DEFINE_TYPE(PurchaseGateVisual, "PurchaseVisual", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(PurchaseGateAudible, "PurchaseAudible", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(ShortcutGateVisual, "ShortcutVisual", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(ShortcutGateAudible, "ShortcutAudible", &KtGameComponent::s_typeInfo);

namespace {
constexpr float kGateRefusalQuiet = 3.0f;  // seconds between two refusal cues of one entrant
// Follows on from the purchase gates' effects, which take 11 to 14 in
// PurchaseGateVisual::onBought().
constexpr uint32_t kShortcutEffect = 15;
// The position in these two tables matters: ShortcutGateVisual::initialise() numbers the four
// names here 0 to 3 and the daily ones 4 to 6, and uses those numbers as bits of visibleGroups.
const char* const kShortcutGroups[4] = {"gate_shortcut_8m", "gate_shortcut_12m", "gate_shortcut_16m", "starcoin"};
const char* const kDailyGroups[3] = {"gate_daily_8m", "gate_daily_12m", "gate_daily_16m"};

// Finds the component of type T on the same game object, or null without a parent. The cast relies
// on the search being made by T's own type info.
template <class T>
T* gateSibling(const KtGameComponent& component) {
  return component.parent != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(component.parent, &T::s_typeInfo)) : nullptr;
}

// A colour game value as four floats; w replaces the fourth when not negative.
KtVector4 gateColour(const char* key, float w = -1.0f) {
  KtVector4 c = gameValueColourOf(key);
  if (w >= 0.0f) c.w = w;
  return c;
}

// A float rather than a bool because it goes straight into the w of the shader's offset vector.
float gateMirrorSwitch() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr && store->rules.modifiers[RaceSettings::kMirrorMode] != 0 ? 1.0f : 0.0f;
}

// Maps a kind to the x of the shader offset in steps of an eighth: kinds 1 to 4 give 0.25, 0.375,
// 0.5 and 0.625. Kind 0 and anything above 4 share 0.875.
float purchaseKx(uint32_t kind) { return kind == 0 || kind > 4 ? 0.875f : static_cast<float>(kind - 1) * 0.125f + 0.25f; }

// The last entrant, in entrant order, that a local player drives.
Entrant* gateLocalEntrant() {
  Entrant* found = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    if (entrant->player != nullptr && entrant->player->isLocal()) found = entrant;
  return found;
}

// The effect is placed with the buyer's kart transform, not the gate's, so a buyer without a kart
// gets none.
void playGateEffect(uint32_t kind, const KtGameComponent& owner, const Entrant* buyer) {
  RaceSystemVFXSpawner* spawner = RaceSystemVFXSpawner::get();
  if (spawner == nullptr || buyer == nullptr || buyer->kart == nullptr) return;
  (void)spawner->play(kind, reinterpret_cast<uintptr_t>(&owner), 1, *buyer->kart->getWorldTransform());
}

// Posts cue on the audible's sound object, borrowing one (placed at the gate) the first time and
// whenever the pooled one went to another owner.
void postGateCue(const KtGameComponent& self, AudioObjectManager* objects, SharedSoundObject*& sound, int32_t cue, int32_t mode,
                 Entrant* entrant) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  // The tag is the low 32 bits of the component's address. Comparing it with the sound object's
  // owner tells whether the pool has since lent the object to someone else.
  const uint32_t tag = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&self));
  if ((sound == nullptr || sound->owner != tag) && objects != nullptr) {
    sound = objects->acquire(tag);
    // The position is set only when an object is borrowed; later cues on the same object reuse it.
    const KtMatrix4* transform = gameplayObjectTransform(self);
    if (player != nullptr && sound != nullptr && transform != nullptr) player->moveSoundObject(sound->object, transform->col[3]);
  }
  // The cue is still posted when no sound object could be borrowed, with null in its place.
  if (player != nullptr) (void)player->postEvent(cue, 409, 409, 409, 5, mode, 3, entrant, nullptr, 0, sound != nullptr ? sound->object : nullptr, 1);
}

// The refusal rule: true (and the time kept) when the entrant's last refusal cue is over 3 s old.
bool refusalDue(float* lastRefusal, const Entrant* entrant) {
  // slotIndex indexes the audible's array of 12 times, so an entrant outside that range gets no
  // cue rather than a write past the end.
  if (entrant == nullptr || entrant->slotIndex < 0 || entrant->slotIndex >= 12) return false;
  const float now = GameClock::getRaceTime();
  float& last = lastRefusal[entrant->slotIndex];
  // The gap must be more than three seconds: after a cue at 10.0 a refusal at 13.0 stays silent
  // and one at 13.1 sounds. The time is kept only for a cue that is due, so repeated refusals do
  // not prolong the silence.
  if (!(now > last + kGateRefusalQuiet)) return false;
  last = now;
  return true;
}
} // namespace

// Each successful call adds one mesh group to the set that write() updates. A group the model
// lacks uses up no slot, and a full set refuses further groups.
bool GateShaderValues::bind(KtModelComponent* model, const char* meshGroup) {
  if (model == nullptr || groups == kGroups) return false;
  const int32_t group = model->findMeshGroup(meshGroup);
  if (group < 0) return false;
  const char* const names[3] = {"m_effectColour", "m_rimColour", "m_voffset"};
  // The result is dropped because a mesh group may lack one of the parameters; write() tests each
  // handle before using it.
  for (uint32_t i = 0; i < 3; ++i) (void)Utils::findShaderParam(model, group, names[i], &handles[groups][i]);
  ++groups;
  return true;
}

void GateShaderValues::write(KtModelComponent* model, const KtVector4& effect, const KtVector4& rim, const KtVector4& offset) {
  // The values and the write count are kept even without a model, so they show what the gate last
  // asked for whether or not anything is drawn.
  effectColour = effect, rimColour = rim, voffset = offset;
  ++writes;
  if (model == nullptr) return;
  const KtVector4* values[3] = {&effectColour, &rimColour, &voffset};
  for (uint32_t g = 0; g < groups; ++g)
    for (uint32_t i = 0; i < 3; ++i)
      if (handles[g][i].isValid()) Utils::setShaderParam(model, handles[g][i], *values[i]);
}

PurchaseGateVisual::PurchaseGateVisual(PurchaseGateManager* owner) : manager(owner) {
  boughtListener.delegate = GameplayListener<GateEntrantLap>::Callback::fromMember(this, &PurchaseGateVisual::onBought);
  if (manager != nullptr) manager->visuals.add(this);
}

PurchaseGateVisual::~PurchaseGateVisual() {
  if (manager != nullptr) manager->visuals.remove(this);
}

KtErrorCode PurchaseGateVisual::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = gateSibling<PurchaseGateNetwork>(*this);
  model = gateSibling<KtModelComponent>(*this);
  // Looked up once here and not again on activation, so the entrants and their players have to be
  // in place before this component is initialised.
  localEntrant = gateLocalEntrant();
  (void)shader.bind(model, "gate_purchase");
  return 0;
}

KtErrorCode PurchaseGateVisual::activate() {
  // The listeners are members linked into the network's lists by address, so each link here needs
  // its unlink in deactivate() before the component goes away.
  if (network != nullptr) {
    network->onBought.link(&boughtListener);
    network->onRefused.link(&refusedListener);
    network->onOpened.link(&openedListener);
  }
  return 0;
}

KtErrorCode PurchaseGateVisual::deactivate() {
  if (network != nullptr) {
    network->onBought.unlink(&boughtListener);
    network->onRefused.unlink(&refusedListener);
    network->onOpened.unlink(&openedListener);
  }
  return 0;
}

void PurchaseGateVisual::update() {
  if (localEntrant == nullptr || network == nullptr) return;
  const float mirror = gateMirrorSwitch();
  // A closed gate keeps the displayKind of its last opening, so its x still shows that kind. The z
  // of 0 sets it apart from an open gate, which writes 1.
  if (network->isOpen() == 0) {
    shader.write(model, gateColour("gates.purchase.visual.cantafford_colour"),
                 gateColour("gates.purchase.visual.outer_rim_cant_afford_colour", 0.0f), KtVector4{purchaseKx(displayKind), 0.0f, 0.0f, mirror});
    return;
  }
  displayKind = network->getOpenKind();
  const Entrant* shown = CameraSystem::findEntrantInViewport(0);
  // The price's position in the step list becomes a shader offset in eighths, so slot 3 gives
  // 0.375. With no entrant in viewport 0 it is 0.
  const float slot = shown != nullptr ? static_cast<float>(network->getPriceIndexSlot()) * 0.125f : 0.0f;
  const KtVector4 offset{purchaseKx(displayKind), slot, 1.0f, mirror};
  // Affordability is judged for the local player's entrant, even when viewport 0 follows another
  // one.
  if (!network->canAfford(localEntrant)) {
    shader.write(model, gateColour("gates.purchase.visual.cantafford_colour"), gateColour("gates.purchase.visual.outer_rim_cant_afford_colour", 0.0f),
                 offset);
    return;
  }
  const char* const kindColours[5] = {nullptr, "gates.purchase.visual.bottle_colour", "gates.purchase.visual.weather_colour",
                                      "gates.purchase.visual.tailwind_colour", "gates.purchase.visual.teleport_colour"};
  // This check has to come before the table is indexed: entry 0 is null and there is no entry past
  // 4. Returning here leaves the previous shader values in place.
  if (displayKind == 0 || displayKind > 4) return;  // nothing to show it sells
  shader.write(model, gateColour(kindColours[displayKind]), gateColour("gates.purchase.visual.outer_rim_colour", 1.0f), offset);
}

void PurchaseGateVisual::onBought(GateEntrantLap sale) {
  // Uses the kind that update() last displayed, so the effect matches what the gate was showing.
  // Kinds 1 to 4 play effects 11 to 14.
  if (displayKind >= 1 && displayKind <= 4) playGateEffect(displayKind + 10, *this, sale.entrant);
}

PurchaseGateAudible::PurchaseGateAudible(PurchaseGateManager* owner) : manager(owner) {
  // Far enough in the past that an entrant's first refusal sounds even at race time 0.
  for (float& t : lastRefusal) t = -1e30f;
  boughtListener.delegate = GameplayListener<GateEntrantLap>::Callback::fromMember(this, &PurchaseGateAudible::onBought);
  refusedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &PurchaseGateAudible::onRefused);
  openedListener.delegate = GameplayListener<GateKindEntrant>::Callback::fromMember(this, &PurchaseGateAudible::onOpened);
  if (manager != nullptr) manager->audibles.add(this);
}

PurchaseGateAudible::~PurchaseGateAudible() {
  if (manager != nullptr) manager->audibles.remove(this);
}

KtErrorCode PurchaseGateAudible::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = gateSibling<PurchaseGateNetwork>(*this);
  return 0;
}

KtErrorCode PurchaseGateAudible::activate() {
  if (network != nullptr) {
    network->onBought.link(&boughtListener);
    network->onRefused.link(&refusedListener);
    network->onOpened.link(&openedListener);
  }
  return 0;
}

KtErrorCode PurchaseGateAudible::deactivate() {
  if (network != nullptr) {
    network->onBought.unlink(&boughtListener);
    network->onRefused.unlink(&refusedListener);
    network->onOpened.unlink(&openedListener);
  }
  return 0;
}

void PurchaseGateAudible::onBought(GateEntrantLap sale) {
  // Cue and count are recorded before posting, so they advance even when there is no audio player.
  lastCue = kBoughtCue, ++cues;
  postGateCue(*this, manager != nullptr ? manager->audioObjects : nullptr, soundObject, kBoughtCue, 1, sale.entrant);
}

void PurchaseGateAudible::onRefused(Entrant* entrant) {
  // A refusal inside the quiet time changes neither lastCue nor the count.
  if (!refusalDue(lastRefusal, entrant)) return;
  lastCue = kRefusedCue, ++cues;
  postGateCue(*this, manager != nullptr ? manager->audioObjects : nullptr, soundObject, kRefusedCue, 1, entrant);
}

void PurchaseGateAudible::onOpened(GateKindEntrant) {
  RaceFlowSystem* flow = RaceFlowSystem::get();
  // Gates that open before the race is running do so silently; without this check each such
  // opening would play its cue.
  if (flow == nullptr || flow->getRaceFlowState() < static_cast<int32_t>(eRaceRunning)) return;
  lastCue = kOpenedCue, ++cues;
  // An opening belongs to no single entrant, so null is passed, and the mode is 2 where sales and
  // refusals use 1.
  postGateCue(*this, manager != nullptr ? manager->audioObjects : nullptr, soundObject, kOpenedCue, 2, nullptr);
}

ShortcutGateVisual::ShortcutGateVisual(ShortcutGateManager* owner) : manager(owner) {
  boughtListener.delegate = GameplayListener<GateEntrantLap>::Callback::fromMember(this, &ShortcutGateVisual::onBought);
  if (manager != nullptr) manager->visuals.add(this);
}

ShortcutGateVisual::~ShortcutGateVisual() {
  if (manager != nullptr) manager->visuals.remove(this);
}

KtErrorCode ShortcutGateVisual::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = gateSibling<ShortcutGateNetwork>(*this);
  model = gateSibling<KtModelComponent>(*this);
  // Has to be settled before the loop, which picks the groups to show by it.
  dailyGate = GateSupport::isChallenge() ? 1 : 0;
  visibleGroups = 0;
  for (uint32_t i = 0; i < 7; ++i) {
    const bool daily = i >= 4;
    const char* name = daily ? kDailyGroups[i - 4] : kShortcutGroups[i];
    // Exactly one of the two sets is shown: a challenge gives visibleGroups 112 (bits 4 to 6), any
    // other race 15 (bits 0 to 3). The bits are set before the model is searched, so they tell
    // which groups are wanted, not which ones exist.
    const bool visible = daily == (dailyGate != 0);
    if (visible) visibleGroups |= 1u << i;
    const int32_t group = model != nullptr ? model->findMeshGroup(name) : -1;
    if (group < 0) continue;  // a group the model lacks is skipped
    model->setMeshGroupVisible(static_cast<uint32_t>(group), visible ? 1 : 0);
    // Hidden groups are not bound, which keeps the limited handle slots for those that can be
    // seen.
    if (visible) (void)shader.bind(model, name);
  }
  return 0;
}

KtErrorCode ShortcutGateVisual::activate() {
  if (network != nullptr) {
    network->onBought.link(&boughtListener);
    network->onRefused.link(&refusedListener);
  }
  // Looked up on every activation, so a change of local player is picked up when the gate is next
  // activated.
  localEntrant = gateLocalEntrant();
  return 0;
}

KtErrorCode ShortcutGateVisual::deactivate() {
  if (network != nullptr) {
    network->onBought.unlink(&boughtListener);
    network->onRefused.unlink(&refusedListener);
  }
  return 0;
}

void ShortcutGateVisual::update() {
  if (localEntrant == nullptr) return;
  const float mirror = gateMirrorSwitch();
  const Entrant* shown = CameraSystem::findEntrantInViewport(0);
  // The slot follows the entrant shown in viewport 0, while the colours below follow the local
  // player's entrant.
  const float slot = shown != nullptr && network != nullptr ? static_cast<float>(network->getPriceIndexSlot(shown)) * 0.125f : 0.0f;
  const KtVector4 rim = gateColour("gates.shortcut.visual.outer_rim_colour", 1.0f);
  const KtVector4 rimCant = gateColour("gates.shortcut.visual.outer_rim_cant_afford_colour", 1.0f);
  const bool finished = localEntrant->kart != nullptr && localEntrant->kart->hasFinished();
  // The cases are tried in order. A finished kart switches the gate off in every mode, but a paid
  // pass does so only outside a challenge, where the daily look below takes over instead.
  if (finished || (dailyGate == 0 && localEntrant->shortcutPass.state == ShortcutGatePass::kPaid)) {
    shader.write(model, gateColour("gates.shortcut.visual.deactivated_colour"), rim, KtVector4{0.0f, slot, 0.0f, mirror});
  } else if (dailyGate != 0) {
    // A daily gate has the can't-afford colours whatever the player holds, and its z of 0 differs
    // from the 1 of a gate that sells.
    shader.write(model, gateColour("gates.shortcut.visual.cantafford_colour"), rimCant, KtVector4{0.125f, slot, 0.0f, mirror});
  } else if (network != nullptr && network->canAfford(localEntrant)) {
    // A gate without a network component fails this test and falls through to the can't-afford
    // look.
    shader.write(model, gateColour("gates.shortcut.visual.affordable_colour"), rim, KtVector4{0.0f, slot, 1.0f, mirror});
  } else {
    shader.write(model, gateColour("gates.shortcut.visual.cantafford_colour"), rimCant, KtVector4{0.125f, slot, 1.0f, mirror});
  }
}

// Shortcut gates have a single effect, so no displayed kind has to be checked as purchase gates
// do.
void ShortcutGateVisual::onBought(GateEntrantLap sale) { playGateEffect(kShortcutEffect, *this, sale.entrant); }

ShortcutGateAudible::ShortcutGateAudible(ShortcutGateManager* owner) : manager(owner) {
  for (float& t : lastRefusal) t = -1e30f;
  boughtListener.delegate = GameplayListener<GateEntrantLap>::Callback::fromMember(this, &ShortcutGateAudible::onBought);
  refusedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &ShortcutGateAudible::onRefused);
  if (manager != nullptr) manager->audibles.add(this);
}

ShortcutGateAudible::~ShortcutGateAudible() {
  if (manager != nullptr) manager->audibles.remove(this);
}

KtErrorCode ShortcutGateAudible::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = gateSibling<ShortcutGateNetwork>(*this);
  return 0;
}

KtErrorCode ShortcutGateAudible::activate() {
  // Without a network sibling nothing is linked, and the gate simply stays silent.
  if (network != nullptr) {
    network->onBought.link(&boughtListener);
    network->onRefused.link(&refusedListener);
  }
  return 0;
}

KtErrorCode ShortcutGateAudible::deactivate() {
  if (network != nullptr) {
    network->onBought.unlink(&boughtListener);
    network->onRefused.unlink(&refusedListener);
  }
  return 0;
}

void ShortcutGateAudible::onBought(GateEntrantLap sale) {
  lastCue = kBoughtCue, ++cues;
  postGateCue(*this, manager != nullptr ? manager->audioObjects : nullptr, soundObject, kBoughtCue, 1, sale.entrant);
}

void ShortcutGateAudible::onRefused(Entrant* entrant) {
  // The quiet time is kept per entrant in this component's own array, so one entrant's refusals do
  // not silence another's, nor those at a different gate.
  if (!refusalDue(lastRefusal, entrant)) return;
  lastCue = kRefusedCue, ++cues;
  postGateCue(*this, manager != nullptr ? manager->audioObjects : nullptr, soundObject, kRefusedCue, 1, entrant);
}

// The karts' answers to the areas below them, each read straight from the kart or its system.
#include "kart/kart_state_view.h"

#include "ai/ai_manager_system.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_object.h"
#include "track/track_space_property.h"
#include "track/track_space_volume.h"

// Answers questions about karts, and passes on changes to them, for code that knows only the
// KartView interface. install registers one stateless object with the base class; from then on
// each call reads the kart or the kart system afresh, with nothing cached. Lookups that go through
// the kart system tolerate its absence, while calls that take a kart forward to that kart or one
// of its modules. The assertion keeps both sides agreed on the "no kart" index, because net
// indices pass through without conversion.
static_assert(KartView::kNoKart == KartNetMessages::kNoKart);

void KartStateView::install() {
  // A function-local static is built on the first call and lives until the program exits, so the
  // registered pointer stays valid and repeated calls register the same object.
  static const KartStateView view;
  KartView::install(&view);
}

// Without a kart system the count is 0, so a loop over the karts simply does not run.
int32_t KartStateView::kartCount() const { return KartSystem::get() != nullptr ? KartSystem::get()->getKartCount() : 0; }

// Only negative indices are stopped here; the upper bound is left to getKart.
Kart* KartStateView::kartAt(int32_t index) const { return KartSystem::get() != nullptr && index >= 0 ? KartSystem::get()->getKart(index) : nullptr; }

Kart* KartStateView::focusKart() const { return KartSystem::get() != nullptr ? KartSystem::get()->getFocusKart() : nullptr; }

Kart* KartStateView::kartOn(KtGameComponentHierarchy* object) const {
  // The static cast relies on the search having asked for exactly the Kart type.
  return object != nullptr ? static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo)) : nullptr;
}

const KtObjectTypeInfo* KartStateView::kartType() const { return &Kart::s_typeInfo; }
uint32_t KartStateView::netIndexOf(const Kart* kart) const { return KartNetMessages::getKartNetIndex(kart); }
Kart* KartStateView::kartByNetIndex(uint32_t index) const { return KartNetMessages::getKartByNetIndex(index); }

void KartStateView::setDriverActive(int32_t index, bool active) const {
  AIManagerSystem* ai = KartSystem::get() != nullptr ? KartSystem::get()->aiManager : nullptr;
  // Without a kart system or an AI manager the request is dropped silently, and the caller is not
  // told.
  if (ai != nullptr) ai->setDriverActive(index, active);
}

Entrant* KartStateView::entrantOf(const Kart& kart) const { return kart.getEntrant(); }
int32_t KartStateView::indexOf(const Kart& kart) const { return kart.getIndex(); }
const uint8_t* KartStateView::objectKeyOf(const Kart& kart) const { return kart.getObjectKey(); }
// Dereferences the kart's pointer without a check, so the kart must already have a world transform
// when this is called.
const KtMatrix4& KartStateView::worldTransformOf(const Kart& kart) const { return *kart.getWorldTransform(); }
KtMatrix4 KartStateView::bodyTransformOf(const Kart& kart) const { return kart.getPhysics().getTransform(); }
KtVector4 KartStateView::bodyVelocityOf(const Kart& kart) const { return kart.getPhysics().getLinearVelocity(); }
// Comes from the handling model, whereas bodyVelocityOf asks the physics body; the two are
// separate values and should not be treated as interchangeable.
const KtVector4& KartStateView::velocityOf(const Kart& kart) const { return kart.getHandling().velocity; }
float KartStateView::throttleOf(const Kart& kart) const { return kart.getHandling().throttleInput; }
KtPhysicsWorld* KartStateView::physicsWorldOf(const Kart& kart) const { return kart.getPhysicsWorld(); }
bool KartStateView::isLocal(const Kart& kart) const { return kart.isLocal(); }
bool KartStateView::isRaceOver(const Kart& kart) const { return kart.isRaceOver(); }
bool KartStateView::hasFinished(const Kart& kart) const { return kart.hasFinished(); }
int32_t KartStateView::raceFlowStateOf(const Kart& kart) const { return kart.raceFlowState(); }
int32_t KartStateView::positionOf(const Kart& kart) const { return kart.getRacePosition().position; }
// The lap comes from the progress tracker, but position and lap distance come from the race
// position record, so a caller combining them is reading two sources.
int32_t KartStateView::lapOf(const Kart& kart) const { return kart.getProgress().getLap(); }
float KartStateView::lapDistanceOf(const Kart& kart) const { return kart.getRacePosition().lapDistance; }
TrackSpaceVolume* KartStateView::currentVolumeOf(const Kart& kart) const { return kart.getProgress().getCurrentVolume(); }
TrackSpaceVolume* KartStateView::artVolumeOf(const Kart& kart) const { return kart.getProgress().getArtVolume(); }
KtWorldObjectRecord* KartStateView::routeCameraOf(const Kart& kart) const {
  TrackSpaceVolume* volume = kart.getProgress().getCurrentVolume();
  // Looks up the entry at index 0 of the current volume's post-event camera properties. The cast
  // relies on that property id being used only for Property_PostEventCamera. A kart with no
  // volume, or a volume with no such property, yields null.
  auto* property = volume != nullptr ? static_cast<Property_PostEventCamera*>(volume->findProperty(TrackSpaceProperty::kPostEventCamera, 0))
                                     : nullptr;
  return property != nullptr ? property->getCamera() : nullptr;
}

int32_t KartStateView::classIndexOf(const Kart& kart) const { return kart.getClassIndex(); }
float KartStateView::classBlendOf(const Kart& kart) const { return kart.getParameters().classBlend; }
float KartStateView::speedRatioOf(const Kart& kart) const { return kart.getSpeedRatio(); }

int32_t KartStateView::activeBoostOf(const Kart& kart, float* fullElapsed, float* timeLeft) const {
  // Both output pointers go through as given; what is written to them, and when, is decided by the
  // kart.
  return kart.getActiveBoost(fullElapsed, timeLeft);
}

uint32_t KartStateView::boostTypeOf(const Kart& kart) const { return kart.getBoostType(); }
bool KartStateView::boostStarted(const Kart& kart) const { return kart.isBoostStarting(); }
// Compares with exactly 1, so any other value of inAir, even a non-zero one, reads as not in the
// air.
bool KartStateView::isInAir(const Kart& kart) const { return kart.getPhysics().inAir == 1; }
bool KartStateView::isGhosted(const Kart& kart) const { return kart.getGhostFlags().isGhosted(); }
bool KartStateView::isHeld(const Kart& kart) const { return kart.isHeld(); }
bool KartStateView::isNetGhost(const Kart& kart) const { return kart.isNetGhost(); }
bool KartStateView::isDematerialised(const Kart& kart) const { return kart.isDematerialised(); }
bool KartStateView::isPositionAdvanceActive(const Kart& kart) const { return kart.getPositionAdvanceEffect().active; }
// Here any non-zero result counts as slipstreaming, unlike the exact comparison in isInAir.
bool KartStateView::isSlipstreaming(const Kart& kart) const { return kart.isSlipstreaming() != 0; }
float KartStateView::fuelOf(const Kart& kart) const { return kart.getFuelModule().fuel; }
float KartStateView::damageRatioOf(const Kart& kart) const { return kart.getDamage().getDamageRatio(); }
bool KartStateView::isAudioActive(const Kart& kart) const { return kart.getAudio().active; }
AudioSoundObject* KartStateView::primarySoundOf(const Kart& kart) const { return kart.getAudio().primarySound; }

void KartStateView::setEntrantOf(Kart& kart, Entrant* entrant, bool linkNew, bool unlinkOld) const { kart.setEntrant(entrant, linkNew, unlinkOld); }
void KartStateView::setAudioActive(Kart& kart, bool active) const { kart.getAudio().setActive(active); }

void KartStateView::setBodiesRayQueryable(Kart& kart, uint32_t flag) const {
  // The two boxes are tested separately because either may be absent; the one that exists still
  // gets the flag.
  if (kart.getPhysics().worldBox != nullptr) kart.getPhysics().worldBox->setRayQueryable(flag);
  if (kart.getPhysics().kartBox != nullptr) kart.getPhysics().kartBox->setRayQueryable(flag);
}

void KartStateView::pushBackFromMover(Kart& kart, const KtVector4& moverPosition, float strength) const {
  kart.pushBackFromMover(moverPosition, strength);
}

void KartStateView::applyMoverSlowdown(Kart& kart) const { kart.applyMoverSlowdown(); }
void KartStateView::setTouchingMover(Kart& kart, bool touching) const { kart.setTouchingMover(touching); }
// The address of an object the kart returns by reference, so it is not null, but it must not be
// used after that object is gone.
IParentTransformListener* KartStateView::platformRiderOf(Kart& kart) const { return &kart.getPlatformRider(); }
bool KartStateView::heldPowerupOf(const Kart& kart, int32_t& kind, int32_t& count) const {
  // Both outputs are written even when the result is false, so callers must go by the return value
  // and not by kind or count.
  kind = kart.getPowerupModule().heldKind;
  count = kart.getPowerupModule().count;
  return kart.getPowerupModule().holdsAnything();
}

// Writes the count alone and leaves the held kind as it was; setting 0 is therefore not the same
// call as clearHeldPowerup.
void KartStateView::setHeldCount(Kart& kart, int32_t count) const { kart.getPowerupModule().count = count; }
void KartStateView::clearHeldPowerup(Kart& kart) const { kart.getPowerupModule().clearHeldPowerup(); }
void KartStateView::applyImpulse(Kart& kart, const KtVector4& impulse) const { kart.getPhysics().applyImpulse(impulse); }

void KartStateView::applyDamage(Kart& kart, float amount, int32_t kind, const Kart* source) const {
  // The kind and the source kart are handed on unexamined; the damage module decides what they
  // mean for the amount.
  kart.getDamage().applyDamage(amount, kind, source);
}

bool KartStateView::repair(Kart& kart, float amount) const { return kart.getDamage().repair(amount); }
void KartStateView::applyBoost(Kart& kart, uint32_t type) const { kart.applyBoost(type); }
void KartStateView::resetTo(Kart& kart, const KtMatrix4& transform) const { kart.resetTo(transform); }

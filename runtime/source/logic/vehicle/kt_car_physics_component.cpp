// The car physics component: the car's life on its object, its network record and its script face.
#include "logic/vehicle/kt_car_physics_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "base/value/kt_short_name.h"
#include "base/sync/kt_mutex.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"
#include "logic/vehicle/kt_physics_vehicle_module.h"
#include "physics/components/kt_rigid_body_component.h"
#include "physics/kt_physics_object.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/camera/kt_camera_component.h"
#include "world/net/kt_net_orientation.h"
#include "world/render/kt_render_property_reader.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/events/kt_event_component.h"

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// Ties a simulated car to a game object: initialise() finds the sibling components and takes the
// assets, activate() builds the car in a block this component owns, and deactivate() tears it
// down. While the car lives, each step calls back through carStepped(), which poses the wheel
// bones and moves the owner object. Controls and resets from scripts or the "reset" event take
// effect only with m_authoritative set and a car present. For the network, serialise() writes the
// body's state and readRecord() must read the same fields in the same order before applyRecord()
// puts them on the car.
KT_DEFINE_TYPE(KtCarPhysicsComponent, "CarPhysics", &KtGameComponent::s_typeInfo);

namespace {
// The body's transform for an object placed at model: the body sits the centre-of-mass offset
// from the model's origin.
KtMatrix4 bodyFromModel(const KtCarSimulation& car, const KtMatrix4& model) {
  // The rotation is kept and only the position moves, by the offset turned into world axes. With
  // no rotation, a model at (10, 2, 0) and an offset of (0, 0.5, 0), the body goes to (10, 1.5,
  // 0).
  KtMatrix4 body = model;
  const KtVector4 o = car.getCentreOffset();
  for (int k = 0; k < 3; ++k) {
    body.col[3].x -= model.col[k].x * (&o.x)[k];
    body.col[3].y -= model.col[k].y * (&o.x)[k];
    body.col[3].z -= model.col[k].z * (&o.x)[k];
  }
  return body;
}

uint32_t djb2(const char* text) {
  uint32_t h = 5381;
  // Unsigned arithmetic wraps on overflow, and the cast keeps bytes above 127 from being
  // sign-extended. "a" gives 5381 * 33 + 97 = 177670.
  for (; *text != 0; ++text) h = h * 33u + static_cast<uint8_t>(*text);
  return h;
}

// Reads count floats in a row from the first, so callers pass the first component of a vector or
// matrix whose floats lie next to each other.
bool finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// Quantised ranges of the record, in its order.
constexpr float kAngularRange = 5.0f;
// Limits for x, y and z in turn. Writer and reader share these ranges and kStep; changing one side
// alone would make every later field of the record decode wrongly.
constexpr float kLinearRange[3] = {100.0f, 50.0f, 100.0f};
constexpr float kStep = 0.01f;

bool writeQuantised(KtBitStream& s, float v, float lo, float hi) {
  // Values outside the range are sent as its nearest end: a linear x velocity of 120 arrives as
  // 100.
  return KtBitWriter::writeQuantisedFloat(s, std::clamp(v, lo, hi), lo, hi, kStep);
}

KtCarPhysicsComponent* check(lua_State* state) {
  return static_cast<KtCarPhysicsComponent*>(KtScriptBinding::checkObject(state, 1, KtCarPhysicsComponent::kClassName));
}

// The member function is a template argument, so each instantiation is a plain lua_CFunction and
// needs no upvalue to know which setter it calls.
template <void (KtCarPhysicsComponent::*Set)(float)>
int setter(lua_State* state) {
  KtCarPhysicsComponent* c = check(state);
  const float x = static_cast<float>(luaL_checknumber(state, 2));
  (c->*Set)(x);
  return 0;
}

template <float (KtCarPhysicsComponent::*Get)() const>
int getter(lua_State* state) {
  KtCarPhysicsComponent* c = check(state);
  lua_pushnumber(state, (c->*Get)());
  return 1;
}

int resetMethod(lua_State* state) {
  check(state)->reset();
  return 0;
}

// Runs inside the protected call made by initialise(), so a Lua error raised while the object is
// pushed comes back as a code instead of escaping into C++.
int publish(lua_State* state) {
  auto* component = static_cast<KtCarPhysicsComponent*>(lua_touserdata(state, 1));
  KtScriptBinding::pushObject(state, KtCarPhysicsComponent::kClassName, component);
  return 1;
}
} // namespace

KtGameComponent* KtCarPhysicsComponentFactory::createComponent() {
  return ktPoolNew<KtCarPhysicsComponent>(owner, m_module);
}

void KtCarPhysicsComponent::registerScriptMethods(lua_State* state) {
  KtScriptBinding::open(state, kClassName);
  const struct {
    const char* name;
    lua_CFunction function;
  } methods[] = {{"setThrottle", &setter<&KtCarPhysicsComponent::setThrottle>},
                 {"setBrake", &setter<&KtCarPhysicsComponent::setBrake>},
                 {"setSteering", &setter<&KtCarPhysicsComponent::setSteering>},
                 {"setHandbrake", &setter<&KtCarPhysicsComponent::setHandbrake>},
                 {"reset", &resetMethod},
                 {"getRPM", &getter<&KtCarPhysicsComponent::getRpm>},
                 {"getMinRPM", &getter<&KtCarPhysicsComponent::getMinRpm>},
                 {"getMaxRPM", &getter<&KtCarPhysicsComponent::getMaxRpm>},
                 {"getSpeed", &getter<&KtCarPhysicsComponent::getSpeed>},
                 {"getGear", &getter<&KtCarPhysicsComponent::getGear>}};
  for (const auto& m : methods) {
    lua_pushstring(state, m.name);
    lua_pushcfunction(state, m.function);
    // Key and function are on top of the stack, so the table that open() left is at -3; rawset
    // pops both and leaves the table for the next method.
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
}

// After destroy() or an earlier deactivate() there is no car and this does nothing; otherwise it
// keeps the car from outliving the component it calls back.
KtCarPhysicsComponent::~KtCarPhysicsComponent() { (void)deactivate(); }

void* KtCarPhysicsComponent::getInterface(const KtObjectTypeInfo* type) {
  // The cast comes before the conversion to void*, since an interface's part of the object may
  // start at another address than the object. Callers must cast the result back to exactly the
  // type they asked for.
  if (type == &KtINetSynchronisable::s_typeInfo) return static_cast<KtINetSynchronisable*>(this);
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  return nullptr;
}

KtErrorCode KtCarPhysicsComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  KT_FAIL_IF(m_events == nullptr, KtErr::kNotFound, "%s: the object has no event component", name.text);
  // The first sibling that offers a pose container wins and ends the search. Finding none is no
  // error: poseWheels() then does nothing.
  for (uint32_t i = 0; parent != nullptr && i < parent->childCount && m_pose == nullptr; ++i) {
    KtGameComponent* child = parent->children[i];
    if (child != nullptr && child != this) m_pose = static_cast<KtIPoseContainer*>(child->getInterface(&KtIPoseContainer::s_typeInfo));
  }
  uint64_t mechanics = 0, damage = 0;
  if (!KtRenderPropertyReader::readU64(ctx.sources, "mechanicsAsset", mechanics))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("mechanicsAsset"), nullptr);
  if (!KtRenderPropertyReader::readU64(ctx.sources, "damageAsset", damage))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("damageAsset"), nullptr);
  // The type is checked before the downcast further down, so an id that names another kind of
  // asset fails here.
  KtDSTAsset* a = assets.findAsset(KtAssetGuid::fromU64(mechanics));
  KT_FAIL_IF(a == nullptr || !KtObjectTypeInfo::isA(a->getType(), &KtPhysicsVehicleMechanicsAsset::s_typeInfo),
             KtErr::kNotFound, "%s: asset %016llx is no vehicle mechanics asset", name.text,
             static_cast<unsigned long long>(mechanics));
  KtDSTAsset* b = assets.findAsset(KtAssetGuid::fromU64(damage));
  KT_FAIL_IF(b == nullptr || !KtObjectTypeInfo::isA(b->getType(), &KtPhysicsVehicleDamageAsset::s_typeInfo),
             KtErr::kNotFound, "%s: asset %016llx is no vehicle damage asset", name.text,
             static_cast<unsigned long long>(damage));
  m_mechanics = static_cast<KtPhysicsVehicleMechanicsAsset*>(a);
  m_damage = static_cast<KtPhysicsVehicleDamageAsset*>(b);
  // References are taken only after both assets have passed their checks, so a failure above
  // leaves none to give back. destroy() releases them.
  m_mechanics->addRef();
  m_damage->addRef();
  auto* script = static_cast<KtScriptComponent*>(KtGameObjectInstance::findComponent(parent, &KtScriptComponent::s_typeInfo));
  KtScriptContext* context = m_module != nullptr ? m_module->getScriptContext() : nullptr;
  if (script == nullptr || context == nullptr) return 0;  // no script can reach it
  // Held until the function returns, so the push and the publishing that follows happen as one
  // step on the shared Lua state.
  KtMutexLock lock(context->getLock());
  lua_State* state = context->getState();
  lua_pushcfunction(state, &publish);
  lua_pushlightuserdata(state, this);
  // One argument, one result: the pushed object is left on the stack when publishToScript() is
  // called.
  KT_FAIL_IF(context->protectedCall(1, 1) != 0, KtErr::kNoMemory, "Failed to create (ptr) %s", kClassName);
  return script->publishToScript(kClassName);
}

KtErrorCode KtCarPhysicsComponent::destroy(KtGameObjectDefinitions& defs) {
  (void)deactivate();
  // The car was created with pointers into both assets, so it has to be gone before they are
  // released. Either may be null when initialise() failed early.
  if (m_mechanics != nullptr) m_mechanics->release();
  if (m_damage != nullptr) m_damage->release();
  m_mechanics = nullptr;
  m_damage = nullptr;
  return KtGameComponent::destroy(defs);  // frees this component: nothing may follow
}

KtErrorCode KtCarPhysicsComponent::activate() {
  KT_FAIL_IF(m_module == nullptr || m_module->getWorld() == nullptr || m_mechanics == nullptr, KtErr::kMissingObject,
             "%s: no vehicle module or assets", name.text);
  // A second activation keeps the running car and succeeds.
  if (m_car != nullptr) return 0;
  int32_t groups[KtPhysicsVehicleModule::kGroupCount];
  KtPhysicsVehicleModule::getCollisionGroupTable(groups);
  m_block = m_module->getAllocator()->allocateAligned(sizeof(KtCarSimulation), alignof(KtCarSimulation));
  KT_FAIL_IF(m_block == nullptr, KtErr::kNoMemory, "%s: no room for the car", name.text);
  KtCarCreateDesc desc;
  desc.parameters = &m_mechanics->getParameters();
  desc.world = m_module->getWorld();
  // Only a world object has a transform to start from; with any other parent the description keeps
  // its default one.
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    desc.transform = static_cast<KtWorldObjectComponent*>(parent)->transform;
  // m_teleport is where reset() puts the car back. Driving updates m_lastTransform alone, so the
  // reset place stays put until setTransform() or the next activation.
  m_teleport = m_lastTransform = desc.transform;
  desc.surfaceOffset = m_module->getSurfaceOffset();
  desc.damage = m_damage != nullptr ? &m_damage->getDescription() : nullptr;
  desc.groups = groups;
  m_car = KtCarSimulation::create(m_block, sizeof(KtCarSimulation), desc, m_module->getCars());
  // deactivate() returns at once when m_car is null and would never free this block, so it is
  // given back here.
  if (m_car == nullptr) {
    (void)m_module->getAllocator()->deallocate(m_block);
    m_block = nullptr;
    return KtError::setLast(KtErr::kNoMemory);  // reported by the car
  }
  settle();
  m_car->setChassisUserData(reinterpret_cast<uintptr_t>(parent));  // contacts name the owner
  // The car was created at the model's transform, but the centre offset can only be asked of an
  // existing car, so the body is moved to its proper place now.
  m_car->setTransform(bodyFromModel(*m_car, m_teleport));
  // m_listening stays set through deactivate(), so activating again adds no second listener. An
  // event that arrives without a car ends in reset(), which ignores it. If adding fails,
  // activation still succeeds and the next one tries again.
  if (m_events != nullptr && m_listening == 0 &&
      m_events->addListener(djb2("reset"), KtEventComponent::Listener::fromMember(this, &KtCarPhysicsComponent::onResetEvent)) == 0)
    m_listening = 1;
  return 0;
}

KtErrorCode KtCarPhysicsComponent::deactivate() {
  if (m_car == nullptr) return 0;
  // The module must not keep pointing at a component whose car is gone.
  if (m_module != nullptr && m_module->getEditorCar() == this) m_module->setEditorCar(nullptr);
  // The car lives inside m_block, so it is destroyed before the memory is returned. m_module needs
  // no check here: a car exists only if activate() found a module.
  m_car->destroy(m_module->getCars());
  m_car = nullptr;
  (void)m_module->getAllocator()->deallocate(m_block);
  m_block = nullptr;
  return 0;
}

// A fresh car: its owner hears its steps, it stands still, with every assist on.
void KtCarPhysicsComponent::settle() {
  m_car->reset(false);
  m_car->setOwner(&KtCarPhysicsComponent::carStepped, this);
  if (KtPhysicsRigidBody* body = m_car->getBody()) {
    body->setLinearVelocity({});
    body->setAngularVelocity({});
  }
  m_car->selectAssistMode(4);
}

// The car stores a plain function and an untyped owner; this turns the pair given in settle() back
// into a member call.
void KtCarPhysicsComponent::carStepped(void* owner, KtCarSimulation* car) {
  static_cast<KtCarPhysicsComponent*>(owner)->onCarStepped(car);
}

void KtCarPhysicsComponent::onCarStepped(KtCarSimulation* car) {
  KtMatrix4 drawn;
  car->getVisualTransform(drawn);
  m_lastTransform = drawn;
  poseWheels();
  // The object follows the simulation, not the other way round: it receives the visual transform,
  // which is kept apart from the body's own.
  ktMoveOwnerObject(this, drawn);
}

void KtCarPhysicsComponent::setTransform(const KtMatrix4& transform) {
  // The new place also becomes the reset place. Without a car it is only remembered, and
  // activate() replaces it with the parent's transform.
  m_teleport = transform;
  if (m_car != nullptr) m_car->setTransform(bodyFromModel(*m_car, transform));
}

KtErrorCode KtCarPhysicsComponent::onResetEvent(uint32_t, KtWorldObjectNode*) {
  reset();
  return 0;
}

void KtCarPhysicsComponent::reset() {
  // Only the authoritative side may restart the car by script or event; setTransform() and
  // deserialise() do not look at this flag.
  if (m_authoritative == 0 || m_car == nullptr) return;
  settle();
  m_car->setTransform(bodyFromModel(*m_car, m_teleport));
}

void KtCarPhysicsComponent::setThrottle(float x) {
  // Control numbers are shared with serialise() and applyRecord(): 1 throttle, 2 brake, 6
  // steering, 8 handbrake. They must change together.
  if (m_authoritative != 0 && m_car != nullptr) m_car->setControl(1, x);
}
void KtCarPhysicsComponent::setBrake(float x) {
  if (m_authoritative != 0 && m_car != nullptr) m_car->setControl(2, x);
}
void KtCarPhysicsComponent::setSteering(float x) {
  if (m_authoritative != 0 && m_car != nullptr) m_car->setControl(6, x);
}
void KtCarPhysicsComponent::setHandbrake(float x) {
  // The handbrake is on or off: 0.5 still releases it, 0.51 pulls it.
  if (m_authoritative != 0 && m_car != nullptr) m_car->setControlFlag(8, x > 0.5f ? 1 : 0);
}
// The three engine readings use the same factor, so a script can place the current value between
// the minimum and maximum directly. Without a car each is 0.
float KtCarPhysicsComponent::getRpm() const { return m_car != nullptr ? m_car->getEngine().speed * kRpmPerRadian : 0.0f; }
float KtCarPhysicsComponent::getMinRpm() const { return m_car != nullptr ? m_car->getEngine().idleRate * kRpmPerRadian : 0.0f; }
float KtCarPhysicsComponent::getMaxRpm() const { return m_car != nullptr ? m_car->getEngine().revLimit * kRpmPerRadian : 0.0f; }

float KtCarPhysicsComponent::getSpeed() const { return m_car != nullptr ? m_car->getSpeed() : 0.0f; }
float KtCarPhysicsComponent::getGear() const {
  // The gear is converted to float because the getter template accepts only functions returning
  // float.
  return m_car != nullptr ? static_cast<float>(m_car->getTransmission().gear) : 0.0f;
}

void KtCarPhysicsComponent::poseWheels() {
  KtSkeletonInstance* skeleton = m_pose != nullptr && m_car != nullptr ? m_pose->getPose() : nullptr;
  if (skeleton == nullptr) return;
  // The order is that of the simulation's wheel indices: wheel 0 takes the "bl" bones, wheel 3 the
  // "fr" ones.
  static const char* const kSuffix[4] = {"bl", "br", "fl", "fr"};
  static const char* const kParts[4] = {"wheel_", "tyre_", "disc_", "hub_caliper_"};
  bool posed = false;
  for (uint32_t w = 0; w < KtCarSimulation::kWheelCount; ++w) {
    for (uint32_t part = 0; part < 4; ++part) {
      char bone[32];
      std::snprintf(bone, sizeof(bone), "%s%s", kParts[part], kSuffix[w]);
      const int32_t index = skeleton->findBone(bone, true);
      // A skeleton may lack some of the sixteen bones; those are skipped, and the pose is marked
      // dirty only if at least one was set.
      if (index < 0) continue;
      // Part 3, the caliper, steers with the wheel but does not spin.
      skeleton->setLocalMatrix(static_cast<uint32_t>(index), getWheelPose(w, part != 3));
      posed = true;
    }
  }
  if (posed) m_pose->markPoseDirty();
}

KtMatrix4 KtCarPhysicsComponent::getWheelPose(uint32_t wheel, bool spins) const {
  KtMatrix4 m;
  if (m_car == nullptr) return m;
  const KtCarWheel& w = m_car->getWheel(wheel);
  float s = 0.0f, c = 1.0f;
  w.getVisualSteering(s, c);
  const float angle = spins ? w.getSpinAngle() : 0.0f;
  const float spinS = std::sin(angle), spinC = std::cos(angle);
  // steer about y, then spin about the axle (x)
  m.col[0] = {c, 0.0f, -s, 0.0f};
  m.col[1] = {s * spinS, spinC, c * spinS, 0.0f};
  m.col[2] = {s * spinC, -spinS, c * spinC, 0.0f};
  const KtCarTyreState& tyre = m_car->getWheelVisual(wheel);
  m.col[3] = {tyre.collisionPosition.x, tyre.collisionPosition.y, tyre.collisionPosition.z, 1.0f};
  return m;
}

KtErrorCode KtCarPhysicsComponent::serialise(KtBitStream& writer) {
  KT_FAIL_IF(m_car == nullptr || m_car->getBody() == nullptr, KtErr::kIoError, "%s: no car to write", name.text);
  KtMatrix4 t;
  KtVector4 angular, linear;
  // The record holds the body's transform, not the model's, which is why applyRecord() sets it
  // without going through bodyFromModel().
  m_car->getBody()->getTransform(t);
  m_car->getBody()->getAngularVelocity(angular);
  m_car->getBody()->getLinearVelocity(linear);
  bool ok = true;
  // The write stands before "&& ok", so it runs even after a failure; the result is judged once at
  // the end.
  for (int i = 0; i < 3; ++i) ok = KtBitWriter::writeFloat(writer, (&t.col[3].x)[i]) && ok;
  ok = KtNetOrientation::write(writer, KtCameraMath::quaternionOf(t)) && ok;
  for (int i = 0; i < 3; ++i) ok = writeQuantised(writer, (&angular.x)[i], -kAngularRange, kAngularRange) && ok;
  for (int i = 0; i < 3; ++i) ok = writeQuantised(writer, (&linear.x)[i], -kLinearRange[i], kLinearRange[i]) && ok;
  ok = writeQuantised(writer, m_car->getControl(1), 0.0f, 1.0f) && ok;
  ok = writeQuantised(writer, m_car->getControl(2), 0.0f, 1.0f) && ok;
  ok = writeQuantised(writer, m_car->getControl(6), -1.0f, 1.0f) && ok;
  const uint8_t handbrake = m_car->getControl(8) != 0.0f ? 1 : 0;
  ok = KtBitWriter::writeTag(writer, 1) && ok;  // typed mode only
  ok = KtBitWriter::writeBits(writer, &handbrake, 1) && ok;
  KT_FAIL_IF(!ok, KtErr::kIoError, "%s: car record does not fit", name.text);
  return 0;
}

KtErrorCode KtCarPhysicsComponent::readRecord(KtBitStream& reader, KtCarNetRecord& out) {
  // Everything is read into a local record and copied to out only after the last check, so a
  // failed read leaves the caller's record unchanged.
  KtCarNetRecord r;
  KtMatrix4& t = r.transform;
  bool ok = true;
  KtVector4 position;
  // Unlike the writer, reading stops at the first failure, and the fields after it are not
  // touched.
  for (int i = 0; i < 3 && ok; ++i) ok = KtBitReader::readFloat(reader, (&position.x)[i]);
  KtQuaternion orientation;
  if (ok) ok = KtNetOrientation::read(reader, orientation);
  if (ok) t = KtCameraMath::matrixOf(orientation, position);
  for (int i = 0; i < 3 && ok; ++i) ok = KtBitReader::readQuantisedFloat(reader, (&r.angular.x)[i], -kAngularRange, kAngularRange, kStep);
  for (int i = 0; i < 3 && ok; ++i)
    ok = KtBitReader::readQuantisedFloat(reader, (&r.linear.x)[i], -kLinearRange[i], kLinearRange[i], kStep);
  if (ok) ok = KtBitReader::readQuantisedFloat(reader, r.throttle, 0.0f, 1.0f, kStep);
  if (ok) ok = KtBitReader::readQuantisedFloat(reader, r.brake, 0.0f, 1.0f, kStep);
  if (ok) ok = KtBitReader::readQuantisedFloat(reader, r.steering, -1.0f, 1.0f, kStep);
  // Matches the tag serialise() writes before the handbrake bit; a mismatch rejects the record.
  if (ok) ok = KtBitReader::expectTag(reader, 1);
  if (ok) ok = KtBitReader::readBits(reader, &r.handbrake, 1);
  KT_FAIL_IF(!ok, KtErr::kIoError, "car record short or of another kind");
  const float controls[3] = {r.throttle, r.brake, r.steering};
  // a peer's record is outside data: a non-finite value would poison the simulation
  KT_FAIL_IF(!finite(&t.col[0].x, 16) || !finite(&r.angular.x, 4) || !finite(&r.linear.x, 4) || !finite(controls, 3),
             KtErr::kIoError, "car record with a value that is not finite");
  // The fourth components are set to exact values: 0 for directions and velocities, 1 for the
  // position.
  t.col[0].w = t.col[1].w = t.col[2].w = 0.0f;
  t.col[3].w = 1.0f;
  r.angular.w = r.linear.w = 0.0f;
  out = r;
  return 0;
}

// Takes the car as a parameter and returns no error, so the record must already have passed
// readRecord().
void KtCarPhysicsComponent::applyRecord(KtCarSimulation& car, const KtCarNetRecord& r) {
  car.setTransform(r.transform);
  if (KtPhysicsRigidBody* body = car.getBody()) {
    body->setAngularVelocity(r.angular);
    body->setLinearVelocity(r.linear);
  }
  car.setControl(1, r.throttle);
  car.setControl(2, r.brake);
  car.setControl(6, r.steering);
  car.setControlFlag(8, r.handbrake & 1);
}

KtErrorCode KtCarPhysicsComponent::deserialise(KtBitStream& reader) {
  KT_FAIL_IF(m_car == nullptr, KtErr::kIoError, "%s: no car to read into", name.text);
  KtCarNetRecord record;
  // The whole record is read and checked before anything is applied, so a bad one leaves the car
  // as it was.
  if (KtErrorCode code = readRecord(reader, record)) return code;
  applyRecord(*m_car, record);
  return 0;
}

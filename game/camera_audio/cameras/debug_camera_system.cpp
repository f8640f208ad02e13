// The debug cameras: modes, pad controls, the views about karts and the console commands.
#include "camera_audio/cameras/debug_camera_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_input_actions.h"
#include "base/math/kt_math.h"
#include "camera_audio/cameras/debug_camera_world.h"
#include "framework/game_module.h"
#include "ui/utils/utils.h"
#include "world/kt_properties_module.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

// Runs a small set of developer cameras that replace the view of a viewport while their mode is
// not Off. update first handles the pad controls, which change mode, lock, field of view and kart,
// then moves the active cameras and hands their transforms to the world object. Console commands
// reach the same state through a global pointer and runCommand. The world and input must be set by
// initialiseWith before anything moves; shutdown clears them again. The camera transforms look
// along their -Z axis, while a kart's +Z points ahead.
KT_DEFINE_TYPE(DebugCameraSystem, "DebugCameraSystem", &GameSubsystem::s_typeInfo);

// Indexed by a camera's mode in describe, so the order has to follow the mode values.
const char* const DebugCameraSystem::kModeNames[kModeCount] = {"Off", "Flying", "Pole", "Pole Static", "In Car", "Overhead"};

namespace {
// Console functions carry no object, so consoleThunk finds the system through this. The
// constructor sets it and the destructor clears it.
DebugCameraSystem* g_debugCameras = nullptr;
constexpr float kInCarPitch = -0.0872665f;  // 5 degrees down
constexpr float kFovRate = 10.0f;  // degrees per second

struct Command {
  const char* name;
  const char* help;
  const char* signature;
  // Exact number of words expected after the name; runCommand refuses more or fewer.
  uint32_t arguments;
};
// The position of an entry is the N of its consoleThunk, so a new command needs a thunk in
// initialiseWith as well as a branch in runCommand.
const Command kCommands[] = {
    {"dbwf", "Enable wireframe rendering mode.", "", 0},
    {"nosplit", "Disable split screen mode.", "", 0},
    {"split2h", "Enable 2-way horizontal split screen mode.", "", 0},
    {"split2v", "Enable 2-way vertical split screen mode.", "", 0},
    {"split4", "Enable 4-way split screen mode.", "", 0},
    {"dbcamtext", "Turn debug camera 'on' and 'off'.", "%^s<'on' or 'off'>", 1},
    {"dbcamsetpad", "Set which pad controls which camera", "%d<pad id(0 - 3)> %d<camera id(0 - 3)>", 2},
    {"dbcamunsetpad", "Unset pad linking with camera", "", 0},
    {"dbcamlock", "Toggle locking of debug camera.", "%d<camera id(0 - 3)>", 1},
    {"dbcamlocktokart", "Toggle locking of debug camera to kart.", "%d<camera id(0 - 3)>", 1},
    {"dbcamreset", "Reset debug camera.", "%d<camera id(0 - 3)>", 1},
    {"dbcamsetpos", "Set debug camera position.", "%d<camera id(0 - 3)> %f<x> %f<y> %f<z>", 4},
    {"dbcamsetfov", "Set debug camera field of view.", "%d<camera id(0 - 3)> %f<field of view>", 2},
    {"dbcamsetroll", "Set the debug camera roll.", "%d<camera id(0 - 3)> %f<roll in radians>", 2},
    {"dbcamkartdrop", "Drop the kart at the position of the debug camera.", "%^d<index>", 1},
    {"dbcam", "Toggles whether the debug camera controls are enabled.", "", 0},
};
constexpr uint32_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Splits the argument text into at most 8 words.
uint32_t splitWords(const char* text, char words[8][32]) {
  uint32_t n = 0;
  while (text != nullptr && *text != 0 && n < 8) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == 0) break;
    uint32_t k = 0;
    while (*text != 0 && *text != ' ' && *text != '\t') {
      // Leaves room for the terminator. The rest of a longer word is skipped, not carried into the
      // next word.
      if (k < 31) words[n][k++] = *text;
      ++text;
    }
    words[n++][k] = 0;
  }
  return n;
}

// Turns +Z toward +X for a positive angle. Like the two rotations below, it sets only the columns
// that change and relies on a new KtMatrix4 being the identity.
KtMatrix4 rotationY(float a) {
  KtMatrix4 m;
  m.col[0] = {std::cos(a), 0.0f, -std::sin(a), 0.0f};
  m.col[2] = {std::sin(a), 0.0f, std::cos(a), 0.0f};
  return m;
}

// A positive angle tips the -Z view direction upward, so looking down takes a negative one.
KtMatrix4 rotationX(float a) {
  KtMatrix4 m;
  m.col[1] = {0.0f, std::cos(a), std::sin(a), 0.0f};
  m.col[2] = {0.0f, -std::sin(a), std::cos(a), 0.0f};
  return m;
}

KtMatrix4 rotationZ(float a) {
  KtMatrix4 m;
  m.col[0] = {std::cos(a), std::sin(a), 0.0f, 0.0f};
  m.col[1] = {-std::sin(a), std::cos(a), 0.0f, 0.0f};
  return m;
}

KtMatrix4 times(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 out;
  KtMatrix4::multiply(out, a, b);
  return out;
}

// Meant for steps of one: with 8 karts, 8 becomes 0 and -1 becomes 7. Without karts the index is
// 0.
int32_t wrapKart(int32_t index, int32_t count) {
  if (count <= 0) return 0;
  if (index >= count) return 0;
  if (index < 0) return count - 1;
  return index;
}

// Declared ahead of its body because initialiseWith takes the address of each instance.
template <uint32_t N>
int consoleThunk(const KtConsoleArgs& args, const char* line);
} // namespace

// Camera i starts on pad i and kart i, the same pairing that "dbcamunsetpad" restores for the
// pads.
DebugCameraSystem::DebugCameraSystem() {
  for (uint32_t i = 0; i < kCameras; ++i) {
    Camera& c = cameras[i];
    c.pad = static_cast<int32_t>(i);
    c.flyingKart = c.targetKart = c.inCarKart = static_cast<int32_t>(i);
    c.free.index = i;
  }
  g_debugCameras = this;
}

DebugCameraSystem::~DebugCameraSystem() {
  (void)shutdown();
  // Another system may have been constructed since; its pointer must survive.
  if (g_debugCameras == this) g_debugCameras = nullptr;
}

GameSubsystem* DebugCameraSystem::make(KtIAllocPool* heap) { return ktPoolNew<DebugCameraSystem>(heap); }

DebugCameraSystem* DebugCameraSystem::get() { return g_debugCameras; }

KtErrorCode DebugCameraSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_pool = maps != nullptr ? maps->findPool("UPDATE", "CAMERA") : nullptr;
  KT_FAIL_IF(m_pool == nullptr, KtErr::kMissingObject, "DebugCameraSystem: no pool CAMERA in UPDATE");
  // Kept in a member with its pool, since shutdown deletes it from that pool. A repeated
  // initialise reuses the world it already has.
  if (m_ownWorld == nullptr) m_ownWorld = DebugCameraGameWorld::make(m_pool, owner);
  KtPropertiesModule* properties = owner != nullptr ? owner->getKtPropertiesModule() : nullptr;
  return initialiseWith(DebugCameraGameWorld::inputOf(owner), m_ownWorld,
                        properties != nullptr ? properties->getPropertyStore() : nullptr);
}

KtErrorCode DebugFreeCamera::publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) {
  const char* thread = KtPropertyStore::kUpdateThread;
  // Each value is published only if the one before it succeeded, so the first error is the one
  // returned.
  KtErrorCode code = store.publishValue(path, "transform", &transform, sizeof(transform), thread);
  if (code == 0) code = store.publishValue(path, "moveRates", moveRates, sizeof(moveRates), thread);
  if (code == 0) code = store.publishValue(path, "turnRates", turnRates, sizeof(turnRates), thread);
  return code;
}

void DebugCameraSystem::registerProperties(KtPropertyStore* store) {
  m_properties = store;
  if (store == nullptr) return;
  for (uint32_t i = 0; i < kCameras; ++i) {
    char name[16];
    // The first camera has no number: "debugCamera", then "debugCamera1" and so on. shutdown
    // unregisters by these same names, so both places must change together.
    if (i == 0) std::snprintf(name, sizeof(name), "debugCamera");
    else std::snprintf(name, sizeof(name), "debugCamera%u", i);
    // a developer's aid: without its entry the camera still flies
    if (KtErrorCode code = store->registerObject(&cameras[i].free, name))
      KtLog::outputArgs("GAME", "DebugCameraSystem: %s not in the property store (%d)\n", name, code);
  }
}

KtErrorCode DebugCameraSystem::initialiseWith(KtInputActionSource* input, DebugCameraWorld* world,
                                              KtPropertyStore* properties) {
  KT_FAIL_IF(input == nullptr || world == nullptr, KtErr::kMissingObject, "DebugCameraSystem: no input system");
  m_input = input;
  m_world = world;
  // Skipped while a store is held, so a second initialisation does not register the cameras twice.
  if (m_properties == nullptr) registerProperties(properties);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised()) {
    // Must list one thunk per entry of kCommands, in index order, because the loop below pairs
    // them by position.
    static const KtConsoleFunction kThunks[kCommandCount] = {
        &consoleThunk<0>,  &consoleThunk<1>,  &consoleThunk<2>,  &consoleThunk<3>, &consoleThunk<4>,  &consoleThunk<5>,
        &consoleThunk<6>,  &consoleThunk<7>,  &consoleThunk<8>,  &consoleThunk<9>, &consoleThunk<10>, &consoleThunk<11>,
        &consoleThunk<12>, &consoleThunk<13>, &consoleThunk<14>, &consoleThunk<15>};
    // Debugging aids: the game runs without them.
    for (uint32_t i = 0; i < kCommandCount; ++i)
      (void)console.registerFunctionCommand(kCommands[i].name, kCommands[i].help, kCommands[i].signature, kThunks[i]);
  }
  enabled = 1;
  return 0;
}

// Can run twice, as it does when the destructor follows an explicit call: the pointers are null by
// then and nothing is released again. The console commands are not unregistered; runCommand
// answers them with kNotFound once m_world is null.
KtErrorCode DebugCameraSystem::shutdown() {
  if (m_properties != nullptr) {
    (void)m_properties->unregisterObject("debugCamera");
    for (const char* name : {"debugCamera1", "debugCamera2", "debugCamera3"}) (void)m_properties->unregisterObject(name);
  }
  m_properties = nullptr;
  if (m_ownWorld != nullptr) ktPoolDelete(m_pool, m_ownWorld);
  m_ownWorld = nullptr;
  m_world = nullptr;
  m_input = nullptr;
  return 0;
}

// A failed read returns a fresh reading rather than r, which the call may have partly filled.
KtInputActionReading DebugCameraSystem::reading(uint32_t i, const char* action) {
  KtInputActionReading r;
  // no pad, or a locked camera's pad, reads nothing
  if (m_input == nullptr || cameras[i].pad < 0 ||
      !m_input->readAction(static_cast<uint32_t>(cameras[i].pad), KtInternedName::intern(action), r))
    return KtInputActionReading{};
  return r;
}

void DebugCameraSystem::nextMode(uint32_t i) {
  if (i >= kCameras || m_world == nullptr) return;
  Camera& c = cameras[i];
  c.mode = c.mode + 1 >= kModeCount ? kOff : c.mode + 1;
  if (c.mode != kOff) {
    // Each new mode starts from what the viewport shows now. Orthonormalising removes scale and
    // skew, which the later rotations would otherwise carry along.
    c.free.transform = m_world->viewportTransform(i);
    Utils::orthonormalise(c.free.transform);
  }
  if (c.mode == kInCar) {
    // The half turn makes the camera's -Z look along the kart's +Z; the pitch then applies in the
    // turned frame.
    c.inCarOffset = times(rotationY(-KtMath::kPi), rotationX(kInCarPitch));
    // In the kart's frame: 0.8 above its origin and 0.5 behind it.
    c.inCarOffset.col[3] = {0.0f, 0.8f, -0.5f, 1.0f};
  }
  m_world->setDriverActive(static_cast<int32_t>(i), false);
}

void DebugCameraSystem::resetCamera(uint32_t i) {
  if (i >= kCameras) return;
  Camera& c = cameras[i];
  // Both flags go together, as lockedToKart has meaning only while the camera is locked.
  c.locked = c.lockedToKart = 0;
  if (c.mode == kFlying) {
    // behind and above the flying kart, looking along it
    KtMatrix4 kart;
    if (m_world != nullptr && m_world->kartTransform(c.flyingKart, kart)) {
      c.free.transform = kart;
      c.free.transform.col[3] = {kart.col[3].x - kart.col[2].x * 6.0f, kart.col[3].y + 3.0f, kart.col[3].z - kart.col[2].z * 6.0f, 1.0f};
    }
  } else if (c.mode == kOff) {
    c.free.transform = KtMatrix4();
  } else {
    // In-car mode comes here too. Its view is rebuilt from inCarKart and inCarOffset, which stay
    // as they are.
    c.targetKart = static_cast<int32_t>(i);
    const bool overhead = c.mode == kOverhead;
    c.free.angle = overhead ? DebugFreeCamera::kOverheadAngle : DebugFreeCamera::kPoleAngle;
    c.free.distance = overhead ? DebugFreeCamera::kOverheadDistance : DebugFreeCamera::kPoleDistance;
  }
}

// Controls come before the cameras, so a mode chosen in this step is shown in this step. Switching
// debugControls off stops only the first loop; a camera that is already on keeps updating.
KtErrorCode DebugCameraSystem::update(float dt) {
  if (m_world == nullptr) return 0;
  for (uint32_t i = 0; debugControls && i < kCameras; ++i) stepControls(i, dt);
  for (uint32_t i = 0; i < kCameras; ++i) {
    // An Off camera must not touch its viewport, or it would overwrite the game's own view.
    if (cameras[i].mode == kOff) continue;
    updateCamera(i, dt);
    m_world->applyToViewport(i, cameras[i].free.transform, cameras[i].fieldOfView * KtMath::kPi / 180.0f);
    if (textReadout != 0) describe(i);
  }
  return 0;
}

// One action does two jobs: released before kHoldToReset it selects the next mode, held that long
// it resets the camera. Once holdTime passes the limit, neither further holding nor the release
// does anything until a new press zeroes it.
void DebugCameraSystem::stepControls(uint32_t i, float dt) {
  Camera& c = cameras[i];
  if (c.locked == 0) {
    if (reading(i, "DebugCamera Switch").pressed) c.holdTime = 0.0;
    if (reading(i, "DebugCamera Switch").released) {
      if (c.holdTime < kHoldToReset && i < m_world->viewportCount()) nextMode(i);
    } else if (reading(i, "DebugCamera Switch").down && c.holdTime < kHoldToReset) {
      c.holdTime += dt;
      if (c.holdTime >= kHoldToReset) resetCamera(i);
    }
  }
  // While the camera is off the pad can store and restore a kart position instead.
  if (c.mode == kOff) return stepRespawn(i);
  if (c.locked != 0) return;
  if (reading(i, "DebugCamera Fov Increase").down) c.fieldOfView += kFovRate * dt;
  if (reading(i, "DebugCamera Fov Decrease").down) c.fieldOfView -= kFovRate * dt;
  if (c.mode == kFlying && reading(i, "DebugCamera Reset Kart").pressed) m_world->placeKart(c.flyingKart, c.free.transform);
  stepKartIds(i);
}

void DebugCameraSystem::stepKartIds(uint32_t i) {
  Camera& c = cameras[i];
  // The increase wins when both are pressed in the same step.
  const int32_t step = reading(i, "DebugCamera Increase Kart Id").pressed ? 1 : reading(i, "DebugCamera Decrease Kart Id").pressed ? -1 : 0;
  if (step == 0) return;
  // A reference to the index the current mode uses, so changing the kart of one view leaves the
  // others alone.
  int32_t& index = c.mode == kFlying ? c.flyingKart : c.mode == kInCar ? c.inCarKart : c.targetKart;
  index = wrapKart(index + step, m_world->kartCount());
  // The flying camera does not follow its kart by itself, so it has to be moved to the new one.
  // The other modes read their index on each update.
  if (c.mode == kFlying) resetCamera(i);
}

void DebugCameraSystem::stepRespawn(uint32_t i) {
  Camera& c = cameras[i];
  KtMatrix4 kart;
  if (reading(i, "Debug KartRespawnStore").pressed && m_world->kartTransform(static_cast<int32_t>(i), kart)) {
    // Stores a point 5 units along the kart's own up axis, which on a slope or a loop differs from
    // the world's up.
    const KtVector4 up = Utils::normalise(kart.col[1]);
    kart.col[3] = {kart.col[3].x + up.x * 5.0f, kart.col[3].y + up.y * 5.0f, kart.col[3].z + up.z * 5.0f, 1.0f};
    c.storedKart = kart;
    c.respawnStored = 1;
  }
  // Tested after the store, so pressing both in one step places the kart at the position just
  // stored.
  if (reading(i, "Debug KartRespawnSet").pressed && c.respawnStored != 0) m_world->placeKart(static_cast<int32_t>(i), c.storedKart);
}

void DebugCameraSystem::readInputs(uint32_t i) {
  DebugFreeCamera& f = cameras[i].free;
  // Cleared before the early return; otherwise a camera that has just been locked or lost its pad
  // would keep its last input.
  for (float& m : f.move) m = 0.0f;
  for (float& t : f.turn) t = 0.0f;
  if (cameras[i].pad < 0 || cameras[i].locked != 0) return;
  // With neither modifier the factor is 1. A full increase gives 7, a full decrease 0.1, and both
  // together 6.1, so it stays positive for values from 0 to 1.
  const float speed = 1.0f + 6.0f * reading(i, "DebugCamera Speed Increase").value - 0.9f * reading(i, "DebugCamera Speed Decrease").value;
  f.move[0] = (reading(i, "DebugCamera Move Right").value - reading(i, "DebugCamera Move Left").value) * speed;
  f.move[2] = (reading(i, "DebugCamera Move Forward").value - reading(i, "DebugCamera Move Back").value) * speed;
  f.turn[0] = (reading(i, "DebugCamera Look Right").value - reading(i, "DebugCamera Look Left").value) * speed;
  f.turn[1] = (reading(i, "DebugCamera Look Up").value - reading(i, "DebugCamera Look Down").value) * speed;
  // Positive rolls left. For height the sign is reversed, so the right-hand action raises the
  // camera.
  const float roll = reading(i, "DebugCamera Roll Left").value - reading(i, "DebugCamera Roll Right").value;
  // with the height toggle held the roll pair moves the camera up and down
  if (reading(i, "DebugCamera Height Toggle").down) f.move[1] = -roll * speed;
  else f.turn[2] = roll * speed;
}

void DebugCameraSystem::fly(Camera& c, float dt) {
  DebugFreeCamera& f = c.free;
  KtMatrix4& m = f.transform;
  if (c.lockedToKart != 0) {
    KtMatrix4 kart;
    // Places the camera at the offset toggleLock recorded. If the kart has no transform, the
    // camera stays where it was.
    if (m_world->kartTransform(c.flyingKart, kart)) m = times(kart, f.relative);
    return;
  }
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const float d = dt * f.moveRates[axis] * f.move[axis];
    // the camera looks along its -Z: forward input moves against its Z axis
    const float s = axis == 2 ? -d : d;
    m.col[3] = {m.col[3].x + m.col[axis].x * s, m.col[3].y + m.col[axis].y * s, m.col[3].z + m.col[axis].z * s, 1.0f};
  }
  // Applied to the world height after all three axes, since a move along a tilted axis changes it
  // too.
  m.col[3].y = std::fmin(std::fmax(m.col[3].y, f.minHeight), f.maxHeight);
  const KtVector4 position = m.col[3];
  // The turn is multiplied on the right and so happens about the camera's own axes. Yaw is negated
  // because a positive rotationY swings the -Z view to the left.
  m = times(m, times(rotationY(-dt * f.turnRates[0] * f.turn[0]),
                     times(rotationX(dt * f.turnRates[1] * f.turn[1]), rotationZ(dt * f.turnRates[2] * f.turn[2]))));
  // Puts back the position saved before the product, so turning cannot shift the camera.
  m.col[3] = position;
}

void DebugCameraSystem::viewAboutKart(Camera& c, int32_t kartIndex, bool follow) {
  KtMatrix4 kart;
  // Without a kart the previous view stands.
  if (!m_world->kartTransform(kartIndex, kart)) return;
  // a point on a circle about the kart (at its heading when following), raised by the angle
  const float heading = follow ? std::atan2(kart.col[2].x, kart.col[2].z) : 0.0f;
  // A following view adds the kart's heading, so the eye swings round with the kart. At heading 0
  // an angle of pi puts the eye on the -Z side, behind a kart facing +Z.
  const float a = heading + c.free.angle;
  const float up = c.mode == kOverhead ? c.free.distance : c.free.distance * 0.4f;
  // A pole at distance 10 stands 10 out and 4 up; the overhead view stands 0.5 out and 10 up. That
  // small offset keeps the view direction off the vertical, where worldUp and back would give no
  // side axis.
  const KtVector4 eye{kart.col[3].x + std::sin(a) * c.free.distance * (c.mode == kOverhead ? 0.05f : 1.0f), kart.col[3].y + up,
                      kart.col[3].z + std::cos(a) * c.free.distance * (c.mode == kOverhead ? 0.05f : 1.0f), 1.0f};
  const KtVector4 side{1.0f, 0.0f, 0.0f, 0.0f}, worldUp{0.0f, 1.0f, 0.0f, 0.0f};
  // Points from the kart to the eye, because the camera looks along -Z.
  const KtVector4 back = Utils::normalise(Utils::sub(eye, kart.col[3]));
  KtVector4 x = Utils::normalise(Utils::cross(worldUp, back));
  // Covers an eye straight above or below the kart, where the cross product is zero.
  if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f) x = side;
  c.free.transform.col[0] = x;
  // Both inputs are unit length and perpendicular, so the result needs no normalising.
  c.free.transform.col[1] = Utils::cross(back, x);
  c.free.transform.col[2] = back;
  c.free.transform.col[3] = eye;
}

void DebugCameraSystem::updateCamera(uint32_t i, float dt) {
  Camera& c = cameras[i];
  // Runs in all active modes, although only fly uses the movement it reads.
  readInputs(i);
  switch (c.mode) {
  case kFlying: fly(c, dt); break;
  case kPole: viewAboutKart(c, c.targetKart, true); break;
  case kPoleStatic:
  case kOverhead: viewAboutKart(c, c.targetKart, false); break;
  case kInCar: {
    KtMatrix4 kart;
    // Rebuilt from the kart on each update, so any change made directly to the transform is lost
    // in this mode.
    if (m_world->kartTransform(c.inCarKart, kart)) c.free.transform = times(kart, c.inCarOffset);
    break;
  }
  default: break;
  }
}

void DebugCameraSystem::describe(uint32_t i) const {
  const Camera& c = cameras[i];
  const KtMatrix4& m = c.free.transform;
  const int32_t kart = c.mode == kFlying ? c.flyingKart : c.mode == kInCar ? c.inCarKart : c.targetKart;
  // Five fixed lines and at most one about the lock.
  char lines[6][64];
  std::snprintf(lines[0], 64, "Debug Camera: %s", kModeNames[c.mode]);
  std::snprintf(lines[1], 64, "Position: %.5f, %.5f, %5f", m.col[3].x, m.col[3].y, m.col[3].z);
  std::snprintf(lines[2], 64, "Look Dir: %.5f, %.5f, %5f", -m.col[2].x, -m.col[2].y, -m.col[2].z);
  std::snprintf(lines[3], 64, "FOV: %.2f", c.fieldOfView);
  std::snprintf(lines[4], 64, "Kart Id: %d", kart);
  uint32_t n = 5;
  if (c.locked != 0) {
    if (c.mode == kFlying && c.lockedToKart != 0) std::snprintf(lines[n++], 64, "Locked to Kart: %d", c.flyingKart);
    else std::snprintf(lines[n++], 64, "Locked");
  }
  // Tightens the line spacing on a split screen: 0.03 * 0.85 = 0.0255 against 0.0276 for a single
  // view.
  const float scale = m_world->viewportCount() > 1 ? 0.85f : 0.92f;
  for (uint32_t k = 0; k < n; ++k) Utils::debugDrawText(lines[k], 0.02f, 0.05f + 0.03f * scale * static_cast<float>(k), 0xffffffffu);
}

void DebugCameraSystem::allCamerasOff() {
  for (Camera& c : cameras) c.mode = kOff;
  for (int32_t k = 0; k < static_cast<int32_t>(kCameras); ++k) m_world->setDriverActive(k, false);
}

void DebugCameraSystem::setPad(int32_t pad, int32_t camera) {
  if (pad < 0 || pad >= static_cast<int32_t>(kCameras) || camera < 0 || camera >= static_cast<int32_t>(kCameras)) return;
  // A pad drives at most one camera, so its former one is left with none. Starting from the
  // defaults, pad 0 given to camera 2 leaves camera 0 with -1, and pad 2 drives nothing.
  for (Camera& c : cameras)
    if (c.pad == pad) c.pad = -1;
  cameras[camera].pad = pad;
  for (uint32_t i = 0; i < kCameras; ++i) m_world->setDriverActive(static_cast<int32_t>(i), cameras[i].pad < 0);
}

void DebugCameraSystem::toggleLock(int32_t camera, bool toKart) {
  if (camera < 0 || camera >= static_cast<int32_t>(kCameras) || cameras[camera].mode == kOff) return;
  Camera& c = cameras[camera];
  // Both lock commands toggle this flag, so locking to the kart on a camera that is already locked
  // unlocks it.
  c.locked = c.locked != 0 ? 0 : 1;
  if (c.mode != kFlying) return;
  if (c.locked == 0) {
    // the pad flies the camera again: the AI drives its kart
    c.lockedToKart = 0;
    m_world->setDriverActive(c.flyingKart, true);
    return;
  }
  m_world->setDriverActive(c.flyingKart, false);
  KtMatrix4 kart;
  if (toKart && m_world->kartTransform(c.flyingKart, kart)) {
    KtMatrix4 inverse;
    if (KtMatrix4::invert(inverse, kart) != 0) return;  // a degenerate kart transform: not locked to it
    // The camera expressed in the kart's frame. fly multiplies it by the kart's transform again,
    // which gives the present view back, so locking causes no jump.
    c.free.relative = times(inverse, c.free.transform);
    // Set only once relative is valid. If the kart or its inverse is not to be had, the camera is
    // still locked, but in place.
    c.lockedToKart = 1;
  }
}

// Takes the whole line, name first. An error code means no system, an unknown name or a wrong word
// count; a camera number out of range is ignored and still returns 0.
int32_t DebugCameraSystem::runCommand(const char* line) {
  char words[8][32] = {};
  const uint32_t n = splitWords(line, words);
  if (n == 0 || m_world == nullptr) return KtErr::kNotFound;
  uint32_t command = 0;
  while (command < kCommandCount && std::strcmp(kCommands[command].name, words[0]) != 0) ++command;
  if (command == kCommandCount) return KtErr::kNotFound;
  if (n - 1 != kCommands[command].arguments) {
    KtDebugConsole::instance().print("Epic Fail: Wrong number of arguments!");
    KtLog::outputArgs("GAME", "Epic Fail: Wrong number of arguments!\n");
    return KtErr::kFailed;
  }
  // Text that is not a number converts to 0, so it selects camera 0.
  auto integer = [&](uint32_t k) { return static_cast<int32_t>(std::strtol(words[k], nullptr, 10)); };
  auto real = [&](uint32_t k) { return std::strtof(words[k], nullptr); };
  const std::string_view name = words[0];
  // Without arguments this is -1. Typed as an argument, -1 stands for all cameras in "dbcamreset"
  // and "dbcamsetfov".
  const int32_t cam = n > 1 ? integer(1) : -1;
  const bool valid = cam >= 0 && cam < static_cast<int32_t>(kCameras);
  if (name == "nosplit" || name == "split2h" || name == "split2v" || name == "split4") {
    m_world->setLayout(name == "nosplit" ? 0 : name == "split2h" ? 2 : name == "split2v" ? 3 : 4);
    // The new layout may have fewer viewports than there are active cameras.
    allCamerasOff();
  } else if (name == "dbcamtext") {
    if (strcasecmp(words[1], "off") == 0) textReadout = 0;
    else if (strcasecmp(words[1], "on") == 0) textReadout = 1;
  } else if (name == "dbcamsetpad") {
    setPad(integer(1), integer(2));
  } else if (name == "dbcamunsetpad") {
    for (uint32_t i = 0; i < kCameras; ++i) cameras[i].pad = static_cast<int32_t>(i);
    for (int32_t k = 0; k < static_cast<int32_t>(kCameras); ++k) m_world->setDriverActive(k, false);
  } else if (name == "dbcamlock" || name == "dbcamlocktokart") {
    toggleLock(cam, name == "dbcamlocktokart");
  } else if (name == "dbcamreset") {
    if (cam == -1) for (uint32_t i = 0; i < kCameras; ++i) resetCamera(i);
    else if (valid) resetCamera(static_cast<uint32_t>(cam));
  } else if (name == "dbcamsetpos") {
    // The other modes compute the position themselves and would overwrite it on the next update.
    if (valid && cameras[cam].mode == kFlying) cameras[cam].free.transform.col[3] = {real(2), real(3), real(4), 1.0f};
  } else if (name == "dbcamsetfov") {
    const float fov = real(2);
    if (fov > 1.0f && cam == -1) for (Camera& c : cameras) c.fieldOfView = fov;
    else if (fov > 1.0f && valid) cameras[cam].fieldOfView = fov;
  } else if (name == "dbcamsetroll") {
    if (valid) {
      KtMatrix4& m = cameras[cam].free.transform;
      const KtVector4 p = m.col[3];
      // Rolls about the camera's own view axis from its present roll, so 0.1 given twice turns it
      // by 0.2. The position is saved and put back around the product.
      m = times(m, rotationZ(real(2)));
      m.col[3] = p;
    }
  } else if (name == "dbcamkartdrop") {
    m_world->placeKart(integer(1), cameras[0].free.transform);
  } else if (name == "dbcam") {
    debugControls = !debugControls;
    KtDebugConsole::instance().print(debugControls ? "Debug controls turned ON" : "Debug controls turned OFF");
    KtLog::outputArgs("GAME", debugControls ? "Debug controls turned ON\n" : "Debug controls turned OFF\n");
    if (!debugControls) {
      // Only camera 0 is switched off; others that are on keep their mode and go on updating.
      cameras[0].mode = kOff;
      m_world->setDriverActive(0, false);
    } else if (m_world->viewportCount() > 0) {
      // Moves camera 0 one mode on, so from Off it starts flying at once.
      nextMode(0);
    }
  }
  return 0;
}

namespace {
template <uint32_t N>
int consoleThunk(const KtConsoleArgs&, const char* line) {
  // The console may still hold the command after the system has been destroyed.
  if (g_debugCameras == nullptr) return KtErr::kNotSetUp;
  char text[256];
  // Puts the command name in front of the arguments, since runCommand finds the command by its
  // first word. Text past 255 characters is cut.
  std::snprintf(text, sizeof(text), "%s %s", kCommands[N].name, line != nullptr ? line : "");
  return g_debugCameras->runCommand(text);
}
} // namespace

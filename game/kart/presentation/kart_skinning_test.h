// The kart animation controller ("KartSkinTest"): turns the kart's state into the control
// parameters and requests of the kart's network and the driver's, queues the driver's gestures,
// runs the idle fidgets, and owns the kart's skin (materials, body meshes, wheels, driver parts).
#pragma once

#include "base/math/kt_vector4.h"
#include "camera_audio/world_animation/kart_linkable.h"
#include "kart/presentation/kart_morpheme_component.h"
#include "ui/utils/smoothed_value.h"
#include "world/kt_component_init_context.h"
#include "world/loading/kt_exist_component.h"

#include <cstdint>

class Kart;
class KartDriverComponent;
class KartSystem;
class KtExistComponent;
struct KtMorphemeEvent;

namespace KartAnimControl {
constexpr uint32_t kCount = 33, kVectorCount = 6;
enum : uint32_t {
  kAcceleration = 0, kRevving = 1, kFidgetVariations = 2, kSpeed = 3, kLean = 4, kCorner = 5, kBrake = 7,
  kJumpCycleVariations = 9, kJumpLandVariations = 10, kHitReactionDirection = 11, kLookBack = 12, kDamage = 13,
  kDoubleDamage = 14, kMagicReactionVars = 18, kTakeDamageStages = 19, kQuickBoost = 20, kBrakeSmooth = 21,
  kSteeringWheel = 22, kGesVars = 23, kGestureLeftRight = 32
};
extern const char* const kNames[kCount];
} // namespace KartAnimControl

namespace KartAnimRequest {
constexpr uint32_t kCount = 43;
enum : uint32_t {
  kStartFidgets = 0, kEndFidgets = 1, kPlayFidget = 2, kFidgetIdle = 3, kFidgetRelax = 4, kFidgetChill = 5,
  kGearUp = 12, kGearDown = 13, kTakeDamage = 26, kMagicWetTyre = 35, kMagicBottleEnd = 30, kGesStart = 39, kReset = 42
};
extern const char* const kNames[kCount];
} // namespace KartAnimRequest

namespace KartAnimState {
constexpr uint32_t kCount = 16, kNone = 16;
enum : uint32_t { kKartAndDriver = 0, kIdle = 1, kLocomotion = 7, kJumpLaunch = 8, kBubble = 14, kTakingDamage = 15 };
} // namespace KartAnimState

namespace KartGestureKind {
constexpr uint32_t kCount = 18;
enum : uint32_t { kWin = 0, kPodium = 1, kOvertaking = 4, kOvertaken = 5, kJostle = 6, kAfterHit = 14, kWetWeather = 16, kGoOffroad = 17 };
extern const char* const kNames[kCount];
} // namespace KartGestureKind

class KartSkinningTest : public KartMorphemeComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kWheels = 4;
  static constexpr uint16_t kConstructedVisibility = 0x355, kResetVisibility = 0x755;

  KartSkinningTest(KtIAllocPool* allocator, KartSystem* system);
  ~KartSkinningTest() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // The base, the driver-part ids (87 without "DriverBody", after the rest), the kart, then the
  // model's materials, wheel bones, wet-tyre material and body meshes.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Descendant lists, the kart system's list, network look-ups and bindings, then the driver
  // links: 2 without an existence component, else the first failing link.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  void update(float dt);
  void captureRootMotion();
  // Game values looked up once, read at every use.
  static void readTweakables();

  void setControlValue(uint32_t control, float value);
  void sendRequest(uint32_t request, int32_t value);
  void sendNetworkRequest(uint32_t request, int32_t value);
  void sendDriverRequest(uint32_t request, int32_t value);
  void setControlAndRequest(uint32_t request, uint32_t control, uint32_t value);
  // Refused in the kind's cool-down or while an exclusive gesture waits.
  void requestGesture(uint32_t kind, int32_t side, float delay, float timeout, bool exclusive);
  void updateGestures(float dt);
  bool isInState(uint32_t state) const;
  void resetPresentation();

  // Skin (kart_skin.cpp).
  KtErrorCode onLinked(KtGameComponentHierarchy* object, const KtShortName& linkName);
  KtErrorCode onUnlinked(KtGameComponentHierarchy* object, const KtShortName& linkName);
  void onPoseUpdated(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);
  void onNetworkEvent(const KtMorphemeEvent* event);
  void placeWheel(int32_t wheel, float angle);
  // The recorded hub position of a player's kart, else the hub's place in the pose (w 1); false
  // when the hub bone is absent.
  bool getWheelPosition(int32_t wheel, KtVector4& out) const;
  void refreshBodyMeshes();
  void hideBodyMeshes();
  void showBodyMeshes();
  // The wheel spin's angle at time t (S0 spin-up, S1 turns a second, S2 the full-speed time).
  static float spinAngleAt(float t, float s0, float s1, float s2);

  static int32_t getInstanceCount();
  // The rotation rebuilt from its X axis (the axle) alone, then turned about X by angle.
  static KtQuaternion turnAboutAxle(const KtQuaternion& rotation, float angle);
  // The body velocity along the kart's forward axis; airborne: 0 when zeroInAir.
  static float forwardSpeed(const Kart& kart, bool zeroInAir);

  KartSystem* system;
  int32_t instanceIndex;
  uint16_t stateIds[KartAnimState::kCount];
  int32_t stateCount = 0;
  uint32_t currentState = KartAnimState::kNone;
  ScalarControlBinding controls[KartAnimControl::kCount];
  VectorControlBinding vectorControls[KartAnimControl::kVectorCount];
  int32_t requestIds[KartAnimRequest::kCount];
  int32_t fidgetVariationCount = 7;
  uint16_t fidgetUsedMask = 0;
  KartDriverComponent* driver = nullptr;
  float gestureVariation[KartGestureKind::kCount] = {};
  float gestureCooldown[KartGestureKind::kCount] = {};
  float gestureTimer[KartGestureKind::kCount] = {};
  struct PendingGesture {
    uint32_t kind = 0;
    int32_t side = 0;
    float delay = 0.0f, timeout = 0.0f;
    uint8_t exclusive = 0, pending = 0;
  } gesture;
  float previousSpeed = 0.0f;
  int32_t gear = 0, previousGear = 0;
  float brakeTime = 0.0f;
  int32_t fidgetStep = 0;
  float fidgetReference = 0.0f;
  uint8_t referenceTaken = 0, fidgetStarted = 0;
  float fidgetNextTime = 0.0f;
  uint16_t visibility = kConstructedVisibility;
  float helmetScale = 1.0f;
  KtVector4 rootTranslation{0.0f, 0.0f, 0.0f, 0.0f};

  // Skin state.
  KtWorldObjectId driverBodyId, driverHelmetId, helmetAttachmentId;
  KtGameComponentHierarchy* driverBody = nullptr;
  KtGameComponentHierarchy* driverHelmet = nullptr;
  KtGameComponentHierarchy* helmetAttachment = nullptr;
  uint64_t bodyMaterial = 0, helmetMaterial = 0, neckMaterial = 0, kartMaterial = 0, wheelMaterial = 0, wetTyreMaterial = 0;
  int32_t wheelBone[kWheels] = {-1, -1, -1, -1};
  int32_t hubBone[kWheels] = {-1, -1, -1, -1};
  KtVector4 wheelPosition[kWheels];
  uint8_t wheelPositionValid[kWheels] = {};
  float wheelTravel = 0.0f;
  uint8_t wetTyresWanted = 0, wetTyresShown = 0;
  float wetSwitchTime = 0.0f;
  uint8_t spinActive = 0, spinForward = 0;
  float spinAngle = 0.0f, spinTime = 0.0f;
  int32_t mainBodyGroup = -1, damagedBodyGroup = -1;
  int32_t mainBodyHideCount = 0, damagedBodyHideCount = 0;
  bool reportedHubs = false;  // the rig's hubs go to the log on the first activation
  // Hashes of the lines the plain log told: a repeat (the same request or gesture) is a --log-frames line.
  static constexpr uint32_t kLoggedLinesKept = 32;
  mutable uint32_t loggedLines[kLoggedLinesKept] = {};
  mutable uint32_t loggedLineCount = 0;

private:

  template <class... Args>
  void logFirstKart(const char* format, Args... args) const;
  void lookUpNetwork();
  void updateDriverVisibility();
  void updateControls(float dt);
  void updateFidgets();
  void playRandomFidget();
  void updateWetTyres(float dt);
  void updateWheelSpin(float dt);
  // Skin parts (kart_skin.cpp).
  void readSkinProperties(KtComponentInitContext& ctx);
  void setUpKartMaterials();
  void findWheelBones();
  [[nodiscard]] KtErrorCode addDriverLinks();
  void removeDriverLinks();
  void startSpin(bool forward);
  void stopSpin();
  void showTyres(bool wet);
  KtExistComponent* existence() const;

  KartLinkable<KartSkinningTest> m_linkable{*this};
};

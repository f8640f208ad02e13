// The main-menu background's balloons, confetti, bursts and wind.
#include "overlays/op_main_menu_balloons.h"

#include "base/time/kt_random.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_input.h"
#include "ui/kt_ui_resolution.h"

#include <cmath>

namespace {
// Simulates and draws the drifting layer behind the menu: one random wind and one followed tilt
// push balloons up, let confetti fall and scatter burst pieces. Each update settles wind, tilt and
// screen box first, because the moving, spawning and sizing steps all read them, and then moves
// each kind before placing it through its controls. Slots in fixed arrays are reused through their
// active flag, so a spawn only fills in a free slot. A touch runs apart from the frame step: it
// finds the balloon under the finger and starts burst pieces, which the next update moves and
// draws.
constexpr int32_t kMainMenuImages = 22;  // the main menu's image category
// Multiplies degrees into radians, since the tilt and lean limits are tweaked in degrees: a limit
// of 30 becomes about 0.524.
constexpr float kBalloonDegrees = MainMenuBalloons::kPi / 180.0f;
constexpr float kBalloonTwoPi = 2.0f * MainMenuBalloons::kPi;

// Paired by position with the Value enumerators, so a name inserted here needs its enumerator at
// the same place; otherwise every later tweakable reads its neighbour's number.
const char* const kBalloonValueNames[] = {
    "ui.mp_main_menu.windChangeDeviation", "ui.mp_main_menu.maxWind", "ui.mp_main_menu.maxTiltAngle",
    "ui.mp_main_menu.balloons.upwardsVelocity", "ui.mp_main_menu.balloons.minBalloonMass",
    "ui.mp_main_menu.balloons.maxBalloonMass", "ui.mp_main_menu.balloons.minBalloonSpawnTime",
    "ui.mp_main_menu.balloons.maxBalloonSpawnTime", "ui.mp_main_menu.balloons.bottomOfScreenMargin",
    "ui.mp_main_menu.balloons.topOfScreenMargin", "ui.mp_main_menu.balloons.horizontalScreenMargin",
    "ui.mp_main_menu.balloons.minDepth", "ui.mp_main_menu.balloons.maxDepth",
    "ui.mp_main_menu.balloons.scaleFactorAtMaxX", "ui.mp_main_menu.balloons.maxBalloonAngle",
    "ui.mp_main_menu.balloons.angularVelocityFactor", "ui.mp_main_menu.balloons.popTime",
    "ui.mp_main_menu.confetti.downwardsVelocity", "ui.mp_main_menu.confetti.minConfettiMass",
    "ui.mp_main_menu.confetti.maxConfettiMass", "ui.mp_main_menu.confetti.minConfettiSpawnTime",
    "ui.mp_main_menu.confetti.maxConfettiSpawnTime", "ui.mp_main_menu.confetti.verticalScreenMargin",
    "ui.mp_main_menu.confetti.horizontalScreenMargin", "ui.mp_main_menu.confetti.minDepth",
    "ui.mp_main_menu.confetti.maxDepth", "ui.mp_main_menu.confetti.angularVelocityFactor",
    "ui.mp_main_menu.confetti.scaleFactorAtMaxX", "ui.mp_main_menu.confetti.burst.lifetime",
    "ui.mp_main_menu.confetti.burst.alphaOffTime", "ui.mp_main_menu.confetti.burst.outVelocity",
    "ui.mp_main_menu.confetti.burst.spawnOffset", "ui.mp_main_menu.confetti.burst.outAngularVelocity",
    "ui.mp_main_menu.confetti.burst.minBurstConfettiMass", "ui.mp_main_menu.confetti.burst.maxBurstConfettiMass"};

// A missing table and an empty entry both come back as null, so callers need a single test. The
// index is not checked and must stay below kControls.
UiControl* balloonControl(UiControl* const* controls, int32_t index) {
  return controls != nullptr ? controls[index] : nullptr;
}

void hideBalloonControl(UiControl* control) {
  if (control != nullptr) control->setShown(0);
}

// A quotient whose divisor the data left at zero adds nothing (no wind, lean or spin).
float balloonRatio(float numerator, float divisor) { return divisor != 0.0f ? numerator / divisor : 0.0f; }

// Into (-pi, pi]; an angle spun up past any sensible size is reduced first, so the loops end.
float wrapBalloonAngle(float angle) {
  // Infinity would never leave the loops below, and a NaN would pass straight through them and
  // stay in the angle for good, so both restart at 0.
  if (!std::isfinite(angle)) return 0.0f;
  // Past roughly 1.3e8, subtracting 2 pi no longer changes a float, so the loops could not make
  // progress there. For ordinary angles they do the work alone: 4.0 becomes 4.0 - 6.283 = -2.283.
  if (std::fabs(angle) > 1024.0f) angle = std::fmod(angle, kBalloonTwoPi);
  while (angle <= -MainMenuBalloons::kPi) angle += kBalloonTwoPi;
  while (angle > MainMenuBalloons::kPi) angle -= kBalloonTwoPi;
  return angle;
}
} // namespace

// Checks the number of names, not their order. The count is written out because Value is private
// to the class, so a new tweakable changes the enum, the table and this 35.
static_assert(sizeof(kBalloonValueNames) / sizeof(kBalloonValueNames[0]) == 35);

// Indexed by Balloon::variant, and the letters are not in alphabetical order: variant 1 is
// balloon_d.
const char* const MainMenuBalloons::kBalloonImages[4] = {"balloon_a.tga", "balloon_d.tga", "balloon_c.tga",
                                                         "balloon_b.tga"};

void MainMenuBalloons::loadTweakables() {
  for (int32_t v = 0; v < kValues; ++v) m_values[v] = GameValueDatabase::findValue(kBalloonValueNames[v]);
}

float MainMenuBalloons::value(Value v) const { return GameValueFloat::readEntryNumber(m_values[v]); }

// Only the simulation is reset; the controls keep what they last showed until the next update
// hides them. Box, tilt and orientation survive. The zeroed timers do not delay a restart, because
// the next update finds nothing active and raises them to the longest spawn time. The other fields
// of a slot may stay stale, since spawning rewrites them.
void MainMenuBalloons::clear() {
  m_wind = 0.0f;
  for (Balloon& balloon : m_balloons) balloon.active = 0;
  for (Piece& piece : m_confetti) piece.active = 0;
  for (Burst& burst : m_bursts) burst.active = 0;
  m_balloonTimer = m_confettiTimer = 0.0f;
}

// The edges are centred on zero, and half width over half height gives the shape: 0.576 / 0.432 is
// 4:3 and 0.54 / 0.36 is 3:2. Anything wider than 1.5 shares the last box, 0.639 / 0.36 = 1.775,
// close to 16:9.
MainMenuBalloons::Box MainMenuBalloons::boxForAspect(float aspect) {
  if (aspect <= 1.3333334f) return Box{0.432f, -0.432f, -0.576f, 0.576f};
  if (aspect <= 1.5f) return Box{0.36f, -0.36f, -0.54f, 0.54f};
  return Box{0.36f, -0.36f, -0.639f, 0.639f};
}

// With the angle negated, a positive angle leans the piece to the right: its up axis, col[1],
// becomes (sin angle, cos angle) times scale, so a quarter turn points it along +x. The touch code
// uses the same axis to find a balloon's top. position.w is ignored and 1 written in its place, as
// the simulation keeps w at 0.
void MainMenuBalloons::placement(KtMatrix4& out, const KtVector4& position, float angle, float scale) {
  const float c = std::cos(-angle);
  const float s = std::sin(-angle);
  out.col[0] = KtVector4{c * scale, s * scale, 0.0f, 0.0f};
  out.col[1] = KtVector4{-s * scale, c * scale, 0.0f, 0.0f};
  out.col[2] = KtVector4{0.0f, 0.0f, scale, 0.0f};
  out.col[3] = KtVector4{position.x, position.y, position.z, 1.0f};
}

// Linear in x across the box widened by margin on both sides. With scaleAtMaxX 1.4, a piece at the
// left edge has size 1, one in the middle 1.2 and one at the right edge 1.4.
float MainMenuBalloons::sizeAt(float x, float margin, float scaleAtMaxX) const {
  const float left = m_box.left - margin;
  const float width = (m_box.right + margin) - left;
  // a box the margins closed up has no gradient
  return 1.0f + (scaleAtMaxX - 1.0f) * balloonRatio(x - left, width);
}

// Orientation 0 means none seen yet, so the first code fills both fields. After that the previous
// one is replaced only on a change, which lets portrait know which landscape it came from: going
// from 4 to 1 keeps the tilt negated, going from 3 to 1 does not.
void MainMenuBalloons::followTilt(float tilt, int32_t orientation) {
  if (orientation != m_orientation) {
    if (m_orientation != 0) m_previousOrientation = m_orientation, m_orientation = orientation;
    else m_previousOrientation = m_orientation = orientation;
  }
  // landscape right turns the device round; portrait keeps the sign it was reached with
  const bool portrait = orientation == 1 || orientation == 2;
  if (orientation == 4 || (portrait && m_previousOrientation == 4)) tilt = -tilt;
  // The clamp comes after the sign change and also bounds m_up, which is derived from the clamped
  // tilt. A tilt of 0 gives the plain screen vertical (0, 1).
  const float limit = value(kMaxTiltAngle) * kBalloonDegrees;
  if (tilt < -limit) tilt = -limit;
  else if (tilt > limit) tilt = limit;
  m_tilt = tilt;
  m_up = KtVector4{-std::sin(tilt), std::cos(tilt), 0.0f, 0.0f};
}

void MainMenuBalloons::update(float dt, float tilt, int32_t orientation, KtRandom& random, UiControl* const* controls) {
  const float maxWind = value(kMaxWind);
  // The mean of the old wind and the old wind plus a random step, so half of the step is applied:
  // wind 0.2 with a step of 0.1 gives 0.25. The clamp afterwards keeps the ratio of wind to
  // maxWind within -1 to 1, on which the lean and spin rely.
  m_wind = (m_wind + (m_wind + UiCommon::gaussianRandom(random, 0.0f, value(kWindChangeDeviation)))) * 0.5f;
  if (m_wind < -maxWind) m_wind = -maxWind;
  else if (m_wind > maxWind) m_wind = maxWind;
  followTilt(tilt, orientation);
  // All four edges at zero mean the box has not been chosen yet. This must happen before the first
  // spawn, which draws its x between the edges; once set, the box is kept.
  if (m_box.top == 0.0f && m_box.bottom == 0.0f && m_box.left == 0.0f && m_box.right == 0.0f)
    m_box = boxForAspect(KtUIResolution::getAspectRatio());
  updateBalloons(dt, random);
  drawBalloons(controls);
  updateConfetti(dt, random);
  updateBursts(dt);
  drawConfettiAndBursts(controls);
}

// Moves the active balloons, retires those that have popped or left, and starts at most one new
// balloon per call. Slots are noted as free before the motion, so one vacated in this pass is
// available from the next call on.
void MainMenuBalloons::updateBalloons(float dt, KtRandom& random) {
  const float upwards = value(kUpwardsVelocity);
  // Subtracting a balloon's mass from this sum turns it into lift, so light ones rise faster: with
  // masses from 1 to 3, a balloon of mass 1 gets lift 3 and one of mass 3 gets lift 1. The wind's
  // push is scaled by the same lift.
  const float massSum = value(kMaxBalloonMass) + value(kMinBalloonMass);
  const float leanLimit = value(kMaxBalloonAngle) * kBalloonDegrees;
  const float lean = balloonRatio(m_wind, value(kMaxWind)) * leanLimit;
  const float popTime = value(kPopTime);
  const float margin = value(kBalloonMargin);
  const float top = m_box.top + value(kTopMargin);
  const float cosTilt = m_up.y;
  m_balloonTimer += dt;
  int32_t free = -1;
  bool anyActive = false;
  for (int32_t i = 0; i < kBalloons; ++i) {
    Balloon& b = m_balloons[i];
    if (b.active == 0) {
      if (free < 0) free = i;
      continue;
    }
    anyActive = true;
    const float lift = massSum - b.mass;
    b.velocity.x += cosTilt * m_wind * dt * lift;
    b.velocity.w = 0.0f;
    // The rise is a steady speed along m_up, while the wind accumulates in velocity.x, so a
    // balloon keeps drifting after the wind drops.
    b.position.x += dt * (m_up.x * upwards * lift + b.velocity.x);
    b.position.y += dt * (cosTilt * upwards * lift + b.velocity.y);
    b.position.z += dt * b.velocity.z;
    b.position.w = 0.0f;
    b.angularVelocity += balloonRatio(lean * dt, value(kBalloonAngularFactor));
    b.angle += b.angularVelocity * dt;
    // the lean is limited about the real vertical, not the screen's
    if (b.angle < -leanLimit - m_tilt) b.angle = -leanLimit - m_tilt;
    else if (b.angle > leanLimit - m_tilt) b.angle = leanLimit - m_tilt;
    // The scale runs from 1 towards 2 over popTime and the drawing takes alpha as 2 minus it: 0.05
    // s into a pop of 0.2 s gives scale 1.25 and alpha 0.75. The division is reached only while
    // popTimer is below popTime, so popTime is above zero there.
    if (b.popped != 0) {
      b.popTimer += dt;
      // a pop time of 0 ends the pop at once
      if (b.popTimer >= popTime) b.active = 0;
      else b.popScale = 1.0f + b.popTimer / popTime;
    }
    // The bottom edge is left out because balloons enter there.
    if (b.position.y > top || b.position.x > m_box.right + margin || b.position.x < m_box.left - margin) b.active = 0;
  }
  // an empty sky fills at once
  if (!anyActive) m_balloonTimer = value(kMaxBalloonSpawnTime);
  // With every slot taken the timer keeps running, so a new balloon can follow soon after a slot
  // comes free. The threshold is drawn afresh on each call, which makes the spacing irregular
  // between the shortest and longest spawn time.
  if (free < 0) return;
  const float threshold = random.rangeFloat(value(kMinBalloonSpawnTime), value(kMaxBalloonSpawnTime));
  if (m_balloonTimer < threshold) return;
  Balloon& b = m_balloons[free];
  // Reordering these draws would hand different random numbers to each property for the same
  // generator state. A reused slot still holds its last balloon, so all motion and pop fields are
  // written again below.
  b.variant = random.rangeInt(0, 4);
  const float x = random.rangeFloat(m_box.left, m_box.right);
  b.mass = random.rangeFloat(value(kMinBalloonMass), value(kMaxBalloonMass));
  const float z = random.rangeFloat(value(kBalloonMinDepth), value(kBalloonMaxDepth));
  b.position = KtVector4{x, m_box.bottom + value(kBottomMargin), z, 0.0f};
  b.velocity = KtVector4{};
  b.active = 1;
  b.angle = b.angularVelocity = 0.0f;
  b.popScale = 1.0f, b.popTimer = 0.0f, b.popped = 0;
  m_balloonTimer = 0.0f;
}

// Each balloon has three controls at the same offset in three ranges: placement, expansion and
// image. Balloon 2 uses 10, 35 and 60. Position and lean go to the first and the pop's growth to
// the second, so neither overwrites the other.
void MainMenuBalloons::drawBalloons(UiControl* const* controls) const {
  if (controls == nullptr) return;
  const float margin = value(kBalloonMargin);
  const float scaleAtMaxX = value(kBalloonScaleAtMaxX);
  for (int32_t i = 0; i < kBalloons; ++i) {
    const Balloon& b = m_balloons[i];
    UiControl* placed = balloonControl(controls, kBalloonControls + i);
    UiControl* image = balloonControl(controls, kBalloonImageControls + i);
    if (b.active == 0) {
      // the expansion keeps its last state
      hideBalloonControl(placed), hideBalloonControl(image);
      continue;
    }
    if (placed != nullptr) {
      KtMatrix4 matrix;
      placement(matrix, b.position, b.angle, sizeAt(b.position.x, margin, scaleAtMaxX));
      placed->setShown(1), placed->setOverrideName("DefaultPosition"), placed->setMatrix(matrix);
    }
    if (UiControl* expansion = balloonControl(controls, kExpansionControls + i)) {
      KtMatrix4 matrix;
      matrix.col[0].x = matrix.col[1].y = matrix.col[2].z = b.popScale;
      expansion->setShown(1), expansion->setOverrideName("DefaultPosition"), expansion->setMatrix(matrix);
    }
    if (image != nullptr) {
      image->setShown(1);
      image->setOverrideName(UiCommon::getDefaultDummyName());
      // The mask keeps the index within the four names whatever variant holds.
      image->setTextureParams(UiCommon::getSilhouetteName(kMainMenuImages), UiCommon::getImageFolder(kMainMenuImages),
                              kBalloonImages[b.variant & 3]);
      // a popping balloon fades out as it grows
      image->setAlpha(2.0f - b.popScale);
    }
  }
}

// Shared by falling confetti and burst pieces. Heavy pieces fall faster and light ones catch more
// wind: with a maximum mass of 2, a piece of 0.5 has wind factor 3.5 and one of 2 has factor 2.
// The fall is added along m_up, so downwardsVelocity must be negative in the data for pieces to go
// down. The top edge is not tested, since confetti enters there.
bool MainMenuBalloons::moveConfetti(Piece& piece, float dt) const {
  const float windFactor = 2.0f * value(kMaxConfettiMass) - piece.mass;
  const float downwards = value(kDownwardsVelocity);
  const float margin = value(kConfettiMargin);
  piece.velocity.x += m_up.y * m_wind * dt * windFactor;
  piece.velocity.w = 0.0f;
  piece.position.x += dt * (m_up.x * downwards * piece.mass + piece.velocity.x);
  piece.position.y += dt * (m_up.y * downwards * piece.mass + piece.velocity.y);
  piece.position.z += dt * piece.velocity.z;
  piece.position.w = 0.0f;
  piece.angularVelocity += balloonRatio(balloonRatio(m_wind, value(kMaxWind)) * dt, value(kConfettiAngularFactor));
  piece.angle = wrapBalloonAngle(piece.angle + piece.angularVelocity * dt);
  return !(piece.position.y < m_box.bottom - value(kVerticalMargin) || piece.position.x > m_box.right + margin ||
           piece.position.x < m_box.left - margin);
}

// Unlike the balloons, a piece that leaves in this pass frees its slot at once, and the new piece
// takes a random free slot instead of the first.
void MainMenuBalloons::updateConfetti(float dt, KtRandom& random) {
  m_confettiTimer += dt;
  bool anyFree = false;
  bool anyActive = false;
  for (Piece& piece : m_confetti) {
    if (piece.active == 0) {
      anyFree = true;
      continue;
    }
    anyActive = true;
    if (!moveConfetti(piece, dt)) piece.active = 0, anyFree = true;
  }
  if (!anyActive) m_confettiTimer = value(kMaxConfettiSpawnTime);
  if (!anyFree) return;
  const float threshold = random.rangeFloat(value(kMinConfettiSpawnTime), value(kMaxConfettiSpawnTime));
  if (m_confettiTimer < threshold) return;
  // Collected only when a spawn is due. anyFree guarantees at least one entry, so the random pick
  // never works on an empty list.
  int32_t freeSlots[kConfetti];
  int32_t count = 0;
  for (int32_t i = 0; i < kConfetti; ++i)
    if (m_confetti[i].active == 0) freeSlots[count++] = i;
  Piece& piece = m_confetti[freeSlots[random.rangeInt(0, count)]];
  const float margin = value(kConfettiMargin);
  // Drawn across the widened box, so confetti can also start beyond the side edges and be blown
  // in; balloons start between the edges themselves.
  const float x = random.rangeFloat(m_box.left - margin, m_box.right + margin);
  piece.mass = random.rangeFloat(value(kMinConfettiMass), value(kMaxConfettiMass));
  const float z = random.rangeFloat(value(kConfettiMinDepth), value(kConfettiMaxDepth));
  piece.angle = random.rangeFloat(-kPi, kPi);
  piece.position = KtVector4{x, m_box.top + value(kVerticalMargin), z, 0.0f};
  piece.velocity = KtVector4{};
  piece.active = 1;
  piece.angularVelocity = 0.0f;
  m_confettiTimer = 0.0f;
}

void MainMenuBalloons::updateBursts(float dt) {
  const float lifetime = value(kBurstLifetime);
  for (Burst& burst : m_bursts) {
    if (burst.active == 0) continue;
    burst.age += dt;
    if (burst.age >= lifetime) {
      burst.active = 0;
      continue;
    }
    if (!moveConfetti(burst, dt)) burst.active = 0;
    // Eased by the remaining distance: from 0, a step of 1/60 s adds 1.5 * 7.5 / 60 = 0.1875, and
    // later steps add less.
    burst.scale += (1.5f - burst.scale) * dt * 7.5f;  // grows towards 1.5
  }
}

void MainMenuBalloons::drawConfettiAndBursts(UiControl* const* controls) const {
  if (controls == nullptr) return;
  const float margin = value(kConfettiMargin);
  const float scaleAtMaxX = value(kConfettiScaleAtMaxX);
  for (int32_t i = 0; i < kConfetti; ++i) {
    UiControl* control = balloonControl(controls, kConfettiControls + i);
    if (control == nullptr) continue;
    const Piece& piece = m_confetti[i];
    if (piece.active == 0) {
      control->setShown(0);
      continue;
    }
    KtMatrix4 matrix;
    placement(matrix, piece.position, piece.angle, sizeAt(piece.position.x, margin, scaleAtMaxX));
    control->setShown(1), control->setOverrideName("DefaultPosition"), control->setMatrix(matrix);
  }
  const float lifetime = value(kBurstLifetime);
  const float alphaOff = value(kBurstAlphaOffTime);
  for (int32_t i = 0; i < kBursts; ++i) {
    UiControl* control = balloonControl(controls, kBurstControls + i);
    if (control == nullptr) continue;
    const Burst& burst = m_bursts[i];
    if (burst.active == 0) {
      control->setShown(0);
      continue;
    }
    KtMatrix4 matrix;
    placement(matrix, burst.position, burst.angle, burst.scale * sizeAt(burst.position.x, margin, scaleAtMaxX));
    control->setShown(1), control->setOverrideName("DefaultPosition"), control->setMatrix(matrix);
    // Set first because the control may still carry the faded alpha of the slot's last piece. With
    // lifetime 2 and alphaOffTime 1.5, age 1.75 then gives 0.25 / 0.5 = 0.5.
    control->setAlpha(1.0f);
    // no fading span (lifetime at or before alphaOffTime): the piece stays opaque to its end
    if (burst.age > alphaOff && lifetime - alphaOff > 0.0f) control->setAlpha((lifetime - burst.age) / (lifetime - alphaOff));
  }
}

void MainMenuBalloons::chooseBurstSlots(int32_t (&slots)[4], KtRandom& random) const {
  // slots: e, f, d, c; the chain follows the oldest active pieces
  int32_t e = 0, f = 0, d = 0, c = 0;
  int32_t freeSlots[kBursts];
  int32_t count = 0;
  for (int32_t i = 0; i < kBursts; ++i) {
    // Each active piece older than e becomes the new e and pushes the earlier holders down one
    // place. With all slots active and ages starting 0.1, 0.3, 0.2, 0.5, the first four steps
    // leave e at slot 3, f at 1 and d at 0.
    if (m_bursts[i].active == 0) {
      freeSlots[count++] = i;
    } else if (m_bursts[i].age > m_bursts[e].age) {
      c = d, d = f, f = e, e = i;
    }
  }
  // Redrawing until the slot is new ends because at least four different slots are free. With
  // fewer, the free ones replace the chain from c upwards, so e, the head of the chain, is the
  // last to be given up.
  if (count >= 4) {
    int32_t drawn[4];
    for (int32_t n = 0; n < 4; ++n) {
      bool repeated = true;
      while (repeated) {
        drawn[n] = freeSlots[random.rangeInt(0, count)];
        repeated = false;
        for (int32_t m = 0; m < n; ++m) repeated = repeated || drawn[m] == drawn[n];
      }
    }
    e = drawn[0], f = drawn[1], d = drawn[2], c = drawn[3];
  } else if (count == 3) {
    c = freeSlots[0], d = freeSlots[1], f = freeSlots[2];
  } else if (count == 2) {
    c = freeSlots[0], d = freeSlots[1];
  } else if (count == 1) {
    c = freeSlots[0];
  }
  slots[0] = e, slots[1] = f, slots[2] = d, slots[3] = c;
}

// Throws four burst pieces from the balloon hit; a press does only that, while the other accepted
// phases also start the pop. Testing goes through the image controls, so a balloon without one
// cannot be hit. Of overlapping balloons the one with the larger z wins, and on equal z the lower
// index.
void MainMenuBalloons::touch(const UiTouch& touch, KtRandom& random, UiControl* const* controls) {
  if (touch.phase < UiInput::kPressing || touch.phase > UiInput::kDoubleTap || controls == nullptr) return;
  int32_t hit = -1;
  for (int32_t i = 0; i < kBalloons; ++i) {
    UiControl* image = controls[kBalloonImageControls + i];
    if (m_balloons[i].active == 0 || image == nullptr || !image->hitTest(touch.position.x, touch.position.y)) continue;
    if (hit < 0 || m_balloons[i].position.z > m_balloons[hit].position.z) hit = i;
  }
  if (hit < 0) return;
  Balloon& b = m_balloons[hit];
  if (touch.phase != UiInput::kPressing) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playRepeatTick();
    b.popped = 1;  // a balloon popping already keeps its pop timer
  }
  int32_t slots[4];
  chooseBurstSlots(slots, random);
  const float offset = value(kBurstSpawnOffset);
  const float speedLimit = value(kBurstOutVelocity);
  const float spin = value(kBurstOutAngularVelocity);
  for (int32_t slot : slots) {
    Burst& burst = m_bursts[slot];
    // The start lies offset along the balloon's own up axis: straight above its position when it
    // hangs upright, and swung round with it when it leans.
    burst.position = KtVector4{b.position.x + offset * std::sin(b.angle), b.position.y + offset * std::cos(b.angle),
                               b.position.z, 0.0f};
    burst.mass = random.rangeFloat(value(kMinBurstMass), value(kMaxBurstMass));
    burst.angle = random.rangeFloat(-kPi, kPi);
    // Half a turn from 0 to pi keeps the sine at or above zero, so with a positive speed no piece
    // starts downwards; the confetti motion then bends its path.
    const float direction = random.rangeFloat(0.0f, kPi);
    const float speed = random.rangeFloat(speedLimit, speedLimit);
    burst.angularVelocity = random.rangeFloat(-spin, spin);
    burst.velocity = KtVector4{speed * std::cos(direction), speed * std::sin(direction), 0.0f, 0.0f};
    burst.active = 1;
    burst.age = 0.0f;
    burst.scale = 0.0f;
  }
}

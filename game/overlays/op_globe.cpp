// op_globe: the globe, its pins and the lobby's karts.
#include "overlays/op_globe.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/kt_ui_node_record.h"
#include "world/ui/kt_ui_component_type.h"

#include <cmath>

// Shows the globe, its road and the lobby's karts from state that other code writes into the page
// between updates: three matrices, the road flag and one KartState per kart. update copies that
// state to the controls while the page isn't idle, whereas kart sounds are played straight from
// setKartState, by comparing the new state with the kept one. Information also flows the other
// way: the pin queries look up a control by its globe id, read its node matrices and answer a
// scaled position for placing things on the surface.
OVERLAY_DEFINE_TYPE(OP_Globe);

namespace {
const uint32_t kGlobeModelId = KtHash::djb2("model");
} // namespace

// The order must match the Child enum, since the code reaches controls by index. From kFirstPin
// on, the entries are pins, and "pos_des" must stay the first of them because getExtent measures
// there.
const UiPageName OP_Globe::kChildNames[kChildren] = {
    uiPageName("position"), uiPageName("globe"),    uiPageName("corona"),  uiPageName("road"),
    uiPageName("classic"),  uiPageName("fantasy"),  uiPageName("kart1"),   uiPageName("kart2"),
    uiPageName("kart3"),    uiPageName("kart4"),    uiPageName("pos_des"), uiPageName("pos_out"),
    uiPageName("pos_wod"),  uiPageName("pos_jun"),  uiPageName("pos_lak"), uiPageName("pos_tem"),
    uiPageName("pos_eur"),  uiPageName("pos_mea"),  uiPageName("pos_val"), uiPageName("pos_pal"),
    uiPageName("pos_vil"),  uiPageName("pos_blo"),  uiPageName("pos_har"), uiPageName("pos_sky"),
    uiPageName("pos_cyn"),  uiPageName("pos_sie"),  uiPageName("pos_test"), uiPageName("pos_tt")};

KtErrorCode UiControlGlobeNode::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = UiControlNode::loadProperties(record);
  double id = 0.0;
  // A record without the id isn't an error: the pin keeps its id and the base class's result is
  // passed on, as on the other paths.
  if (record.readNumber("globeId", id) != 0) return result;
  // an id no integer holds is bad package data: the pin keeps 0
  if (!(id >= -2147483648.0 && id <= 2147483647.0)) {
    KtLog::outputArgs("GAME", "UiControlGlobeNode: globeId %g is no integer id; 0 kept\n", id);
    return result;
  }
  // The range test above is written as a negation so that a NaN, which fails both comparisons, is
  // turned away too; the cast then only meets values an int32_t can hold. A fraction is cut toward
  // zero, so 7.9 becomes 7.
  m_globeId = static_cast<int32_t>(id);
  return result;
}

// Keeps only the child whose id is the hash of "model". Registering null under that id clears
// m_model, which is why the forwarding setters test it.
void UiControlGlobeKart::registerChild(uint32_t id, UiControl* child) {
  if (id != kGlobeModelId) return;
  m_model = child;
  if (child != nullptr) child->setOwnerPage(getOwnerPage());
}

// Visibility goes to both the kart and its model, unlike name and colour, which go to the model
// alone.
void UiControlGlobeKart::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (m_model != nullptr) m_model->setShown(shown);
}

void UiControlGlobeKart::setOverrideName(const char* name) {
  if (m_model != nullptr) m_model->setOverrideName(name);
}

void UiControlGlobeKart::setColour(const KtColourRgba& colour) {
  if (m_model != nullptr) m_model->setColour(colour);
}

OP_Globe::OP_Globe(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kChildren, m_controls, kChildNames);
}

void OP_Globe::loadTweakables() {
  m_coronaScale = GameValueDatabase::findValue("ui.op_globe.coronaScale");
  m_pinsScale = GameValueDatabase::findValue("ui.op_globe.surfacePinsScale");
  m_soundFrame = GameValueDatabase::findValue("ui.mp_lobby.sound_frame");
}

void OP_Globe::onUiInit() {
  OverlayPage::onUiInit();
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  // findPin casts to this class, so pins not built as it can't be found by id. A failed
  // registration is logged and the page carries on.
  if (const KtErrorCode code = module->registerComponentType<UiControlGlobeNode>(0); code != 0)
    KtLog::outputArgs("GAME", "op_globe: control class CGBN not registered (%d)\n", static_cast<int>(code));
  if (const KtErrorCode code = module->registerComponentType<UiControlGlobeKart>(0); code != 0)
    KtLog::outputArgs("GAME", "op_globe: control class CGBK not registered (%d)\n", static_cast<int>(code));
}

void OP_Globe::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  static const char* const kLooks[3] = {"Globe.Position", "Globe.Rotation", "Globe.Corona"};
  // kLooks is indexed by the child number, which works because position, globe and corona are
  // children 0 to 2.
  for (int32_t i = kPosition; i <= kCorona; ++i)
    if (UiControl* control = m_controls[i]) control->setShown(1), control->setOverrideName(kLooks[i]);
  // the road's visibility follows the road flag in every update
  if (UiControl* road = m_controls[kRoad]) road->setOverrideName("Globe.Road");
  // The mode is read once per activation, so exactly one of the two looks is chosen until the page
  // is activated again.
  const bool fantasy = UiCommon::isFantasyMode();
  if (UiControl* classic = m_controls[kClassic]) classic->setShown(fantasy ? 0 : 1);
  if (UiControl* look = m_controls[kFantasy]) look->setShown(fantasy ? 1 : 0);
}

void OP_Globe::deactivate(int32_t nextPage, uint8_t parameter) {
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_Globe::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle) return;
  if (UiControl* position = m_controls[kPosition])
    position->setMatrix(m_positionMatrix), position->setOverrideMatrix(m_positionMatrix);
  if (UiControl* globe = m_controls[kGlobe]) globe->setMatrix(m_globeMatrix), globe->setOverrideMatrix(m_globeMatrix);
  if (UiControl* corona = m_controls[kCorona]) {
    const float c = GameValueFloat::readEntryNumber(m_coronaScale);
    // A new matrix is the identity, so setting the diagonal is enough for a uniform scale.
    KtMatrix4 scale;
    scale.col[0].x = scale.col[1].y = scale.col[2].z = c;
    corona->setMatrix(scale);
  }
  if (UiControl* road = m_controls[kRoad]) road->setShown(m_roadShown), road->setMatrix(m_roadMatrix);
  // Kart state set while the page was idle reaches the controls here, in the first update that
  // isn't idle.
  for (int32_t k = 0; k < kKarts; ++k) {
    UiControl* kart = m_controls[kFirstKart + k];
    if (kart == nullptr) continue;
    kart->setShown(m_karts[k].shown);
    kart->setAnimationFrame(m_karts[k].time);
    kart->setOverrideName("DefaultColour");
    kart->setColour(m_karts[k].colour);
  }
}

void OP_Globe::playStopCues(int32_t kart, uint8_t variant) const {
  UiAudioCues* cues = UiAudioCues::get();
  if (cues == nullptr) return;
  cues->playViewportCue286(variant != 0, kart);
  cues->playViewportCue306(kart);
}

void OP_Globe::setKartState(int32_t kart, uint8_t shown, uint8_t running, uint8_t variant, float time,
                            const KtColourRgba& colour) {
  if (kart < 0 || kart >= kKarts) return;
  KartState& old = m_karts[kart];
  UiAudioCues* cues = UiAudioCues::get();
  // The start cues need a change of running from 0 to 1, so a caller may pass the same state every
  // frame without restarting them.
  if (shown == 1 && running == 1 && old.running == 0 && cues != nullptr) {
    cues->playViewportCue285(variant != 0, kart);
    cues->playViewportCue305(kart);
  }
  if (shown == 1) {
    if (old.running != 0) {
      // the pass-by moment, reached directly or by the time wrapping back round the road
      // a whole frame count, whether the data wrote it as an integer or not
      const int32_t frame = static_cast<int32_t>(GameValueFloat::readEntryNumber(m_soundFrame));
      // The tweakable counts frames at 60 a second, while kart times are in seconds: 90 frames
      // give a moment of 1.5.
      const float moment = static_cast<float>(frame) * 0.016666668f;
      // With a moment of 1.5, going from 1.48 to 1.52 plays the cue, and so does 1.48 to 0.02,
      // since the wrap must have passed 1.5. Going from 1.6 to 0.02 doesn't, because the old time
      // was already beyond it.
      if (old.time < moment && (moment < time || time < old.time) && cues != nullptr) cues->playViewportCue307(kart);
      if (running == 0) playStopCues(kart, variant);
    }
  } else if (old.shown != 0 || (running == 0 && old.running != 0)) {
    // A shown kart that becomes hidden gets its stop cues here even if the caller still passes
    // running as 1.
    playStopCues(kart, variant);
  }
  // The state is stored last because every test above compares the new values with the previous
  // ones.
  old.shown = shown, old.running = running, old.variant = variant, old.time = time, old.colour = colour;
}

// Searches the pin slots in table order, so of two pins with the same id the first wins. Empty
// slots and controls of another class fail the cast and are skipped.
UiControlGlobeNode* OP_Globe::findPin(int32_t globeId) const {
  for (int32_t i = kFirstPin; i < kChildren; ++i) {
    auto* pin = dynamic_cast<UiControlGlobeNode*>(m_controls[i]);
    if (pin != nullptr && pin->getGlobeId() == globeId) return pin;
  }
  return nullptr;
}

float OP_Globe::pinsScale() const { return GameValueFloat::readEntryNumber(m_pinsScale); }

void OP_Globe::scaledPin(KtMatrix4& out, const KtMatrix4& layout, const KtVector4* offset) const {
  KtMatrix4 moved = layout;
  // The offset is added before the scaling and so is scaled too: a pin at x 3 with an offset of 1
  // and a scale of 2 lands at 8, not 7.
  if (offset != nullptr) moved.col[3].x += offset->x, moved.col[3].y += offset->y, moved.col[3].z += offset->z;
  KtMatrix4 scale;
  const float s = pinsScale();
  scale.col[0].x = scale.col[1].y = scale.col[2].z = s;
  KtMatrix4::multiply(out, scale, moved);
}

int32_t OP_Globe::getPinMatrix(int32_t globeId, KtMatrix4& out, const KtVector4* offset) {
  UiControlGlobeNode* pin = findPin(globeId);
  const KtMatrix4* layout = pin != nullptr ? pin->getNodeLayoutMatrix(0) : nullptr;
  if (layout == nullptr) return out = KtMatrix4(), 0;
  scaledPin(out, *layout, offset);
  return 1;
}

int32_t OP_Globe::getPinTransform(int32_t globeId, KtMatrix4& out, const KtVector4* offset) {
  UiControlGlobeNode* pin = findPin(globeId);
  const KtMatrix4* layoutMatrix = pin != nullptr ? pin->getNodeLayoutMatrix(0) : nullptr;
  const KtMatrix4* worldMatrix = pin != nullptr ? pin->getNodeWorldMatrix(0) : nullptr;
  if (layoutMatrix == nullptr || worldMatrix == nullptr) return out = KtMatrix4(), 0;
  const KtMatrix4 layout = *layoutMatrix;
  const KtMatrix4 world = *worldMatrix;
  // world x inverse(layout) is the motion the globe's animation has added to the pin
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, layout);  // a singular layout answers the identity
  KtMatrix4 motion;
  KtMatrix4::multiply(motion, world, inverse);
  KtMatrix4 pinned;
  scaledPin(pinned, layout, offset);
  // The motion goes on the left, so it carries the already scaled and offset pin along with the
  // globe. When world equals layout the motion is the identity, and the result is the same as
  // getPinMatrix's.
  KtMatrix4::multiply(out, motion, pinned);
  return 1;
}

// The length of the first pin's scaled position stands for all pins, which holds as long as they
// lie at one distance from the centre. A layout position of (3, 4, 0) with a scale of 2 gives 10.
float OP_Globe::getExtent() {
  UiControl* first = m_controls[kFirstPin];
  const KtMatrix4* layout = first != nullptr ? first->getNodeLayoutMatrix(0) : nullptr;
  if (layout == nullptr) {
    KtLog::outputArgs("GAME", "op_globe: no pin pos_des on the screen; extent 0\n");
    return 0.0f;
  }
  KtMatrix4 scaled;
  scaledPin(scaled, *layout, nullptr);
  const KtVector4& t = scaled.col[3];
  return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
}

// Force feedback: pattern channels, the patterns of the game values and the per-frame mixing.
#include "framework/input/force_feedback_system.h"

#include "base/containers/kt_hashed_name.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"

#include <cmath>

// Turns patterns from the game values into two motor levels per device slot. A slot has the same
// index as its assignment on the input side, and both refreshAssignments and the assignment
// listener fill slots by that rule. Each frame update advances the slot's active effects,
// evaluates both channels of their patterns and sends the strongest result per motor. initialise
// must come before loadPatterns, because it makes the pattern list; shutdown drops the effects
// before the patterns they point to.
KT_DEFINE_TYPE(ForceFeedbackSystem, "ForceFeedbackSystem", &GameSubsystem::s_typeInfo);

bool ForceFeedbackChannel::isLooping() const {
  return m_loop != nullptr && m_loop->value != nullptr && GameValueBool::read(m_loop->value, false);
}

float ForceFeedbackChannel::getDuration() const {
  return m_duration != nullptr ? GameValueFloat::read(m_duration->value, 0.0f) : 0.0f;
}

// Without a duration entry the length is 0, so the channel is unfinished at t = 0 and finished at
// the first positive t.
bool ForceFeedbackChannel::isFinished(float t) const { return !isLooping() && getDuration() < t; }

float ForceFeedbackChannel::evaluate(float t) const {
  const float duration = getDuration();
  float phase = 0.0f;
  if (isLooping()) {
    // Without a length there is nothing to loop over (t / 0 has no phase): the channel is silent.
    if (!(duration > 0.0f)) return 0.0f;
    const float ratio = t / duration;
    // Wraps t into the loop: with a duration of 2, t = 2.5 gives ratio 1.25 and phase 0.25, and t
    // = -0.5 gives ratio -0.25 and phase 0.75. A ratio of exactly 0 takes the second branch and
    // gives 1.
    phase = ratio > 0.0f ? ratio - std::floor(ratio) : 1.0f - (std::fabs(ratio) - std::floor(std::fabs(ratio)));
  } else {
    if (isFinished(t)) return 0.0f;
    // A zero-length channel is over at once; at t = 0 it holds its first value.
    phase = duration > 0.0f ? t / duration : 0.0f;
  }
  const GameValueControlCurve* curve = m_curve != nullptr ? GameValueCurve::getControlPoints(m_curve->value) : nullptr;
  return curve != nullptr ? GameValueCurve::sample(*curve, phase) : 0.0f;
}

// The longer channel decides: with lengths 0.5 and 2 the first motor falls silent after 0.5 while
// the pattern runs on. One looping channel keeps the whole pattern unfinished.
bool ForceFeedbackPattern::isFinished(float t) const { return m_channels[0].isFinished(t) && m_channels[1].isFinished(t); }

KtErrorCode ForceFeedbackPattern::getChannelValue(uint32_t channel, float& out, float t) const {
  if (channel > 1) return KtErr::kNotFound;
  out = m_channels[channel].evaluate(t);
  return 0;
}

const ForceFeedbackChannel* ForceFeedbackPattern::getChannel(uint32_t index) const {
  return index < 2 ? &m_channels[index] : nullptr;
}

ForceFeedbackSystem::ForceFeedbackSystem() = default;

ForceFeedbackSystem::~ForceFeedbackSystem() { (void)shutdown(); }

KtErrorCode ForceFeedbackSystem::initialise() {
  if (m_input == nullptr) m_input = &m_standIn;
  m_input->addAssignmentListener(ForceFeedbackInput::AssignmentListener::fromMember(this, &ForceFeedbackSystem::onAssignmentChanged));
  // Lets shutdown remove the listener once, although the destructor calls shutdown again.
  m_listening = true;
  if (m_pool == nullptr) m_pool = &KtMemorySystem::getDefault();  // the game's memory map has no own pool for it
  m_patterns = ktPoolNew<KtVector<NamedPattern>>(m_pool, m_pool);
  KT_FAIL_IF(m_patterns == nullptr, KtErr::kNoMemory, "ForceFeedbackSystem: no room for the pattern map");
  for (uint32_t i = 0; i < kSlots; ++i) {
    m_slots[i] = KtInputControlId{};
    m_effects[i] = ktPoolNew<KtVector<ActiveEffect>>(m_pool, m_pool);
    KT_FAIL_IF(m_effects[i] == nullptr, KtErr::kNoMemory, "ForceFeedbackSystem: no room for the active effects");
    // Room for the slot's effects is reserved here. After a failure, shutdown frees the lists
    // already made and skips the null ones.
    KT_FAIL_IF(m_effects[i]->setCapacity(kEffectsPerSlot, kEffectsPerSlot) != 0, KtErr::kNoMemory,
               "ForceFeedbackSystem: no room for the active effects");
  }
  m_paused = 0;
  return 0;
}

void ForceFeedbackSystem::activate() {
  GameValueCollection collection(GameValueDatabase::instance(), "force_feedback", "force_feedback");
  // A pattern that cannot be stored is reported; the others stay usable.
  if (collection.isValid()) (void)loadPatterns(collection);
  enabled = 1;
}

KtErrorCode ForceFeedbackSystem::loadPatterns(GameValueCollection& collection) {
  const int32_t count = collection.getCount();
  if (count <= 0) return 0;
  KT_FAIL_IF(m_patterns == nullptr, KtErr::kMissingObject, "ForceFeedbackSystem: patterns before initialise");
  // Counts the patterns already held, so a second collection adds to the first: 3 held and 4 new
  // reserve 7.
  const uint32_t size = m_patterns->count() + uint32_t(count);
  if (KtErrorCode code = m_patterns->setCapacity(size, size)) return code;
  for (int32_t i = 0; i < count; ++i) {
    GameValueCollection instance = collection.getInstance(i);
    ForceFeedbackChannel channels[2];
    // One row per motor, in the order the channel's constructor takes them: curve, duration, loop.
    static const char* const kFields[2][3] = {{"motor_0", "time_0", "loop_0"}, {"motor_1", "time_1", "loop_1"}};
    for (int n = 0; n < 2; ++n)
      channels[n] = ForceFeedbackChannel(instance.getField(kFields[n][0]), instance.getField(kFields[n][1]),
                                         instance.getField(kFields[n][2]));
    auto* pattern = ktPoolNew<ForceFeedbackPattern>(m_pool, m_pool, channels[0], channels[1]);
    KT_FAIL_IF(pattern == nullptr, KtErr::kNoMemory, "ForceFeedbackSystem: no room for a pattern");
    const char* name = instance.getDisplayName();
    // The list keeps the name and the channels keep their field entries as pointers, so the game
    // values must outlive the patterns. The list owns the pattern only once append succeeds, hence
    // the delete on failure.
    if (m_patterns->append(NamedPattern{KtKeyHash::text(name), name, pattern}) != 0) {
      ktPoolDelete(m_pool, pattern);
      return KtError::setLast(KtErr::kNoMemory);
    }
  }
  return 0;
}

ForceFeedbackPattern* ForceFeedbackSystem::findPattern(const char* name) const {
  const uint32_t hash = KtKeyHash::text(name);
  if (m_patterns == nullptr) return nullptr;
  // The hash rejects most names cheaply and the text comparison settles collisions. Of two
  // patterns with the same name, the one loaded first is found.
  for (const NamedPattern& entry : *m_patterns)
    if (entry.hash == hash && KtString::compare(entry.name, name) == 0) return entry.pattern;
  return nullptr;
}

void ForceFeedbackSystem::startEffect(uint32_t player, ForceFeedbackPattern* pattern, uint32_t flag) {
  (void)player;
  (void)pattern;
  (void)flag;
}

void ForceFeedbackSystem::stopEffect(uint32_t slot, const ForceFeedbackPattern* pattern) {
  if (slot >= kSlots || m_effects[slot] == nullptr) return;
  KtVector<ActiveEffect>& effects = *m_effects[slot];
  for (uint32_t i = 0; i < effects.count(); ++i)
    if (effects[i].pattern == pattern) {
      // Removes one effect per call, so a pattern active twice in the slot keeps its other effect.
      effects.remove(i);
      return;
    }
}

void ForceFeedbackSystem::setPlayerFlag(uint32_t inputPlayer, uint8_t flag) {
  if (inputPlayer < kSlots) m_playerFlags[inputPlayer] = flag;
}

KtErrorCode ForceFeedbackSystem::update(float dt) {
  if (m_input == nullptr) return 0;
  for (uint32_t i = 0; i < kSlots; ++i) {
    if (!m_slots[i].isValid()) continue;
    // These zeros are sent when the slot is paused or has no effects, which silences its motors.
    float low = 0.0f, high = 0.0f;
    if (m_paused == 0 && m_effects[i] != nullptr) {
      KtVector<ActiveEffect>& effects = *m_effects[i];
      for (uint32_t e = 0; e < effects.count();) {
        ActiveEffect& effect = effects[e];
        // timeScale stretches the pattern and must not be zero: at 2, a dt of 0.02 advances the
        // effect by 0.01, so it lasts twice as long.
        effect.time += dt / effect.timeScale;
        if (effect.pattern->isFinished(effect.time)) {
          // The index stays put, because the removal brings another effect to this position.
          effects.remove(e);
          continue;
        }
        float value = 0.0f;
        // Effects combine by maximum, not by sum: 0.5 * 0.8 and 1.0 * 0.3 give 0.4.
        if (effect.pattern->getChannelValue(0, value, effect.time) == 0) low = std::fmax(low, effect.gain * value);
        if (effect.pattern->getChannelValue(1, value, effect.time) == 0) high = std::fmax(high, effect.gain * value);
        ++e;
      }
    }
    m_input->setMotorLevels(m_slots[i], low, high);
  }
  return 0;
}

void ForceFeedbackSystem::refreshAssignments() {
  if (m_input == nullptr) return;
  const uint32_t count = m_input->getAssignmentCount() < kSlots ? m_input->getAssignmentCount() : kSlots;
  // Fills only empty slots and, unlike onAssignmentChanged, does not ask whether the control is
  // connected.
  for (uint32_t i = 0; i < count; ++i)
    if (!m_slots[i].isValid()) m_slots[i] = m_input->getAssignment(i);
}

void ForceFeedbackSystem::onAssignmentChanged(int32_t eventKind, const KtInputControlId& id) {
  if (m_input == nullptr) return;
  const uint32_t count = m_input->getAssignmentCount();
  uint32_t index = 0;
  while (index < count && m_input->getAssignment(index) != id) ++index;
  if (index == count || index >= kSlots) return;
  // An event kind other than 1, or a control that is not connected, empties the slot; update then
  // sends it nothing more.
  m_slots[index] = eventKind == 1 && m_input->isControlConnected(id) ? id : KtInputControlId{};
}

void ForceFeedbackSystem::releasePatterns() {
  if (m_patterns == nullptr) return;
  // Pointers obtained from findPattern are invalid from here on.
  for (NamedPattern& entry : *m_patterns) ktPoolDelete(m_pool, entry.pattern);
  ktPoolDelete(m_pool, m_patterns);
  m_patterns = nullptr;
}

KtErrorCode ForceFeedbackSystem::shutdown() {
  for (auto*& effects : m_effects) {
    if (effects == nullptr) continue;
    effects->clear();
    ktPoolDelete(m_pool, effects);
    effects = nullptr;
  }
  releasePatterns();
  if (m_listening && m_input != nullptr)
    m_input->removeAssignmentListener(
        ForceFeedbackInput::AssignmentListener::fromMember(this, &ForceFeedbackSystem::onAssignmentChanged));
  m_listening = false;
  return 0;
}

void ForceFeedbackInputStandIn::setMotorLevels(const KtInputControlId& id, float low, float high) {
  // Levels for an id that was not assigned are dropped; a duplicate id records only at its first
  // index.
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_assignments[i] == id) {
      m_levels[i].low = low;
      m_levels[i].high = high;
      ++m_levels[i].sends;
      return;
    }
}

void ForceFeedbackInputStandIn::assign(const KtInputControlId& id, int32_t eventKind) {
  if (m_count == kMaxAssignments) return;
  // Stored before the listener is told, because onAssignmentChanged looks the id up in this list
  // to find its slot.
  m_assignments[m_count++] = id;
  tell(eventKind, id);
}

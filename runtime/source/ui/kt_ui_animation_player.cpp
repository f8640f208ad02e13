// Advancing element animation players, their active and idle lists, and the named-parameter
// tables.
#include "ui/kt_ui_animation_player.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"

#include <algorithm>
#include <cstring>

// Moves animation players through time and turns their clips' channel values into translation,
// rotation, scale and parameters. The manager's start picks the direction and wakes a parked
// player; its update advances the active players and parks the settled ones. m_listIndex and
// m_idle say where a player is listed, so add must come before start for it to be advanced.
// setClip checks the channel kinds first, and a refused clip leaves none bound, so evaluate gives
// the rest pose. The parameter tables separately map hashed names to the offsets where write
// stores values.
KtErrorCode KtUIAnimationPlayer::setClip(void* clip, KtUIClipEvaluator evaluate, const KtUIChannelList& channels,
                                         KtUIChannelBuffer* buffer) {
  m_clip = nullptr;
  for (uint32_t i = 0; i < channels.count; ++i)
    KT_FAIL_IF(channels.kinds[i] < 1 || channels.kinds[i] > 4, KtErr::kIoError,
               "UI: animation channel %u has kind %u; the clip is not played", i, channels.kinds[i]);
  m_clip = clip;
  m_evaluate = evaluate;
  m_channels = channels;
  m_buffer = buffer;
  return 0;
}

void KtUIAnimationPlayer::advance(float dt) {
  m_changed = false;
  // A stopped player has nothing to do, unless start has set the last time to -1: then it goes on
  // to evaluate once, even if it is already at its end.
  if (m_direction == 0 && m_lastTime >= 0.0f) return;
  const auto direction = static_cast<float>(m_direction);
  // After a turn the speed still has the old sign, so time runs on the old way until the ramp
  // crosses zero. The clamps below stop the ramp at -1 or 1.
  if (m_speed != direction) m_speed += dt * direction * kRamp;
  if (m_direction < 0) {
    m_speed = std::max(m_speed, -1.0f);
    m_time += dt * m_speed;
    if (m_time < m_endTime) {
      if (m_looping) {
        m_time = m_loopStart;
      } else {
        m_time = m_endTime;
        m_direction = 0;
      }
    }
  } else if (m_direction > 0) {
    m_speed = std::min(m_speed, 1.0f);
    m_time += dt * m_speed;
    if (m_time > m_endTime) {
      if (m_looping) {
        m_time = m_loopStart;
      } else {
        // Time lands exactly on the end, dropping any overshoot, so the last evaluation shows the
        // end pose. m_changed still becomes true for this call.
        m_time = m_endTime;
        m_direction = 0;
      }
    }
  }
  if (m_time == m_lastTime) return;
  m_changed = true;
  m_lastTime = m_time;
  evaluate();
}

void KtUIAnimationPlayer::evaluate() {
  // The rest pose comes first, so a part without a channel, or with a null value, does not keep
  // the previous result.
  m_translation = {0, 0, 0, 0};
  m_rotation = {0, 0, 0, 1};
  m_scale = {1, 1, 1, 0};
  if (m_clip == nullptr || m_buffer == nullptr) return;
  m_evaluate(m_clip, m_time, *m_buffer);
  // This index runs on across channels, as the buffer is one flat list: lengths 1, 1 and 2 take
  // entries 0, 1 and 2 to 3. The buffer's count also bounds the walk if the lengths add up to
  // more.
  uint32_t value = 0;
  uint32_t parameter = 0;
  for (uint32_t c = 0; c < m_channels.count; ++c) {
    const uint8_t kind = m_channels.kinds[c];
    for (uint32_t n = 0; n < m_channels.lengths[c] && value < m_buffer->count; ++n, ++value) {
      const KtVector4* v = m_buffer->pointers[value];
      if (v == nullptr) continue;
      if (kind == 1) m_rotation = *v;
      if (kind == 2) m_scale = *v;
      if (kind == 3) m_translation = *v;
      // Parameter values fill the element's entries in order, across channels.
      if (kind == 4 && parameter < m_parameterCount) m_parameters[parameter++].value = *v;
    }
  }
}

namespace {
using Entry = KtUIAnimatedParameterTable::Entry;
// Each row is a name, a value kind as understood by write, and a byte offset into the destination.
// Both tint spellings lead to offset 0. The offsets must agree with the layout of the data that
// write is given.
constexpr struct {
  const char* name;
  uint32_t kind;
  uint32_t offset;
} kTextEntries[] = {{"FontTintColour", 3, 0},       {"g_FontTintColor", 3, 0},      {"g_FontInsideColour", 3, 16},
                    {"g_FontOutlineColour", 3, 32}, {"g_highLightTint", 3, 48},     {"g_lowLightTint", 3, 64},
                    {"g_dropShadowColour", 3, 80},  {"g_boldness", 1, 112},         {"g_softness", 1, 116},
                    {"g_outlineBoldness", 1, 120},  {"g_outlineSoftness", 1, 124}},
  kElementEntries[] = {{"FontTintColour", 3, 0}, {"g_FontTintColor", 3, 0}, {"g_loadFillControl", 1, 48}};
} // namespace

// m_entries needs room for all 11 text rows, so adding a row above may call for a larger array.
KtUIAnimatedParameterTable KtUIAnimatedParameterTable::text() {
  KtUIAnimatedParameterTable table;
  for (const auto& e : kTextEntries) table.m_entries[table.m_count++] = {e.name, KtHash::djb2(e.name), e.kind, e.offset};
  return table;
}

KtUIAnimatedParameterTable KtUIAnimatedParameterTable::element() {
  KtUIAnimatedParameterTable table;
  for (const auto& e : kElementEntries)
    table.m_entries[table.m_count++] = {e.name, KtHash::djb2(e.name), e.kind, e.offset};
  return table;
}

const Entry* KtUIAnimatedParameterTable::find(uint32_t hash) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_entries[i].hash == hash) return &m_entries[i];
  return nullptr;
}

void KtUIAnimatedParameterTable::write(const Entry& entry, void* destination, const KtVector4& value) {
  // This offset means the entry has no place in the destination, and the value is dropped.
  if (entry.offset == 0xFFFFFFFFu) return;
  auto* out = static_cast<uint8_t*>(destination) + entry.offset;
  const float v[4] = {value.x, value.y, value.z, value.w};
  switch (entry.kind) {
  case 0:
    // Scales to bytes and cuts the fraction: 0.5 becomes 127.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<int32_t>(v[i] * 255.0f));
    break;
  case 1:
    std::memcpy(out, v, 4);
    break;
  case 2:
    std::memcpy(out, v, 16);
    break;
  case 3: {
    // Only the upper side is limited to 1; negative components pass through unchanged.
    const float limited[4] = {std::min(v[0], 1.0f), std::min(v[1], 1.0f), std::min(v[2], 1.0f), std::min(v[3], 1.0f)};
    std::memcpy(out, limited, 16);
    break;
  }
  default:
    break;
  }
}

bool KtUIAnimationManager::List::append(KtUIAnimationPlayer* player) {
  if (count >= capacity) return false;
  player->m_listIndex = static_cast<int32_t>(count);
  players[count++] = player;
  return true;
}

// The last player fills the hole, so order is not kept: removing index 1 from A, B, C, D gives A,
// D, C with D's index set to 1. When the last one itself is removed, the test keeps its index at
// -1.
void KtUIAnimationManager::List::swapRemove(uint32_t index) {
  players[index]->m_listIndex = -1;
  players[index] = players[--count];
  if (index < count) players[index]->m_listIndex = static_cast<int32_t>(index);
}

KtUIAnimationManager::KtUIAnimationManager(KtIAllocPool* allocator) : m_allocator(allocator) {
  for (List* list : {&m_active, &m_idle}) {
    list->players = static_cast<KtUIAnimationPlayer**>(
        allocator->allocateAligned(kCapacity * sizeof(KtUIAnimationPlayer*), alignof(KtUIAnimationPlayer*)));
    // Capacity is set only when the array exists. Otherwise it must stay 0, so that append refuses
    // instead of writing through a null pointer.
    if (list->players != nullptr)
      list->capacity = kCapacity;
    else
      (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for an animation player list");
  }
}

KtUIAnimationManager::~KtUIAnimationManager() {
  for (List* list : {&m_active, &m_idle})
    if (list->players != nullptr) ktPoolFree(m_allocator, list->players);
}

// The player must not be in a list already. That is not checked, and a second entry would leave
// m_listIndex knowing only the newer place.
KtErrorCode KtUIAnimationManager::add(KtUIAnimationPlayer* player) {
  KT_FAIL_IF(!m_active.append(player), KtErr::kNoMemory, "UI: %u animation players are moving; one more is not",
             m_active.count);
  player->m_idle = false;
  return 0;
}

void KtUIAnimationManager::remove(KtUIAnimationPlayer* player) {
  // A negative index means the player is in neither list, so removing it twice does nothing.
  if (player->m_listIndex < 0) return;
  (player->m_idle ? m_idle : m_active).swapRemove(static_cast<uint32_t>(player->m_listIndex));
  player->m_idle = false;
}

void KtUIAnimationManager::start(KtUIAnimationPlayer* player) {
  if (player->m_idle) {
    m_idle.swapRemove(static_cast<uint32_t>(player->m_listIndex));
    player->m_idle = false;
    if (!m_active.append(player)) (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to wake an animation player");
  }
  player->m_lastTime = -1.0f;
  const float d = player->m_endTime - player->m_time;
  // A player turning round keeps its old speed and ramps through zero.
  if (d > 0.0f) {
    // A stopped player has direction 0 and so starts at full speed without a ramp.
    player->m_speed = player->m_direction == -1 ? -1.0f : 1.0f;
    player->m_direction = 1;
  } else if (d < 0.0f) {
    player->m_speed = player->m_direction == 1 ? 1.0f : -1.0f;
    player->m_direction = -1;
  } else {
    player->m_direction = 0;
  }
}

// A player is parked one update after it arrives: the arriving advance sets m_changed, and only
// the next one finds it unchanged. With the idle list full it stays active, so a settled player is
// never left in neither list.
void KtUIAnimationManager::update(float dt) {
  for (uint32_t i = 0; i < m_active.count;) {
    KtUIAnimationPlayer* player = m_active.players[i];
    player->advance(dt);
    // A player ramping through zero speed stands still for a frame but is not settled.
    if (player->m_changed || player->m_direction != 0 || m_idle.count >= m_idle.capacity) {
      ++i;
      continue;
    }
    // Settled: park it and look at whatever was swapped into this place.
    m_active.swapRemove(i);
    (void)m_idle.append(player);
    player->m_idle = true;
  }
}

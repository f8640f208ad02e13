// A list's motion: measuring the axis, scrolling by a distance with its rubber band and wrap,
// placing and fading the rows, the motion states and scripted commands, the blue fade and the
// scroll bar.
#include "ui/framework/ui_list.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_resolution.h"

#include <cmath>

namespace {
// Besides standing in for a missing duration, it turns a spacing into a fallback speed: s /
// kInstant covers one whole spacing in a single frame.
constexpr float kInstant = 1.0f / 60.0f;  // what a missing duration becomes: one frame at 60 Hz
const char* const kDefaultPosition = "DefaultPosition";

// Shared by every list. loadTweakables fills both pointers and valueOf reads through them at each
// use, so only the lookup is done once.
const GameValueEntry* g_edgeAlphaScale = nullptr;
const GameValueEntry* g_nonMainAlpha = nullptr;

// An entry that was not found or holds no value reads as 0. The edge curve is then a straight
// line, and rows dimmed by the non-main alpha become fully transparent.
float valueOf(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// The edge-alpha curve: 0 at 0, 1 at 1, steeper with k (a straight line at k = 0).
float edgeAlpha(float x) {
  const float k = valueOf(g_edgeAlphaScale);
  // The formula below would divide 0 by 0 at k = 0, so the straight line is returned directly.
  if (k == 0.0f) return x;
  return (std::exp(k * x) - 1.0f) / (std::exp(k) - 1.0f);
}

bool displayPresent(int32_t display) { return display == 0 || KtUIResolution::record().secondDisplay != 0; }

uint32_t colourByte(float value) {
  const float scaled = value * 255.0f;
  return scaled <= 0.0f ? 0u : (scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled));
}
} // namespace

void UiList::loadTweakables() {
  g_edgeAlphaScale = GameValueDatabase::findValue("ui.list.edge_alpha_scale");
  g_nonMainAlpha = GameValueDatabase::findValue("ui.list.non_main_alpha");
}

// Projects the top marker, the on markers and the bottom marker onto the list's screen axis and
// keeps the results in m_positions. A full table of n + 2 entries counts as measured and is reused
// until rebuild is set or the number of on markers changes. On failure the table is left empty, so
// a later call measures again once the markers have screen positions.
bool UiList::measureAxis(bool rebuild) {
  if (rebuild) m_positions.clear();
  const uint32_t n = m_onNodes.count();
  if (n != 0 && m_positions.count() == n + 2) return true;
  m_positions.clear();
  UiControlButtonNode* top = m_topNodes.isEmpty() ? nullptr : m_topNodes[0];
  UiControlButtonNode* bottom = m_bottomNodes.isEmpty() ? nullptr : m_bottomNodes[0];
  if (n == 0 || top == nullptr || bottom == nullptr) return false;
  // One on marker cannot give a direction by itself, so the axis then runs between the top and
  // bottom markers.
  UiControlButtonNode* first = n >= 2 ? m_onNodes[0] : top;
  UiControlButtonNode* last = n >= 2 ? m_onNodes[n - 1] : bottom;
  KtVector4 a, b;
  if (first == nullptr || last == nullptr || !first->getScreenPosition(a) || !last->getScreenPosition(b)) return false;
  const float dx = a.x - b.x, dy = a.y - b.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Markers that share one screen position give no direction, and dividing by their distance would
  // fail.
  if (length == 0.0f) return false;
  m_axis = KtVector4{dx / length, dy / length, 0.0f, 0.0f};
  KT_FAIL_IF(m_positions.setCapacity(n + 2, kMaxControls + 2) != 0, KtErr::kNoMemory, "UiList: no room for %u positions", n + 2);
  for (uint32_t i = 0; i < n + 2; ++i) {
    UiControlButtonNode* marker = i == 0 ? top : (i == n + 1 ? bottom : m_onNodes[i - 1]);
    KtVector4 p;
    if (marker == nullptr || !marker->getScreenPosition(p)) {
      m_positions.clear();
      return false;
    }
    (void)m_positions.append(p.x * m_axis.x + p.y * m_axis.y);  // reserved above
  }
  // The distance from the top marker to the first on marker stands for every row step, so the
  // motion code expects evenly spaced markers.
  m_spacing = std::fabs(m_positions[1] - m_positions[0]);
  return true;
}

void UiList::tick(int32_t index, bool ticks) {
  // Runs on every scroll step but acts only when the index changes, so a crossing sounds once
  // however many frames it takes.
  if (index == m_tickIndex) return;
  if (ticks && m_options.sounds && cues != nullptr) cues->playScrollTick();
  m_tickIndex = index;
}

// Moves the list by delta and folds the result so that m_offset stays between one spacing back
// (-s) and 0, with whole spacings moved into m_currentItem. A negative delta goes towards higher
// items. With atRest, delta is ignored, the offset becomes 0 and the current item stays unless it
// is out of range. It changes nothing while the spacing is not usable.
void UiList::scrollBy(float delta, bool atRest, bool ticks) {
  const float s = usableSpacing();
  if (s <= 0.0f) return;
  const float b = s * setting(kBounceLimit);
  const int32_t C = m_itemCount;
  const int32_t n = static_cast<int32_t>(m_onNodes.count());
  float o = atRest ? 0.0f : m_offset + delta;
  if (m_options.wrap) {
    if (o > 0.0f) {
      // A positive offset is expressed as the item before, partly scrolled away. With s = 100, o =
      // 30 and item 0 of 10, k is 1: the offset becomes -70, the tick index stays 0 and the
      // current item goes to -1, then wraps to 9.
      const int32_t k = static_cast<int32_t>(std::floor(o / s)) + 1;
      m_currentItem -= k;
      o -= static_cast<float>(k) * s;
      tick(m_currentItem + 1, ticks);
      if (m_tickIndex < 0) m_tickIndex += C;
      else if (m_tickIndex >= C) m_tickIndex -= C;
      if (m_currentItem < 0) m_currentItem += C;
    } else if (o <= -s) {
      // Whole spacings become items: with s = 100 and o = -230, k is 2, the item index rises by 2
      // and -30 is left over.
      const int32_t k = static_cast<int32_t>(std::floor(-o / s));
      const int32_t t = m_currentItem + k;
      o += static_cast<float>(k) * s;
      tick(t, ticks);
      if (t >= C) {
        m_tickIndex = m_currentItem = t - C;
      } else {
        m_currentItem = t;
      }
    }
  } else {
    // The rubber band: a non-wrapping list is pulled at most "bounce_limit" spacings past an end.
    if (m_bouncing) {
      // The band is released once the list is back inside its range: item 0 or later after a pull
      // at the start, a positive offset after a pull at the end.
      if ((o > 0.0f && !m_bounceAtStart) || (m_currentItem >= 0 && m_bounceAtStart)) {
        m_bouncing = m_bounceAtStart = false;
      } else if (o != 0.0f) {
        // At the start the list sits on item -1, so the pull is measured from -s: with s = 100 and
        // b = 30 the offset may rise to -70. At the end it is measured from 0 and may fall to -30.
        // Clearing the velocity lets animateCoast see that the band is fully stretched.
        if (m_bounceAtStart && o > b - s) o = b - s, m_velocity = 0.0f;
        if (!m_bounceAtStart && o < -b) o = -b, m_velocity = 0.0f;
      }
    } else if (m_currentItem == 0 && o > 0.0f) {
      m_bouncing = m_bounceAtStart = true;
    } else if (m_currentItem + n - 1 >= C - 1 && o < 0.0f) {
      m_bouncing = true;
    }
    if (o > 0.0f) {
      const int32_t k = static_cast<int32_t>(std::floor(o / s)) + 1;
      m_currentItem -= k;
      const int32_t t = m_currentItem + 1;
      o -= static_cast<float>(k) * s;
      tick(t, ticks);
      if (t <= -1) m_tickIndex = 0;
      if (t >= C) m_tickIndex = C - 1;
      if (m_currentItem < -1) {
        m_currentItem = -1;
        if (o > b - s) o = b - s, m_velocity = 0.0f;
      }
    } else if (o <= -s) {
      const int32_t k = static_cast<int32_t>(std::floor(-o / s));
      const int32_t t = m_currentItem + k;
      o += static_cast<float>(k) * s;
      tick(t, ticks);
      if (t <= -1) m_tickIndex = C + t;
      if (t >= C) m_tickIndex = C - 1;
      // The last item that may sit in the first row, with one item per on marker: 20 items and 5
      // markers give 15.
      const int32_t lastStart = C - n;
      if (t < lastStart) {
        m_currentItem = t;
      } else {
        m_currentItem = m_tickIndex = lastStart;
        if (o < -b) o = -b, m_velocity = 0.0f;
      }
    }
  }
  // A non-wrapping list may rest one step outside its items at either end, which the rubber band
  // needs. An empty wrapping list has hi = -1, below lo, so the index falls back to 0.
  const int32_t lo = m_options.wrap ? 0 : -1, hi = m_options.wrap ? C - 1 : C;
  m_currentItem = m_currentItem < lo ? lo : (m_currentItem > hi ? (hi < lo ? lo : hi) : m_currentItem);
  layoutRows(0);
  placeRows(o, atRest);
  m_offset = o;
}

void UiList::placeRows(float offset, bool atRest) {
  for (uint32_t i = 0; i < m_rows.count(); ++i) placeRow(static_cast<int32_t>(i), offset, atRest);
  setRowAlphas(offset, atRest);
}

// Each row belongs to one marker, the last row to the bottom marker, and slides towards the marker
// before it as the offset grows. With a spacing of 100 and an offset of -70, row 1 is drawn 70% of
// the way from on marker 1 to on marker 0. The override is cleared first, so a row whose marker
// has no matrix yet keeps no stale one.
void UiList::placeRow(int32_t i, float offset, bool atRest) {
  UiControlButton* row = m_rows[static_cast<uint32_t>(i)];
  if (row == nullptr) return;
  row->setOverrideName(kDefaultPosition);
  row->clearOverrideMatrix();
  const int32_t n = static_cast<int32_t>(m_onNodes.count());
  const int32_t last = static_cast<int32_t>(m_rows.count()) - 1;
  UiControlButtonNode* bottom = m_bottomNodes.isEmpty() ? nullptr : m_bottomNodes[0];
  UiControlButtonNode* top = m_topNodes.isEmpty() ? nullptr : m_topNodes[0];
  UiControlButtonNode* restMarker = i == last ? bottom : (i < n ? m_onNodes[static_cast<uint32_t>(i)] : nullptr);
  UiControlButtonNode* neighbour =
      i == 0 ? top : (i == last ? (n > 0 ? m_onNodes[static_cast<uint32_t>(n - 1)] : nullptr)
                                : (i - 1 < n ? m_onNodes[static_cast<uint32_t>(i - 1)] : nullptr));
  KtMatrix4 rest, next;
  if (restMarker == nullptr || !restMarker->getCachedMatrix(rest)) return;
  for (int32_t display = 0; display < 2; ++display) {
    if (!displayPresent(display)) continue;
    KtMatrix4 m;  // identity
    KtMatrix4 target = rest;
    if (!atRest && offset != 0.0f) {
      if (neighbour == nullptr || !neighbour->getCachedMatrix(next)) continue;
      UiCommon::lerpMatrix(target, rest, next, std::fabs(offset / m_spacing));
    }
    KtMatrix4 inverse;
    const KtUIElementBase* element = row->getDisplayElement(display);
    // In matrix mode the target is taken relative to the element's own world matrix, even at rest.
    // Otherwise only the change from the rest marker is applied, so a resting row gets the
    // identity. A matrix that cannot be inverted also leaves the identity.
    if (m_options.matrixMode) {
      KtMatrix4 world;
      if (element != nullptr) element->getWorldMatrix(world, display);
      if (KtMatrix4::invert(inverse, world) == 0) KtMatrix4::multiply(m, inverse, target);
    } else if ((!atRest && offset != 0.0f) && KtMatrix4::invert(inverse, rest) == 0) {
      KtMatrix4::multiply(m, inverse, target);
    }
    // The first display uses the row's plain matrix and the second its override matrix, so the two
    // can differ in the same frame.
    if (display == 0) {
      row->setMatrix(m);
    } else {
      row->setOverrideMatrix(m);
    }
  }
}

// Sets the rows' alphas from t, the share of a spacing already travelled. At rest the last row is
// hidden, since it only waits at the bottom marker to come in.
void UiList::setRowAlphas(float offset, bool atRest) {
  const int32_t N = static_cast<int32_t>(m_rows.count());
  const int32_t C = m_itemCount;
  const int32_t last = N - 1;
  const float a = valueOf(g_nonMainAlpha);
  auto setAlpha = [this](int32_t row, float alpha) {
    if (UiControlButton* control = row >= 0 ? getRow(static_cast<uint32_t>(row)) : nullptr) control->setAlpha(alpha);
  };
  if (atRest || offset == 0.0f) {
    for (int32_t i = 0; i < N; ++i)
      setAlpha(i, i == last ? 0.0f : (m_options.nonMainAlpha && i != m_options.mainRow ? a : 1.0f));
    return;
  }
  const float t = std::fabs(offset / m_spacing);
  if (!m_options.edgeFade) {
    // A row 0 held by the band at the start keeps the alpha it already has. At the other end the
    // last row has no item to bring in and stays hidden.
    if (m_options.wrap || !m_bouncing || !m_bounceAtStart) setAlpha(0, 1.0f);
    setAlpha(last, !m_options.wrap && m_bouncing && !m_bounceAtStart ? 0.0f : 1.0f);
    return;
  }
  const float faint = m_options.nonMainAlpha ? a : 1.0f;
  if (m_options.nonMainAlpha) {
    // The main row hands its brightness to the next row. With a = 0.4, a straight curve and t =
    // 0.25, the main row gets 0.85 and the next one 0.55.
    setAlpha(m_options.mainRow, a + (1.0f - a) * edgeAlpha(1.0f - t));
    setAlpha(m_options.mainRow + 1, a + (1.0f - a) * edgeAlpha(t));
  }
  // the ends come first: they win over the main row's rule
  setAlpha(0, !m_options.wrap && m_currentItem == C - 1 ? 0.0f : edgeAlpha(1.0f - t) * faint);
  // When the last row's item would be index C, one past the end, there is nothing to fade in.
  setAlpha(last, !m_options.wrap && m_currentItem + N - 1 == C ? 0.0f : edgeAlpha(t) * faint);
}

// Takes one frame's distance off m_remaining and scrolls by it. The final step is not shortened,
// so m_remaining can end below 0; callers test it against 0 and leave the exact position to the
// landing.
void UiList::step(float dt) {
  const float distance = m_speed * dt;
  m_remaining -= distance;
  scrollBy(m_forward ? -distance : distance, false, true);
}

// Ends a travel that ran past its goal and sends the list back the other way. The zero duration
// tells animateBounceBack to work out the time from the offset it finds.
void UiList::bounceNext() {
  m_forward = !m_forward;
  m_motionState = kBounceBack;
  m_remaining = m_speed = 0.0f;
  m_advancePending = true;
  m_stateTimer = m_duration = 0.0f;
}

// Lays the rows out for the next item without touching the offset, so callers follow it with a
// scrollBy at rest. From item -1 it leads to item 0.
void UiList::advanceItem() {
  if (++m_currentItem >= m_itemCount) m_currentItem = 0;
  layoutRows(0);
}

// Puts the list exactly at rest and, if a target is set, places that item on the main row wherever
// the travel stopped. With 10 items, main row 2 and target 1, j is -1 and becomes 9, so the rows
// show 9, 0, 1. A target of -1 keeps the item reached.
void UiList::land() {
  scrollBy(0.0f, true, true);
  if (m_targetItem >= 0) {
    int32_t j = m_targetItem - m_options.mainRow;
    if (j < m_itemCount) {
      if (j < 0) j += m_itemCount;
      m_currentItem = m_tickIndex = j;
    }
    layoutRows(0);
  }
  m_targetItem = -1;
  m_motionState = kIdle;
  m_stateTimer = m_duration = 0.0f;
}

// Scrolls the tapped row to the main row and past it by the bounce limit, which the bounce back
// then undoes. With a spacing of 100, main row 1, row 3 and a limit of 0.3, the travel is 230: two
// items and 30 too far.
void UiList::startTapToSnap(int32_t row) {
  if (m_options.sounds && cues != nullptr) cues->playHighlight();
  const float s = m_spacing;
  const int32_t rows = row > m_options.mainRow ? row - m_options.mainRow : m_options.mainRow - row;
  m_motionState = kTapToSnap;
  m_remaining = s * static_cast<float>(rows) + s * setting(kBounceLimit);
  m_forward = row > m_options.mainRow;
  m_speed = m_remaining / divisor(kTapToSnapDuration, kInstant);
}

// Advances the current motion by one frame. The states hand over to each other through
// m_motionState, and a travel that runs out passes through kBounceBack to reach kIdle. The blue
// fade and the scroll bar come last because they read the offset and item that the motion has just
// set.
void UiList::animate(float dt) {
  switch (m_motionState) {
  case kIdle:
    // Without momentum an idle list leaves its rows alone. With it they are placed at rest on each
    // call, and an item change not yet ticked sounds once here.
    if (!m_options.momentum) break;
    placeRows(m_offset, true);
    if (m_tickIndex != m_currentItem) {
      if (m_options.sounds && cues != nullptr) cues->playScrollTick();
      m_tickIndex = m_currentItem >= m_itemCount ? m_currentItem - m_itemCount : m_currentItem;
    }
    break;
  case kSettle: animateSettle(dt); break;
  case kCoast: animateCoast(dt); break;
  case kBounceBack: animateBounceBack(dt); break;
  case kTapToSnap:
    if (m_remaining >= 0.0f) {
      step(dt);
    } else {
      m_targetItem = -1;
      bounceNext();
    }
    break;
  case kOpen: animateOpen(dt, false); break;
  case kOpenSecond: animateOpen(dt, true); break;
  case kClose:
  case kCloseSecond:
    if (m_remaining <= 0.0f) {
      showAllRows(false);
      m_motionState = kIdle;
      break;
    }
    {
      // Each step that changes the tick index raises the hidden count by one, up to the number of
      // rows, so the rows disappear in time with the scrolling.
      const int32_t before = m_tickIndex;
      step(dt);
      if (m_tickIndex != before && m_hiddenRows < static_cast<int32_t>(m_rows.count())) ++m_hiddenRows;
      showRowsFrom(m_hiddenRows);
    }
    break;
  case kSpin:
    // Friction takes a share of the speed, whichever its sign: at -600 with friction 0.5 and dt
    // 0.02 the velocity becomes -594. The spin makes no ticks and does not end itself, however
    // slow it gets; a command such as kStopSpin has to.
    m_velocity -= (m_velocity > 0.0f ? 1.0f : -1.0f) * setting(kFriction) * std::fabs(m_velocity) * dt;
    if (m_velocity != 0.0f) scrollBy(-m_velocity * dt, false, false);
    deselectRows();
    break;
  case kStopSpin:
    if (m_remaining <= 0.0f) {
      m_targetItem = -1;
      bounceNext();
    } else {
      step(dt);
    }
    deselectRows();
    break;
  case kScrollToItem:
    if (m_remaining > 0.0f) {
      step(dt);
    } else {
      // m_targetItem is kept here, unlike after a tap or a stopped spin, so land() can put the
      // requested item exactly on the main row.
      bounceNext();
    }
    break;
  default: break;
  }
  applyBlueFade();
  updateScrollBar();
}

void UiList::animateSettle(float dt) {
  const float s = usableSpacing();
  if (s <= 0.0f) {
    m_motionState = kIdle;
    return;
  }
  const float speed = divisor(kBounceBackSpeed, s / kInstant);
  const float travelled = std::fabs(m_offset);
  // A zero duration marks the first call, which decides once whether to go on to the next item or
  // return. With a spacing of 100 and a limit of 0.25, a list whose main-row item equals the tick
  // index goes on from 30 travelled but returns from 20. Otherwise it goes on only with 25 or less
  // left.
  if (m_duration == 0.0f) {
    int32_t current = m_currentItem + m_options.mainRow;
    if (current >= m_itemCount) current -= m_itemCount;
    const float limit = s * setting(kCoastBounceLimit);
    m_settleAdvances = current == m_tickIndex ? travelled > limit : s - travelled <= limit;
    // Pulled back before the first item, a return would rest on the empty row: go on to item 0.
    if (!m_options.wrap && m_currentItem < 0) m_settleAdvances = true;
    m_duration = (m_settleAdvances ? s - travelled : travelled) / speed;
  }
  m_stateTimer += dt;
  // The time is tested before the move, so the steps stay short of the goal and the rest is
  // covered by the landing. The item must advance before scrollBy, which lays out the rows from
  // m_currentItem.
  if (m_stateTimer >= m_duration) {
    if (m_settleAdvances) advanceItem();
    scrollBy(0.0f, true, true);
    m_motionState = kIdle;
    m_stateTimer = m_duration = 0.0f;
    return;
  }
  scrollBy(m_settleAdvances ? -speed * dt : speed * dt, false, true);
}

void UiList::animateCoast(float dt) {
  const float s = m_spacing;
  m_velocity -= (m_velocity > 0.0f ? 1.0f : -1.0f) * setting(kFriction) * std::fabs(m_velocity) * dt;
  const float bounce = s * setting(kBounceLimit);
  const float travelled = std::fabs(m_offset);
  const float slow = setting(kCoastEndVelocity);
  // A slow list stops when it is within 0.1 of the bounce limit. With a spacing of 100 and a limit
  // of 0.3 that is about 30 travelled going forward, and about 70 going backward, where the
  // distance counts from the other side. A velocity of exactly 0 is what the stretched rubber band
  // leaves.
  const bool stopForward = m_velocity > 0.0f && m_velocity < slow && bounce - 0.1f < travelled && travelled < bounce + 0.1f;
  const bool stopBackward =
      m_velocity < 0.0f && -m_velocity < slow && s - bounce - 0.1f < travelled && travelled < s - bounce + 0.1f;
  if (stopForward || stopBackward || m_velocity == 0.0f) {
    if (stopForward) m_velocity = 0.0f;
    if (stopBackward) m_velocity = 0.0f;
    m_forward = !m_forward;
    m_targetItem = -1;
    m_motionState = kBounceBack;
    m_stateTimer = m_duration = 0.0f;
    if (!stopForward) m_advancePending = true;
    return;
  }
  scrollBy(-m_velocity * dt, false, true);
}

void UiList::animateBounceBack(float dt) {
  const float s = usableSpacing();
  if (s <= 0.0f) {
    m_motionState = kIdle;
    return;
  }
  const float speed = divisor(kBounceBackSpeed, s / kInstant);
  // Forward means on to the next item, backward means back to this one. With a spacing of 100 and
  // an offset of -70, 30 remain forward and 70 backward.
  if (m_duration == 0.0f) m_duration = (m_forward ? s - std::fabs(m_offset) : std::fabs(m_offset)) / speed;
  m_stateTimer += dt;
  if (m_stateTimer >= m_duration) {
    if (m_forward && m_advancePending) {
      advanceItem();
      m_advancePending = false;
    }
    land();
    return;
  }
  scrollBy(m_forward ? -speed * dt : speed * dt, false, true);
}

// Places the list far enough before the requested item for the opening to scroll up to it. It
// returns false while the markers cannot be measured, and m_openPending stays set so that
// animateOpen tries again next frame.
bool UiList::setUpOpen() {
  if (m_openPending < 0) return true;
  if (!measureAxis(false) || usableSpacing() <= 0.0f) return false;
  const int32_t N = static_cast<int32_t>(m_rows.count());
  const int32_t C = m_itemCount;
  const int32_t extra = m_openPending == kOpen ? static_cast<int32_t>(setting(kOpenExtraItems)) : 0;
  // With 20 items, 6 rows, 4 extra, main row 1 and item 3 requested: 3 - 6 - 4 = -7 becomes 13,
  // less the main row 12. Ten rows later item 2 is in the first row and item 3 on the main row.
  int32_t j = m_openArgument - N - extra;
  if (j < 0) j += C;
  j -= m_options.mainRow;
  if (j < C) {
    if (j < 0) j += C;
    m_currentItem = m_tickIndex = j;
  }
  layoutRows(0);
  const float s = m_spacing;
  m_remaining = s * static_cast<float>(extra + N) + s * setting(kTransitionBounceBackLimit);
  m_forward = true;
  m_speed = m_remaining / divisor(kTransitionDuration, kInstant);
  m_openPending = -1;
  return true;
}

void UiList::animateOpen(float dt, bool second) {
  if (!setUpOpen()) return;  // waits for the markers
  if (m_remaining <= 0.0f) {
    bounceNext();
    if (!second) showAllRows(true);
    return;
  }
  const int32_t before = m_tickIndex;
  step(dt);
  // The second form stops where the overshoot would begin and lands at once, with no bounce back.
  if (second && m_remaining <= m_spacing * setting(kTransitionBounceBackLimit)) {
    m_openSettled = true;
    showAllRows(true);
    if (!m_forward) {
      advanceItem();
      m_advancePending = false;
    }
    land();
    return;
  }
  if (m_tickIndex != before && m_hiddenRows > 0) --m_hiddenRows;
  showRowsFrom(m_hiddenRows);
}

// Starts a scripted motion by setting its distance, direction and speed; animate() then carries it
// out. Types outside kOpen to kScrollToItem are simply stored as the state, so a new scripted
// command has to lie within that range of the enum.
void UiList::command(int32_t type, int32_t argument) {
  const int32_t N = static_cast<int32_t>(m_rows.count());
  const int32_t C = m_itemCount;
  if (type < kOpen || type > kScrollToItem) {
    m_motionState = type;
    return;
  }
  (void)measureAxis(type == kStopSpin);
  const float s = m_spacing;
  switch (type) {
  case kOpen:
  case kOpenSecond:
    if (type == kOpenSecond) m_openSettled = false;
    m_targetItem = argument;
    // Kept for setUpOpen, which may have to wait for the markers and then needs both the form and
    // the requested item.
    m_openPending = type, m_openArgument = argument;
    // the second form reveals one row more
    m_hiddenRows = type == kOpen ? N : N + 1;
    (void)setUpOpen();
    showAllRows(false);
    m_motionState = type;
    break;
  case kClose:
  case kCloseSecond:
    m_remaining = s * static_cast<float>(N);
    m_forward = false;
    m_speed = m_remaining / divisor(kTransitionDuration, kInstant);
    m_hiddenRows = type == kClose ? 1 : 2;
    m_motionState = type;
    break;
  case kSpin:
    // Only a list with more items than its N - 1 resting rows spins; with 6 rows, a list of 5
    // stays idle.
    m_motionState = N - 1 < C ? kSpin : kIdle;
    if (m_motionState == kSpin) m_velocity = -setting(kSpinVelocity);
    break;
  case kStopSpin:
    if (N - 1 >= C) {
      m_motionState = kIdle;
      break;
    }
    m_remaining = std::fabs(m_offset) + s * static_cast<float>(m_tickIndex);
    m_forward = !m_options.invert;
    m_speed = m_remaining / divisor(kTransitionDuration, kInstant);
    m_motionState = kStopSpin;
    break;
  default: {  // scroll to item
    int32_t current = m_options.mainRow + m_tickIndex;
    if (current >= C) current -= C;
    // The item is already on the main row, so no motion starts and the current state is kept.
    if (current == argument) break;
    m_targetItem = argument;
    const int32_t direct = argument > current ? argument - current : current - argument;
    // a wrapping list may go round the other way when that is shorter (a tie goes direct)
    const bool around = m_options.wrap && C - direct < direct;
    // With wrapping, 10 items, current 1 and target 8, going direct takes 7 rows and going round
    // takes 3, so the list moves backward through 0 and 9.
    const int32_t items = around ? C - direct : direct;
    m_forward = around ? argument < current : argument > current;
    m_remaining = s * static_cast<float>(items) + s * setting(kTransitionBounceBackLimit);
    m_speed = m_remaining / divisor(kTapToSnapDuration, kInstant);
    m_motionState = kScrollToItem;
    break;
  }
  }
}

void UiList::applyBlueFade() {
  if (!m_options.blueFade) return;
  const int32_t N = static_cast<int32_t>(m_rows.count());
  float t = 0.0f;
  if (m_positions.count() != 0 && m_spacing > 0.0f) {
    t = m_offset / m_spacing;
    // Together with starting at row 1 below, the limit of -1 keeps the base of pow from going
    // negative, which would give no number.
    t = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
  }
  for (int32_t i = 0; i < N; ++i) {
    UiButton* button = rowButton(i);
    if (button == nullptr) continue;
    if (i == 0) {
      button->setFadeColour(0xFF000000u);
      continue;
    }
    // At t = -1 row i has the value row i - 1 has at rest, so the colours do not jump when the
    // rows take over the next items. With 5 rows, row 2 and t = -0.5 the base is 0.3 and e about
    // 0.62.
    const float e = std::pow((t + static_cast<float>(i)) / static_cast<float>(N), 0.4f);
    button->setFadeColour(colourByte(e * setting(kBlueDesaturation)) | colourByte(e * setting(kBlueLuminosity)) << 8 |
                          colourByte(e * setting(kBlueOverlay)) << 16 | 0xFF000000u);
  }
}

void UiList::setScrollBarDrawLayer(int32_t layer) {
  if (m_scrollBar != nullptr) m_scrollBar->setDrawLayer(layer);
}

// A wrapping list hides its bar. Without momentum the bar is left exactly as it is.
void UiList::updateScrollBar() {
  if (m_scrollBar == nullptr) return;
  if (m_options.wrap) {
    m_scrollBar->setShown(0);
    return;
  }
  if (!m_options.momentum) return;
  m_scrollBar->setOverrideName(kDefaultPosition);
  m_scrollBar->clearOverrideMatrix();
  for (int32_t display = 0; display < 2; ++display)
    if (displayPresent(display)) scrollBarForDisplay(display);
}

// Sizes and places the nub on the track between the two scroller markers. A missing marker gives a
// track length of 0.
void UiList::scrollBarForDisplay(int32_t display) {
  const int32_t C = m_itemCount;
  const int32_t V = static_cast<int32_t>(m_rows.count()) - 1;
  float L = 0.0f;
  const KtUIElementBase* from = m_scrollerBottom != nullptr ? m_scrollerBottom->getDisplayElement(display) : nullptr;
  const KtUIElementBase* to = m_scrollerTop != nullptr ? m_scrollerTop->getDisplayElement(display) : nullptr;
  if (from != nullptr && to != nullptr) {
    KtMatrix4 a, b;
    from->getWorldMatrix(a, display);
    to->getWorldMatrix(b, display);
    const float dx = a.col[3].x - b.col[3].x, dy = a.col[3].y - b.col[3].y, dz = a.col[3].z - b.col[3].z;
    L = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  float u = 0.0f;
  float k = 0.0f;
  // Everything fits, so the bar is hidden; this also keeps C - V above 0 for the division below.
  if (C <= V) {
    m_scrollBar->setShown(0);
  } else {
    m_scrollBar->setShown(1);
    float T = L * static_cast<float>(V) / static_cast<float>(C);
    const float l = m_scrollBar->getNubLength();
    const float m = m_scrollBar->getNubMiddleLength();
    // Turns a wanted length into a stretch of the nub's middle part, where 1 is its natural
    // length. With l = 40 and m = 20, a length of 100 gives 4.
    auto stretchOf = [l, m](float length) { return m != 0.0f ? (length - l) / m + 1.0f : 0.0f; };
    const float along = m_spacing > 0.0f ? m_offset / m_spacing : 0.0f;
    // The offset is 0 or negative, so subtracting it adds the part already scrolled: item 7 at
    // half a spacing, with 20 items and 5 visible, gives 7.5 / 15 = 0.5.
    const float p = (static_cast<float>(m_currentItem) - along) / static_cast<float>(C - V);
    k = stretchOf(T);
    if (k > 0.0f) {
      if (m_positions.count() < 2) {
        u = 0.0f;
      } else if (m_currentItem == C - 1) {
        T += (L - T) * ((-1.0f - along) / static_cast<float>(C - V));
      } else {
        u = (L - T) * p;
        // On the last page the nub's far end stays at the end of the track, so pulling past the
        // end shortens it: with L = 400 and T = 100, u = 306 leaves 94.
        if (m_currentItem == C - V) T = L - u;
      }
      k = stretchOf(T);
    } else {
      // A nub too short to stretch keeps its size and only moves, over the track less its caps.
      const bool atStart = m_currentItem == 0 && m_offset == 0.0f;
      u = atStart || m_currentItem == C - 1 ? 0.0f : (L - m_scrollBar->getNubCapsLength()) * p;
      k = 0.0f;
    }
  }
  m_scrollBar->setNubStretch(k);
  KtMatrix4 matrix;
  matrix.col[3].x = u;  // along the bar's own x axis
  if (display == 0) {
    m_scrollBar->setMatrix(matrix);
  } else {
    m_scrollBar->setOverrideMatrix(matrix);
  }
}

// Rebuilding the news on show from the items received.
#include "framework/online/quorvel_news_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "online/kt_vyrnet_value_kinds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Moves received news items into the list on show and joins the result into one text. Both lists
// own entries made once at construction; a rebuild swaps pointers between them, so the evicted
// entry becomes an empty place for a later item. The order list borrows pointers to entries on
// show and must drop one before its entry goes back to the incoming side. Code that fills the
// incoming entries does so before a rebuild, which leaves them all cleared.
KT_DEFINE_TYPE(QuorvelNewsSystem, "QuorvelNewsSystem", &KtOtiNullClass);

void QuorvelNewsEntry::clear() {
  id = 0;
  std::memset(reserved, 0, sizeof(reserved));
  expiry.clear();
  fields.clear();
}

namespace {
KtIAllocPool* newsPool(KtMemoryMapManager* maps) {
  return maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : nullptr;
}

// Returns null only when the vector itself cannot be made. If its capacity is refused the vector
// comes back empty, and each entry that fails is skipped, so callers must go by count() and not by
// kEntries.
KtVector<QuorvelNewsEntry*>* makeEntries(KtIAllocPool* pool) {
  auto* entries = ktPoolNew<KtVector<QuorvelNewsEntry*>>(pool, pool);
  if (entries == nullptr) return nullptr;
  if (entries->setCapacity(QuorvelNewsSystem::kEntries, QuorvelNewsSystem::kEntries) != 0) return entries;
  for (uint32_t i = 0; i < QuorvelNewsSystem::kEntries; ++i) {
    if (auto* entry = ktPoolNew<QuorvelNewsEntry>(pool, pool)) (void)entries->append(entry);
  }
  return entries;
}

void freeEntries(KtIAllocPool* pool, KtVector<QuorvelNewsEntry*>* entries) {
  if (entries == nullptr) return;
  for (QuorvelNewsEntry* entry : *entries) ktPoolDelete(pool, entry);
  ktPoolDelete(pool, entries);
}
} // namespace

QuorvelNewsSystem::QuorvelNewsSystem(KtMemoryMapManager* maps) : QuorvelNewsSystem(newsPool(maps)) {}

QuorvelNewsSystem::QuorvelNewsSystem(KtIAllocPool* poolIn) : pool(poolIn), m_text(poolIn) {
  // Without a pool the three lists stay null, which rebuildAt and discardIncoming check for before
  // doing anything.
  if (pool == nullptr) {
    KtLog::outputArgs("ONLINE", "QuorvelNews: no pool VYR_NETWORK_GAME in memory map APPLICATION; no news\n");
    return;
  }
  displayed = makeEntries(pool);
  incoming = makeEntries(pool);
  order = ktPoolNew<KtVector<Arrival>>(pool, pool);
  if (order != nullptr) (void)order->setCapacity(0, KtVector<Arrival>::kUnbounded);
}

QuorvelNewsSystem::~QuorvelNewsSystem() {
  if (order != nullptr) order->clear();
  ktPoolDelete(pool, order);
  freeEntries(pool, displayed);
  freeEntries(pool, incoming);
}

void QuorvelNewsSystem::discardIncoming() {
  if (incoming == nullptr) return;
  for (QuorvelNewsEntry* entry : *incoming) entry->clear();
}

// Searches the order rather than the displayed list and relies on rebuildAt having checked that it
// exists. An expired item still counts as on show until it is replaced.
bool QuorvelNewsSystem::isDisplayed(int64_t id) const {
  for (const Arrival& arrival : *order) {
    if (arrival.entry->id == id) return true;
  }
  return false;
}

void QuorvelNewsSystem::forget(const QuorvelNewsEntry* entry) {
  for (uint32_t i = 0; i < order->count(); ++i) {
    // Returns at once because removal shifts the indices; an entry stands in the order at most
    // once.
    if ((*order)[i].entry == entry) return order->remove(i);
  }
}

void QuorvelNewsSystem::rebuild() {
  KtVyrnetUtcTimestamp now;
  rebuildAt(now.setNow());
}

void QuorvelNewsSystem::rebuildAt(uint32_t now) {
  if (displayed == nullptr || incoming == nullptr || order == nullptr) return;
  // Puts valid entries first, newest id leading, and treats invalid ones as equal. With 7 and 3
  // valid and 9 expired the result is 7, 3, 9, so replacing from the end takes 9, then 3, then 7.
  std::sort(displayed->begin(), displayed->end(), [now](const QuorvelNewsEntry* a, const QuorvelNewsEntry* b) {
    const bool aValid = a->isValid(now);
    const bool bValid = b->isValid(now);
    if (aValid != bValid) return aValid;
    return aValid && a->id > b->id;
  });
  int32_t cursor = static_cast<int32_t>(displayed->count()) - 1;
  for (uint32_t k = 0; k < incoming->count(); ++k) {
    QuorvelNewsEntry* arriving = (*incoming)[k];
    // An item received twice is placed once: the first copy is in the order by the time the second
    // is tested.
    if (arriving->id > 0 && !isDisplayed(arriving->id) && cursor >= 0) {
      QuorvelNewsEntry* evicted = (*displayed)[static_cast<uint32_t>(cursor)];
      // The evicted entry is cleared below, so the order must let go of it first. An entry with id
      // 0 was never in the order.
      if (evicted->id > 0) forget(evicted);
      (*displayed)[static_cast<uint32_t>(cursor)] = arriving;
      (*incoming)[k] = evicted;
      // The order only grows by one entry per replaced slot, each forgotten first: no failure
      // once it has held ten; before that a refusal leaves the item on show but out of the text.
      if (order->append(Arrival{nextSequence, arriving}) != 0)
        (void)KT_FAIL(KtErr::kNoMemory, "QuorvelNews: no room to order item %lld", static_cast<long long>(arriving->id));
      ++nextSequence;
      // Moving on keeps an item placed in this rebuild from being evicted by the next one.
      --cursor;
    }
    (*incoming)[k]->clear();
  }
  composeText();
}

void QuorvelNewsSystem::composeText() {
  m_text.assign("");
  const KtShortName header("header");
  const KtShortName body("body");
  for (const Arrival& arrival : *order) {
    const KtVyrnetValue* title = arrival.entry->fields.find(header);
    const KtVyrnetValue* text = arrival.entry->fields.find(body);
    // The type check has to come before the casts below, which read the data as KtDynamicString.
    if (title == nullptr || text == nullptr || title->getTypeId() != KtVyrnetKind::DString::kId ||
        text->getTypeId() != KtVyrnetKind::DString::kId)
      continue;
    char line[kLineCapacity];
    // snprintf cuts the line at 255 characters, so a long item can lose its separator.
    std::snprintf(line, sizeof(line), "%s : %s%s", static_cast<const KtDynamicString*>(title->getConstData())->c_str(),
                  static_cast<const KtDynamicString*>(text->getConstData())->c_str(), kSeparator);
    // The 1 is for the terminator: 40 characters of text and a line of 20 need 61. If the room is
    // refused, the text keeps the lines already added.
    const uint32_t length = m_text.length() + static_cast<uint32_t>(std::strlen(line)) + 1;
    if (length > m_text.getCapacity() && m_text.reserve(length) != 0) return;
    (void)m_text.append(line);
  }
}

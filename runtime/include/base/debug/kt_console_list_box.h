// The console completer's candidates: the candidate record, the candidate lists (owning or a
// view) and the list box that steps through them with paging and key repeat.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

struct KtConsoleCandidate {
  KtIAllocPool* pool;
  char* text;
  uint8_t selectable;  // 0 for hints: shown, never inserted
  uint32_t length;
  uint8_t ownsText;
};

class KtConsoleCandidateList {
public:
  // An owning list destroys its candidates; a view (the filtered list) only forgets them.
  KtConsoleCandidateList(KtIAllocPool* pool, uint32_t maxLength, bool owning);
  ~KtConsoleCandidateList();
  KtConsoleCandidateList(const KtConsoleCandidateList&) = delete;
  KtConsoleCandidateList& operator=(const KtConsoleCandidateList&) = delete;

  // Copies at most the largest length; 14 for a null text, 12 when memory runs out.
  [[nodiscard]] KtErrorCode addText(const char* text, bool selectable, KtConsoleCandidate** out = nullptr);
  // Appends a candidate owned elsewhere (views only).
  [[nodiscard]] KtErrorCode addCandidate(KtConsoleCandidate* candidate);
  // Takes the candidate out; an owning list destroys it.
  void remove(KtPooledList<KtConsoleCandidate*>::Node* node);
  void clear();
  // Ascending by text, stable; a list already marked sorted is left alone.
  void sort();
  bool isSorted() const { return m_sorted; }
  void setSorted(bool sorted) { m_sorted = sorted; }
  uint32_t count() const { return m_items.count(); }
  KtPooledList<KtConsoleCandidate*>& items() { return m_items; }

private:
  void destroy(KtConsoleCandidate* candidate);

  KtPooledList<KtConsoleCandidate*> m_items;
  KtIAllocPool* m_pool;
  uint32_t m_maxLength;
  bool m_owning;
  bool m_sorted = false;
};

struct KtConsoleListBoxSettings {
  int32_t pageSize = 8;
  bool wrapAlways = false;
  bool wrapOnComplete = true;
  bool noRedrawMark = false;
  bool printMode = false;
  float repeatDelay = 0.4f;     // seconds before a held key repeats
  float repeatInterval = 0.08f; // seconds between repeats
};

class KtConsoleListBox {
public:
  KtConsoleListBox(KtIAllocPool* pool, const KtConsoleListBoxSettings& settings);

  void setVisible(bool visible);
  bool isVisible() const { return m_visible; }
  void clearItems();
  [[nodiscard]] KtErrorCode addItem(KtConsoleCandidate* candidate);
  void clearTexts();
  void setListText(const char* text) { (void)m_listText.assign(text); }
  void setHintText(const char* text);
  // The selected item's text when selectable, else ""; 14 when the selection has no item.
  [[nodiscard]] KtErrorCode selectedText(const char*& out) const;
  bool nothingSelected() const { return m_index < 0; }
  bool hasSelectableItem() const;
  void selectFirst();
  void moveDown(bool wrap, float dt);
  void moveUp(bool wrap, float dt);
  void pageUp(float dt);
  void pageDown(float dt);
  // A released key ends its repeat.
  void releaseKey() { m_heldKey = 0; }

  uint32_t count() const { return m_items.count(); }
  int32_t selectionIndex() const { return m_index; }
  int32_t selectionRow() const { return m_row; }
  const char* listText() const { return m_listText.c_str(); }
  const char* hintText() const { return m_hintText.c_str(); }
  const KtConsoleCandidate* item(uint32_t index) const { return m_items[index]; }
  bool redrawMark() const { return m_redraw; }
  const KtConsoleListBoxSettings& settings() const { return m_settings; }

private:
  // Key repeat: whether the held key acts in this call.
  bool repeatAllows(int32_t key, float dt);
  bool wraps(bool wrap) const { return m_settings.wrapAlways || (m_settings.wrapOnComplete && wrap); }
  void moved();

  KtVector<KtConsoleCandidate*> m_items;
  KtConsoleListBoxSettings m_settings;
  bool m_visible = false;
  int32_t m_index = -1;
  int32_t m_row = -1;
  int32_t m_heldKey = 0;  // 1 up, 2 down, 3 page up, 4 page down
  bool m_repeating = false;
  float m_elapsed = 0.0f;
  KtDynamicString m_listText;
  KtDynamicString m_hintText;
  bool m_redraw = false;
};

// Completion of the console's typed line: command names for the first word, signature values,
// file paths or a command's own list for later words, a list box to step through and a hint
// line naming the command's parameters.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtDebugConsole;
class KtIAllocPool;
struct KtConsoleCommand;

struct KtConsoleCandidate {
  KtIAllocPool* pool;
  char* text;
  uint8_t selectable;  // 0 for hints: shown, never inserted
  uint32_t length;
  uint8_t ownsText;
};

// Directory names delivered by a listing.
class KtConsolePathEntries {
public:
  virtual ~KtConsolePathEntries() = default;
  virtual void add(const char* name, bool directory) = 0;
};

// Lists a pattern (directory part followed by "*") and returns once the listing is complete:
// sub-directories first, then files. The storage layer provides one.
class KtConsolePathLister {
public:
  virtual ~KtConsolePathLister() = default;
  [[nodiscard]] virtual KtErrorCode list(const char* pattern, KtConsolePathEntries& out) = 0;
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

struct KtConsoleCompleterSettings {
  uint32_t lineCapacity = 1024;
  uint32_t hintCapacity = 256;
  uint32_t listTextCapacity = 1024;
  uint32_t candidateLength = 255;  // longest candidate text kept
  uint32_t maxCandidates = 1024;   // a wide range stops here rather than filling the pool
  bool restoreOnCancel = true;
  bool sortCandidates = true;
  bool rebuildOnChange = false;
  bool keepVisibilityOnErase = false;
  bool appendSpace = true;
  bool appendSpaceForPaths = false;
  const char* noDeviceHint = "<no storage device>";
  const char* unparsedHint = "<%d arguments parsed>";
  KtConsoleListBoxSettings listBox;
};

class KtConsoleCompleter {
public:
  enum Move : int32_t { kDown = 0, kUp = 1, kPageDown = 2, kPageUp = 3 };

  KtConsoleCompleter(KtIAllocPool* pool, KtDebugConsole* console, const KtVector<KtConsoleCommand*>* commands,
                     const KtConsoleCompleterSettings& settings);

  // The line argument is the console's line buffer (lineCapacity bytes), rewritten in place.
  void onTextChanged(char* line);
  void onBackspace(char* line);
  void step(char* line, int32_t move, bool wrap, float dt);
  void accept(char* line);
  void cancel(char* line);
  void showAll();
  void reset();
  bool isListShowing() const { return m_listBox.isVisible(); }
  void setPathLister(KtConsolePathLister* lister) { m_lister = lister; }

  // Spaces outside double quotes; the current word is the text after the last space.
  static int32_t wordIndexOf(const char* text);
  static const char* currentWord(const char* text);
  // The n-th word, quote-aware; 22 when the text has fewer.
  [[nodiscard]] static KtErrorCode getWord(const char* text, int32_t n, char* out, uint32_t capacity);

  KtConsoleListBox& listBox() { return m_listBox; }
  const char* shownText() const { return m_shown.c_str(); }
  const char* workingText() const { return m_working.c_str(); }
  bool isActive() const { return m_active; }
  bool isCompleting() const { return m_completing; }
  KtConsoleCandidateList& allCandidates() { return m_all; }
  KtConsoleCandidateList& filteredCandidates() { return m_filtered; }

private:
  void rebuild();
  void collectCommands();
  void collectArguments();
  void collectCustom(const KtConsoleCommand& command, const char* signature, int32_t position);
  void collectPaths();
  void addBoth(const char* text, bool selectable);
  void filter();
  void refillList();
  void emptyCandidates();
  void updateWordIndex(const char* text);
  void buildHint();
  const KtConsoleCommand* findCommand(const char* text) const;
  bool currentIsFilePath() const;
  void replaceCurrentWord(const char* text);
  void copyTo(char* line, const char* text) const;
  void setText(KtDynamicString& target, const char* text);

  KtIAllocPool* m_pool;
  KtDebugConsole* m_console;
  const KtVector<KtConsoleCommand*>* m_commands;
  KtConsoleCompleterSettings m_settings;
  KtConsoleListBox m_listBox;
  KtDynamicString m_shown;
  KtDynamicString m_working;
  bool m_active = false;
  int32_t m_typedCount = 0;
  bool m_completing = false;
  KtConsoleCandidateList m_all;
  KtConsoleCandidateList m_filtered;
  bool m_pathListing = false;
  KtConsolePathLister* m_lister = nullptr;
  int32_t m_wordIndex = 0;
};

// Completion of the console's typed line: command names for the first word, signature values,
// file paths or a command's own list for later words, a list box to step through and a hint
// line naming the command's parameters.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_error.h"
#include "base/debug/kt_console_list_box.h"

#include <cstdint>

class KtDebugConsole;
class KtIAllocPool;
struct KtConsoleCommand;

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

// Completion of the console line: building, filtering and stepping through candidates.
#include "base/debug/kt_console_completer.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"

#include <cstdio>
#include <cstring>

namespace {

// The length test comes first, so an empty text gives false and text[n - 1] is not read.
bool endsWith(const char* text, char c) {
  size_t n = KtString::length(text);
  return n > 0 && text[n - 1] == c;
}

// Collects a listing into the two name lists of a path completion.
class PathCollector final : public KtConsolePathEntries {
public:
  // Both lists own copies of the names, which die with the collector; collectPaths() therefore has
  // addBoth() copy each name again.
  PathCollector(KtIAllocPool* pool, uint32_t maxLength)
      : directories(pool, maxLength, true), files(pool, maxLength, true) {}
  void add(const char* name, bool directory) override {
    // a listing longer than the list just shows fewer names
    (void)(directory ? directories : files).addText(name, true);
  }
  KtConsoleCandidateList directories;
  KtConsoleCandidateList files;
};

} // namespace

// m_all owns the candidates, while m_filtered and m_listBox only point at them. m_working holds
// the text as typed, and m_shown the text with the selected candidate put in, so stepping can be
// undone by going back to m_working.
KtConsoleCompleter::KtConsoleCompleter(KtIAllocPool* pool, KtDebugConsole* console,
                                       const KtVector<KtConsoleCommand*>* commands,
                                       const KtConsoleCompleterSettings& settings)
    : m_pool(pool), m_console(console), m_commands(commands), m_settings(settings),
      m_listBox(pool, settings.listBox), m_shown(pool), m_working(pool),
      m_all(pool, settings.candidateLength, true), m_filtered(pool, settings.candidateLength, false) {}

// Counts spaces outside quotes, so the result is the index of the word being typed: "load" gives
// 0, "load " gives 1, and load "a b" c gives 2. Null gives 0.
int32_t KtConsoleCompleter::wordIndexOf(const char* text) {
  int32_t count = 0;
  bool quoted = false;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (*p == ' ' && !quoted) ++count;
  }
  return count;
}

// Returns a pointer into the text itself, never null. Callers subtract the start of the text from
// it to learn how much precedes the word; after a trailing space it points at the terminator.
const char* KtConsoleCompleter::currentWord(const char* text) {
  const char* space = text != nullptr ? std::strrchr(text, ' ') : nullptr;
  return space != nullptr ? space + 1 : (text != nullptr ? text : "");
}

// Quote characters are copied along with the word, and a word longer than the buffer is cut but
// still counts as found. For "set a", n = 1 gives "a" and n = 2 fails; for "set ", n = 1 succeeds
// with an empty word.
KtErrorCode KtConsoleCompleter::getWord(const char* text, int32_t n, char* out, uint32_t capacity) {
  if (capacity > 0) out[0] = 0;
  int32_t index = 0;
  bool quoted = false;
  uint32_t length = 0;
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    if (*p == ' ' && !quoted) {
      // The space that ends word n finishes the search; an earlier space only moves on to the next
      // word.
      if (index++ == n) return 0;
      continue;
    }
    if (*p == '"') quoted = !quoted;
    // One byte is kept back for the terminator, which is rewritten after each character so that
    // out is a valid string at every return.
    if (index == n && length + 1 < capacity) {
      out[length++] = *p;
      out[length] = 0;
    }
  }
  return index >= n ? 0 : KtError::setLast(KtErr::kInvalid);
}

void KtConsoleCompleter::setText(KtDynamicString& target, const char* text) { (void)target.assign(text); }

void KtConsoleCompleter::copyTo(char* line, const char* text) const {
  (void)KtString::copyBounded(line, text, m_settings.lineCapacity);
}

// m_all must be cleared last, since clearing it frees the candidates that the list box and
// m_filtered still point at.
void KtConsoleCompleter::emptyCandidates() {
  // The list box shows the candidates: it forgets them first.
  m_listBox.clearItems();
  m_filtered.clear();
  m_all.clear();
}

// Candidates belong to one word position. When the index changes they are dropped and m_active is
// cleared, so the next step() rebuilds instead of moving through stale rows.
void KtConsoleCompleter::updateWordIndex(const char* text) {
  int32_t index = wordIndexOf(text);
  if (index == m_wordIndex) return;
  m_wordIndex = index;
  m_active = false;
  emptyCandidates();
}

// Looks up the first word of the text among the commands. Returns null when there is no command
// list or no match, and callers take that as nothing to complete.
const KtConsoleCommand* KtConsoleCompleter::findCommand(const char* text) const {
  char word[256];
  if (getWord(text, 0, word, sizeof(word)) != 0 || m_commands == nullptr) return nullptr;
  for (const KtConsoleCommand* command : *m_commands)
    if (KtString::compare(command->name, word) == 0) return command;
  return nullptr;
}

// For use after a character was typed: both texts take over the line, so a candidate previewed by
// step() becomes ordinary typed text.
void KtConsoleCompleter::onTextChanged(char* line) {
  setText(m_shown, line);
  setText(m_working, line);
  // Must run before rebuild(), because collectArguments() picks the signature token by
  // m_wordIndex.
  updateWordIndex(line);
  if (m_settings.rebuildOnChange) {
    rebuild();
    m_listBox.setVisible(true);
  } else if (m_completing) {
    // Without rebuildOnChange the candidates gathered earlier are only narrowed. m_typedCount
    // records how many characters came after the rebuild, so that onBackspace() knows how far
    // m_all still covers the text.
    filter();
    ++m_typedCount;
  }
  m_listBox.setListText(line);
  if (endsWith(m_shown.c_str(), ' ')) {
    // A new word starts.
    m_listBox.setVisible(false);
    emptyCandidates();
  } else if (m_pathListing && endsWith(m_shown.c_str(), '/')) {
    // Once paths have been listed, a typed '/' enters another directory, whose entries are not in
    // m_all, so filtering would not find them.
    rebuild();
    m_listBox.setVisible(true);
  }
  buildHint();
}

void KtConsoleCompleter::onBackspace(char* line) {
  setText(m_shown, line);
  setText(m_working, line);
  updateWordIndex(line);
  if (m_settings.rebuildOnChange) {
    rebuild();
    // With keepVisibilityOnErase the box stays as it was, shown or hidden, while its contents are
    // still refreshed.
    if (!m_settings.keepVisibilityOnErase) m_listBox.setVisible(true);
  } else if (m_typedCount-- <= 0) {
    // Erasing past the point where the candidates were built ends the completion, as m_all was
    // collected for a longer word. After a rebuild and two typed characters, two backspaces filter
    // (2 to 1, 1 to 0) and the third lands here.
    if (!m_settings.keepVisibilityOnErase) m_listBox.setVisible(false);
    m_completing = false;
    emptyCandidates();
  } else if (m_completing) {
    filter();
  }
  m_listBox.setListText(line);
  buildHint();
}

// Starts a completion from m_working, not m_shown, so a previewed candidate does not affect what
// is collected. m_wordIndex must already match m_working.
void KtConsoleCompleter::rebuild() {
  m_completing = true;
  m_active = true;
  m_typedCount = 0;
  emptyCandidates();
  if (std::strchr(m_working.c_str(), ' ') != nullptr) collectArguments();
  else collectCommands();
  // Sorting has to come before refillList(), which copies the order into the list box. Lists
  // already marked as sorted, such as path listings, keep their order.
  if (m_settings.sortCandidates) {
    m_all.sort();
    m_filtered.sort();
  }
  refillList();
}

// Clearing the box also drops its selection, so after each rebuild or filter no row is selected.
void KtConsoleCompleter::refillList() {
  m_listBox.clearItems();
  // a box that fills up just shows fewer rows
  for (KtConsoleCandidate* candidate : m_filtered.items()) (void)m_listBox.addItem(candidate);
}

// One candidate is created in m_all and the same pointer is put into m_filtered, so the text is
// copied once. At maxCandidates further texts are silently dropped.
void KtConsoleCompleter::addBoth(const char* text, bool selectable) {
  if (m_all.count() >= m_settings.maxCandidates) return;
  KtConsoleCandidate* candidate = nullptr;
  if (m_all.addText(text, selectable, &candidate) != 0) return;
  // a full filtered list just offers fewer candidates
  (void)m_filtered.addCandidate(candidate);
}

void KtConsoleCompleter::collectCommands() {
  if (m_commands == nullptr) return;
  char typed[256];
  char name[256];
  (void)KtString::copyBounded(typed, m_working.c_str(), sizeof(typed));
  // Both sides are lowered before comparing: typed "Lo" matches a command "Load", which is then
  // offered as "load". Empty text matches every command.
  KtString::toLower(typed);
  for (const KtConsoleCommand* command : *m_commands) {
    (void)KtString::copyBounded(name, command->name, sizeof(name));
    KtString::toLower(name);
    if (KtString::startsWith(name, typed)) addBoth(name, true);
  }
}

// Offers values for the signature token at the current word. An unknown command, a signature that
// does not parse or a word beyond the last token leaves the lists empty.
void KtConsoleCompleter::collectArguments() {
  const KtConsoleCommand* command = findCommand(m_working.c_str());
  if (command == nullptr) return;
  KtConsoleSignature signature(m_pool);
  if (signature.parse(command->signature) != 0) return;
  // Word 0 is the command itself, so "load " with m_wordIndex 1 asks for token 0. A space inside a
  // quoted first word also leads here with index 0, which gives -1 and is turned away below.
  int32_t position = m_wordIndex - 1;
  if (position < 0 || uint32_t(position) >= signature.getTokens().count()) return;
  KtSignatureToken* token = signature.getTokens()[uint32_t(position)];
  char text[64];
  // Tested before the type name, so a token with custom completion does not also offer its pick
  // list or ranges.
  if (token->isCompletion()) {
    collectCustom(*command, command->signature, position);
  } else if (KtString::compare(token->getTypeName(), "int") == 0) {
    auto* t = static_cast<KtSignatureIntToken*>(token);
    for (int32_t v : t->getPickList()) (void)snprintf(text, sizeof(text), "%d", v), addBoth(text, true);
    // The 64-bit counter can step past 2147483647, so a range ending there still terminates. The
    // count test stops a wide range once the list is full; otherwise the loop would run to the end
    // adding nothing.
    for (const auto& r : t->getRanges())
      for (int64_t v = r.low; v <= r.high && m_all.count() < m_settings.maxCandidates; ++v)
        (void)snprintf(text, sizeof(text), "%d", int32_t(v)), addBoth(text, true);
  } else if (KtString::compare(token->getTypeName(), "uint") == 0) {
    auto* t = static_cast<KtSignatureUIntToken*>(token);
    for (uint32_t v : t->getPickList()) (void)snprintf(text, sizeof(text), "%u", v), addBoth(text, true);
    // The wider counter serves the same purpose here: at 4294967295 a 32-bit one would wrap to 0
    // and never leave the loop.
    for (const auto& r : t->getRanges())
      for (uint64_t v = r.low; v <= r.high && m_all.count() < m_settings.maxCandidates; ++v)
        (void)snprintf(text, sizeof(text), "%u", uint32_t(v)), addBoth(text, true);
  } else if (KtString::compare(token->getTypeName(), "float") == 0) {
    auto* t = static_cast<KtSignatureFloatToken*>(token);
    for (float v : t->getPickList()) (void)snprintf(text, sizeof(text), "%f", double(v)), addBoth(text, true);
    // A float range cannot be listed value by value, so it is shown as one row, such as "0.000000
    // - 1.000000", that cannot be selected.
    for (const auto& r : t->getRanges())
      (void)snprintf(text, sizeof(text), "%f - %f", double(r.low), double(r.high)), addBoth(text, false);
  } else {
    // Any type name other than the three above is treated as a string token, so a new token type
    // needs its own branch before this one.
    auto* t = static_cast<KtSignatureStringToken*>(token);
    for (const char* pick : t->getPickList()) addBoth(pick, true);
    if (t->isFilePath()) {
      // Paths need a lister; without one the row only explains that, and cannot be selected.
      if (m_lister != nullptr) collectPaths();
      else addBoth(m_settings.noDeviceHint, false);
    }
  }
}

// Lets the command's callback fill m_all, giving it the arguments already typed. m_working must
// contain a space, which rebuild() checks before it calls collectArguments().
void KtConsoleCompleter::collectCustom(const KtConsoleCommand& command, const char* signatureText, int32_t position) {
  if (command.completion.isEmpty()) return;
  KtConsoleSignature signature(m_pool);
  if (signature.parse(signatureText) != 0) {
    m_console->print("Error: Signature failed to parse\n");
    m_console->print("%s", signature.getMessage());
    m_console->print("Signature: %s\n", signatureText);
    return;
  }
  // The words before the current one, without the command word.
  const char* working = m_working.c_str();
  const char* word = currentWord(working);
  const char* start = std::strchr(working, ' ') + 1;
  char preceding[256];
  // For "cmd 1 2 x" start is at "1 2 x" and word at "x", so the four characters "1 2 " are copied.
  // Longer text is cut to fit the buffer.
  uint32_t length = uint32_t(word - start);
  if (length >= sizeof(preceding)) length = sizeof(preceding) - 1;
  std::memcpy(preceding, start, length);
  preceding[length] = 0;
  KtVector<KtValue*> values(m_pool);
  (void)values.setCapacity(0, KtVector<KtValue*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  (void)signature.parseArguments(preceding, values);
  // The callback may rely on a value for each earlier argument. With position 2 and only one value
  // parsed, a row that cannot be selected is shown instead; the unparsedHint format is given a
  // single int, the number of values parsed.
  if (int32_t(values.count()) < position) {
    char hint[128];
    (void)snprintf(hint, sizeof(hint), m_settings.unparsedHint, int(values.count()));
    addBoth(hint, false);
    return;
  }
  (void)command.completion(position, word, m_all, values, nullptr);
  // The callback writes straight into m_all, bypassing addBoth(), so m_filtered is filled here.
  // Candidates that do not begin with the typed word are destroyed before anything else points at
  // them.
  for (auto* node = m_all.items().first(); node != nullptr;) {
    // Taken before the node may be removed, as it cannot be followed afterwards.
    auto* next = m_all.items().nextOf(node);
    if (!KtString::startsWith(node->element()->text, word)) m_all.remove(node);
    // a full filtered list just offers fewer candidates
    else (void)m_filtered.addCandidate(node->element());
    node = next;
  }
  // Passes on the callback's sorted mark; without it rebuild() would sort m_filtered into a
  // different order than m_all.
  m_filtered.setSorted(m_all.isSorted());
}

void KtConsoleCompleter::collectPaths() {
  char path[1024];
  const char* word = currentWord(m_working.c_str());
  path[0] = 0;
  if (*word != '/' && *word != '\\') (void)KtString::appendBounded(path, "/", sizeof(path));
  (void)KtString::appendBounded(path, word, sizeof(path));
  for (char* p = path; *p != 0; ++p)
    if (*p == '\\') *p = '/';
  char* slash = std::strrchr(path, '/');
  slash[1] = 0;  // the directory part, its '/' kept
  char pattern[1024];
  (void)KtString::format(pattern, sizeof(pattern), "%s*", path);
  PathCollector found(m_pool, m_settings.candidateLength);
  if (m_lister->list(pattern, found) == 0) {
    // A directory that is the only entry gets a '/' at its end, so once it is taken the next
    // rebuild lists its contents.
    bool soleDirectory = found.directories.count() == 1 && found.files.count() == 0;
    char text[1024];
    // Directories go in before files; an entry whose full path cannot be formatted is left out.
    for (KtConsoleCandidateList* list : {&found.directories, &found.files})
      for (KtConsoleCandidate* c : list->items()) {
        if (KtString::format(text, sizeof(text), "%s%s%s", path, c->text, soleDirectory ? "/" : "") >= 0)
          addBoth(text, true);
      }
  }
  // Marked as sorted to make rebuild() leave the order alone; a sort by text would mix directories
  // with files.
  m_all.setSorted(true);
  m_filtered.setSorted(true);
  m_pathListing = true;
}

// Narrows from m_all each time rather than from the last result, so candidates come back when
// characters are erased. Rows that cannot be selected are information and stay whatever is typed.
void KtConsoleCompleter::filter() {
  m_filtered.clear();
  const char* word = currentWord(m_working.c_str());
  for (KtConsoleCandidate* c : m_all.items())
    // a full filtered list just offers fewer candidates
    if (!c->selectable || KtString::startsWith(c->text, word)) (void)m_filtered.addCandidate(c);
  refillList();
}

// Lists the command's parameters with the current one marked: with m_wordIndex 2 and tokens a and
// b the hint is "<a> *b*". With no known command the hint is set to empty, which removes the
// previous one.
void KtConsoleCompleter::buildHint() {
  char hint[512];
  hint[0] = 0;
  const KtConsoleCommand* command = findCommand(m_shown.c_str());
  if (command != nullptr) {
    KtConsoleSignature signature(m_pool);
    if (signature.parse(command->signature) == 0) {
      const auto& tokens = signature.getTokens();
      for (uint32_t i = 0; i < tokens.count(); ++i) {
        bool current = int32_t(i) == m_wordIndex - 1;
        (void)KtString::appendBounded(hint, current ? "*" : "<", sizeof(hint));
        (void)KtString::appendBounded(hint, tokens[i]->getName(), sizeof(hint));
        (void)KtString::appendBounded(hint, current ? "* " : "> ", sizeof(hint));
      }
      // Drops the space that follows the last parameter.
      size_t n = KtString::length(hint);
      if (n > 0) hint[n - 1] = 0;
    }
  }
  // A hintCapacity of 0 means no further limit; 20 keeps at most 19 characters.
  if (m_settings.hintCapacity > 0 && m_settings.hintCapacity < sizeof(hint)) hint[m_settings.hintCapacity - 1] = 0;
  m_listBox.setHintText(hint);
}

bool KtConsoleCompleter::currentIsFilePath() const {
  const KtConsoleCommand* command = findCommand(m_working.c_str());
  if (command == nullptr || m_wordIndex < 1) return false;
  KtConsoleSignature signature(m_pool);
  if (signature.parse(command->signature) != 0 || uint32_t(m_wordIndex - 1) >= signature.getTokens().count())
    return false;
  return signature.getTokens()[uint32_t(m_wordIndex - 1)]->isFilePath();
}

// Changes m_shown only, keeping everything up to and including its last space: "load ma" with
// "maps" keeps 5 characters and becomes "load maps".
void KtConsoleCompleter::replaceCurrentWord(const char* text) {
  const char* shown = m_shown.c_str();
  uint32_t keep = uint32_t(currentWord(shown) - shown);
  char buffer[2048];
  if (keep >= sizeof(buffer)) keep = sizeof(buffer) - 1;
  std::memcpy(buffer, shown, keep);
  buffer[keep] = 0;
  (void)KtString::appendBounded(buffer, text, sizeof(buffer));
  setText(m_shown, buffer);
}

// The first call after a change builds the candidates and later ones move through them. Each
// writes the selected candidate into the line, or the typed text when no row yields one. The line
// must have room for lineCapacity bytes.
void KtConsoleCompleter::step(char* line, int32_t move, bool wrap, float dt) {
  if (m_active) {
    switch (move) {
      case kDown: m_listBox.moveDown(wrap, dt); break;
      case kUp: m_listBox.moveUp(wrap, dt); break;
      case kPageDown: m_listBox.pageDown(dt); break;
      default: m_listBox.pageUp(dt); break;
    }
  } else {
    rebuild();
    if (wrap) m_listBox.selectFirst();
  }
  const char* selected = "";
  // A row that cannot be selected still succeeds, with an empty text.
  if (m_listBox.count() > 0 && !m_listBox.nothingSelected() && m_listBox.selectedText(selected) == 0) {
    replaceCurrentWord(selected);
    copyTo(line, m_shown.c_str());
  } else {
    copyTo(line, m_working.c_str());
  }
  // With a single selectable candidate there is nothing to step through, so the shown text becomes
  // the typed text and the candidates are rebuilt from it.
  if (m_filtered.count() == 1 && m_filtered.items().first()->element()->selectable) {
    setText(m_working, m_shown.c_str());
    m_listBox.setVisible(false);
    rebuild();
    bool isPath = currentIsFilePath();
    // The rebuild may have changed the list, for example to the contents of a directory just
    // entered, so the count is tested again. No space is added to a path unless the settings ask
    // for it, as the path may go on.
    if (m_filtered.count() == 1 && m_settings.appendSpace && (!isPath || m_settings.appendSpaceForPaths)) {
      size_t n = KtString::length(line);
      // Two bytes are needed, for the space and the terminator. With a capacity of 16, a line of
      // 14 characters still gets its space and one of 15 does not.
      if (n + 1 < m_settings.lineCapacity) {
        line[n] = ' ';
        line[n + 1] = 0;
      }
      setText(m_shown, line);
      setText(m_working, line);
      // The next word starts afresh.
      updateWordIndex(line);
      m_completing = false;
      emptyCandidates();
    } else {
      m_listBox.setVisible(true);
    }
  } else {
    m_listBox.setVisible(true);
  }
  buildHint();
}

// Ends the stepping and makes the selected candidate part of the typed text. With no row selected
// the line and both texts stay as they are.
void KtConsoleCompleter::accept(char* line) {
  m_active = false;
  m_completing = false;
  m_listBox.setVisible(false);
  if (m_listBox.nothingSelected()) return;
  if (m_listBox.hasSelectableItem()) {
    const char* selected = "";
    // only asked when a selectable item is there; "" otherwise
    (void)m_listBox.selectedText(selected);
    // The text belongs to the candidate, so the space is added to a copy.
    char text[1024];
    (void)KtString::copyBounded(text, selected, sizeof(text));
    // A chosen word is followed by a space.
    if (text[0] != 0) (void)KtString::appendBounded(text, " ", sizeof(text));
    replaceCurrentWord(text);
    copyTo(line, m_shown.c_str());
  }
  setText(m_working, m_shown.c_str());
  m_listBox.setListText(m_shown.c_str());
  buildHint();
}

// m_shown goes back to the typed text in any case, but the caller's line does so only with
// restoreOnCancel; otherwise it keeps the previewed candidate.
void KtConsoleCompleter::cancel(char* line) {
  m_active = false;
  if (m_settings.restoreOnCancel) copyTo(line, m_working.c_str());
  setText(m_shown, m_working.c_str());
  m_listBox.setVisible(false);
  emptyCandidates();
}

void KtConsoleCompleter::showAll() {
  setText(m_shown, m_working.c_str());
  updateWordIndex(m_working.c_str());
  rebuild();
  m_listBox.setVisible(true);
  // In print mode the box ignores setVisible(), so the candidates are written to the console
  // instead, including rows that cannot be selected.
  if (!m_listBox.settings().printMode) return;
  m_console->print("\n");
  if (m_filtered.count() == 0) m_console->print("No completions found.\n");
  for (KtConsoleCandidate* c : m_filtered.items()) m_console->print("%s\n", c->text);
}

void KtConsoleCompleter::reset() {
  emptyCandidates();
  m_listBox.clearTexts();
  m_pathListing = false;
  setText(m_shown, "");
  setText(m_working, "");
  m_typedCount = 0;
  m_active = false;
  m_completing = false;
}

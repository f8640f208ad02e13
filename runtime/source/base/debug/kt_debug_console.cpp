// The console's command table, history and command lines.
#include "base/debug/kt_debug_console.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_completer.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_text.h"
#include "base/debug/kt_input_actions.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Edits, recalls and runs command lines against a table of named commands. Typed characters
// collect in m_line and submitLine fills it at once; both routes end in runCommandLine, which
// records the line, finds the command and lets runCommand check its arguments against the
// signature. A deferred command sets m_pending, which holds back further lines until finishCommand
// receives the matching id. m_pool doubles as the mark of an initialised console: initialise sets
// it and shutdown clears it. Changes to the table raise m_commandsVersion.
constexpr uint32_t kArgumentCapacity = 256;
// Working memory for one command line, 32768 bytes, shared by its signature tokens and argument
// values.
constexpr uint32_t kLineHeapSize = 0x8000;

// A null text is stored as "". The copy belongs to the pool and the caller must free it; null
// comes back only when the allocation fails.
char* copyText(KtIAllocPool* pool, const char* text) {
  const char* t = text != nullptr ? text : "";
  size_t n = KtString::length(t);
  char* copy = static_cast<char*>(pool->allocateAligned(uint32_t(n + 1), 1));
  if (copy != nullptr) std::memcpy(copy, t, n + 1);
  return copy;
}

} // namespace

KtErrorCode KtConsoleCommandToken::finish() {
  if (console == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  return console->finishCommand(id);
}

// The table has no pool yet; initialise builds it again in place. The action names are interned
// once here, so the input handler can reuse them.
KtDebugConsole::KtDebugConsole() : m_commands(nullptr) {
  m_actionUp = KtInternedName::intern("Arrow Up");
  m_actionDown = KtInternedName::intern("Arrow Down");
  m_actionPageUp = KtInternedName::intern("Page Up");
  m_actionPageDown = KtInternedName::intern("Page Down");
  m_actionShift = KtInternedName::intern("Shift");
  m_actionCtrl = KtInternedName::intern("Ctrl");
}

KtDebugConsole::~KtDebugConsole() { (void)shutdown(); }  // tear-down goes on whatever a part answers

KtErrorCode KtDebugConsole::initialise(KtIAllocPool* pool, void*, const KtConsoleSettings& settings, KtConfigStore*,
                                       void*) {
  // A second call is refused until shutdown has cleared m_pool.
  if (m_pool != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  if (pool == nullptr) return KtError::setLast(KtErr::kMissingObject);
  // A line must fit in the history whole, terminator included, hence the last test. The minimum of
  // 2 leaves room for one character and its terminator.
  if (settings.historySize < 2 || settings.lineCapacity < 2 || settings.lineCapacity > settings.historySize)
    return KtError::setLast(KtErr::kInvalid);
  char* history = static_cast<char*>(pool->allocateAligned(uint32_t(settings.historySize), 1));
  char* line = static_cast<char*>(pool->allocateAligned(uint32_t(settings.lineCapacity), 1));
  void* completerMemory = pool->allocateAligned(sizeof(KtConsoleCompleter), alignof(KtConsoleCompleter));
  // All three blocks are obtained before a member changes, so running out of memory leaves the
  // console as it was.
  if (history == nullptr || line == nullptr || completerMemory == nullptr) {
    ktPoolFree(pool, history);
    ktPoolFree(pool, line);
    ktPoolFree(pool, completerMemory);
    return KtError::setLast(KtErr::kNoMemory);
  }
  m_settings = settings;
  // The zeros matter: an empty string where an entry would start marks the end of the history.
  std::memset(history, 0, size_t(settings.historySize));
  std::memset(line, 0, size_t(settings.lineCapacity));
  m_history = history;
  m_line = line;
  // A cursor equal to m_line means that no history entry is being shown.
  m_historyCursor = line;
  m_pool = pool;
  ++m_commandsVersion;
  // The table lives in the pool from now on.
  new (&m_commands) KtVector<KtConsoleCommand*>(pool);
  (void)m_commands.setCapacity(0, KtVector<KtConsoleCommand*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  KtConsoleCompleterSettings completerSettings;
  completerSettings.lineCapacity = uint32_t(settings.lineCapacity);
  m_completer = new (completerMemory) KtConsoleCompleter(pool, this, &m_commands, completerSettings);
  // The lister may have been set before initialise, when there was no completer to receive it.
  m_completer->setPathLister(m_pathLister);
  return 0;
}

void KtDebugConsole::setPathLister(KtConsolePathLister* lister) {
  m_pathLister = lister;
  if (m_completer != nullptr) m_completer->setPathLister(lister);
}

KtErrorCode KtDebugConsole::update(float, float, float) {
  KtDebugTextTarget* target = KtDebugText::instance().getTarget();
  // headless there is nothing to draw on, and logging the open line every frame would flood the log
  if (!isOpen() || target == nullptr || m_line == nullptr) return 0;
  KtDebugTextStyle style;
  char prompt[kPromptBytes];
  (void)snprintf(prompt, sizeof prompt, "] %s_", m_line);
  target->drawText(prompt, 0.0f, kPromptY, style);
  // the newest commands above the typed line
  style.colour = kHistoryColour;
  const char* entry = m_history;
  const char* const end = m_history + m_settings.historySize;
  // Entries lie back to back, newest first, each ending in a NUL. Rows count from 2, so at most
  // kHistoryRows - 1 entries are drawn.
  for (uint32_t row = 2; row <= kHistoryRows && entry < end && *entry != 0; ++row) {
    target->drawText(entry, 0.0f, kPromptY + kLineStep * float(row - 1), style);
    entry += strlen(entry) + 1;
  }
  return 0;
}

void KtDebugConsole::print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  printArgs(fmt, args);
  va_end(args);
}

// A sink replaces the log for this output; the text does not go to both.
void KtDebugConsole::printArgs(const char* fmt, va_list args) {
  if (m_outputSink != nullptr) (void)m_outputSink->printArgs("CONSOLE", fmt, args);
  else KtLog::outputVa("CONSOLE", fmt, args);
}

// Makes the table entry with empty handlers, which the register methods fill in afterwards. Names
// are not checked for duplicates, and runCommandLine takes the first match.
KtConsoleCommand* KtDebugConsole::addCommand(const char* name, const char* help, const char* signature) {
  if (m_pool == nullptr) {
    KtError::setLast(KtErr::kNotSetUp);
    return nullptr;
  }
  void* memory = m_pool->allocateAligned(sizeof(KtConsoleCommand), alignof(KtConsoleCommand));
  if (memory == nullptr) return nullptr;
  auto* command = new (memory)
      KtConsoleCommand{copyText(m_pool, name), copyText(m_pool, help), copyText(m_pool, signature), {}, {}, {}};
  // The append comes last in the condition, so an entry lacking one of its texts never enters the
  // table.
  if (command->name == nullptr || command->help == nullptr || command->signature == nullptr ||
      m_commands.append(command) != 0) {
    freeCommand(command);
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  ++m_commandsVersion;
  return command;
}

// The texts go first because their pointers live in the command. Callers must drop the table's own
// pointer themselves.
void KtDebugConsole::freeCommand(KtConsoleCommand* command) {
  ktPoolFree(m_pool, command->name);
  ktPoolFree(m_pool, command->help);
  ktPoolFree(m_pool, command->signature);
  ktPoolDelete(m_pool, command);
}

KtErrorCode KtDebugConsole::registerCommand(const char* name, const char* help, const char* signature,
                                            const KtConsoleHandler& handler, const KtConsoleCompletion& completion) {
  KtConsoleCommand* command = addCommand(name, help, signature);
  if (command == nullptr) return m_pool == nullptr ? KtErr::kNotSetUp : KtErr::kNoMemory;
  command->handler = handler;
  command->completion = completion;
  return 0;
}

// A command registered here keeps the console busy after its handler returns, until finishCommand
// is called with the id the handler was given.
KtErrorCode KtDebugConsole::registerDeferredCommand(const char* name, const char* help, const char* signature,
                                                    const KtConsoleDeferredHandler& handler,
                                                    const KtConsoleCompletion& completion) {
  KtConsoleCommand* command = addCommand(name, help, signature);
  if (command == nullptr) return m_pool == nullptr ? KtErr::kNotSetUp : KtErr::kNoMemory;
  command->deferredHandler = handler;
  command->completion = completion;
  return 0;
}

KtErrorCode KtDebugConsole::registerFunctionCommand(const char* name, const char* help, const char* signature,
                                                    KtConsoleFunction function) {
  // A null function leaves the handler empty: the command is in the table, but entering its name
  // runs nothing.
  const KtConsoleHandler handler = function != nullptr ? KtConsoleHandler::fromFunction(function) : KtConsoleHandler{};
  return registerCommand(name, help, signature, handler, KtConsoleCompletion{});
}

KtErrorCode KtDebugConsole::clearCommands() {
  if (m_pool == nullptr) return 0;
  // The completer may show candidates of the commands about to go.
  if (m_completer != nullptr) m_completer->reset();
  for (KtConsoleCommand* command : m_commands) freeCommand(command);
  m_commands.clear();
  ++m_commandsVersion;
  return 0;
}

// Removes only the first command of that name. A null name skips the loop and answers kNotFound.
KtErrorCode KtDebugConsole::unregisterCommand(const char* name) {
  for (uint32_t i = 0; name != nullptr && i < m_commands.count(); ++i) {
    KtConsoleCommand* command = m_commands[i];
    if (std::strcmp(command->name, name) != 0) continue;
    // the completer may show candidates of the command about to go
    if (m_completer != nullptr) m_completer->reset();
    m_commands.remove(i);
    freeCommand(command);
    ++m_commandsVersion;
    return 0;
  }
  return KtErr::kNotFound;
}

// Puts the newest line at the front and pushes older ones back. With 8 bytes holding "ab", "cd"
// and zeros, storing "xyz" moves the rest by 4 and leaves "xyz", "ab" and a lone 'c', which is
// then wiped.
void KtDebugConsole::storeHistory(const char* line) {
  const uint32_t size = uint32_t(m_settings.historySize);
  const uint32_t length = uint32_t(KtString::lengthBounded(line, size - 1));
  // Source and target overlap, so memcpy would not do. The bounded length keeps length + 1 within
  // size.
  std::memmove(m_history + length + 1, m_history, size - (length + 1));
  std::memcpy(m_history, line, length);
  m_history[length] = 0;
  // A line cut by the end of the buffer is dropped whole.
  uint32_t end = size;
  while (end > 0 && m_history[end - 1] != 0) --end;
  std::memset(m_history + end, 0, size - end);
}

// The first step from the typed line shows the newest entry, later ones skip past the current
// entry's NUL. At the end of the history the line stays unchanged.
void KtDebugConsole::historyOlder() {
  char* const limit = m_history + m_settings.historySize;
  char* candidate = m_history;
  if (m_historyCursor != nullptr && m_historyCursor != m_line)
    candidate = m_historyCursor + std::strlen(m_historyCursor) + 1;
  // The limit is tested first, since the step past the last entry can land just beyond the buffer.
  if (candidate >= limit || *candidate == 0) return;
  (void)KtString::copyBounded(m_line, candidate, size_t(m_settings.lineCapacity));
  // The cursor points into the history, not at the copy, so editing the recalled line does not
  // lose the place.
  m_historyCursor = candidate;
}

void KtDebugConsole::historyNewer() {
  if (m_historyCursor == nullptr || m_historyCursor == m_line || m_historyCursor == m_history) return;
  // Back over the previous entry's NUL to its start.
  char* start = m_historyCursor - 1;
  while (start > m_history && start[-1] != 0) --start;
  (void)KtString::copyBounded(m_line, start, size_t(m_settings.lineCapacity));
  // With "xyz" and "ab" stored and the cursor at offset 4, the scan starts on the NUL at 3 and
  // walks back to 0, the start of "xyz".
  m_historyCursor = start;
}

// m_held remembers which keys were down in the last call. An open list is stepped on every call
// while a key is down, with dt passed along; history moves once per press.
void KtDebugConsole::navigate(bool up, bool down, bool pageUp, bool pageDown, float dt) {
  const bool pressed[4] = {up, down, pageUp, pageDown};
  // Read once before the loop, so all four keys are treated alike even if a step changes the list.
  const bool listShowing = m_completer != nullptr && m_completer->isListShowing();
  for (int key = 0; key < 4; ++key) {
    if (!pressed[key]) {
      if (m_held[key] && m_completer != nullptr) m_completer->listBox().releaseKey();
      m_held[key] = false;
      continue;
    }
    if (listShowing) {
      static const int32_t moves[4] = {KtConsoleCompleter::kUp, KtConsoleCompleter::kDown,
                                       KtConsoleCompleter::kPageUp, KtConsoleCompleter::kPageDown};
      m_completer->step(m_line, moves[key], false, dt);
    } else if (!m_held[key] && key < 2) {
      if (key == 0) historyOlder();
      else historyNewer();
      if (m_completer != nullptr) m_completer->onTextChanged(m_line);
    }
    // Also set while the list is showing, so a key still down when the list closes does not start
    // moving through the history.
    m_held[key] = true;
  }
}

void KtDebugConsole::appendCharacter(char c) {
  size_t n = std::strlen(m_line);
  // With a capacity of 8, seven characters fit and the eighth is ignored, which keeps the last
  // byte for the terminator.
  if (n + 1 >= size_t(m_settings.lineCapacity)) return;
  m_line[n] = c;
  m_line[n + 1] = 0;
  if (m_completer != nullptr) m_completer->onTextChanged(m_line);
}

void KtDebugConsole::eraseCharacter() {
  size_t n = std::strlen(m_line);
  if (n == 0) return;
  m_line[n - 1] = 0;
  if (m_completer != nullptr) m_completer->onBackspace(m_line);
}

// With the list open, Enter only accepts the candidate; running the line takes another press.
// While a deferred command is pending, the typed line is left as it is.
void KtDebugConsole::enterPressed() {
  if (m_completer != nullptr && m_completer->isListShowing()) {
    m_completer->accept(m_line);
    return;
  }
  if (m_pending) return;
  runCommandLine();
  if (m_completer != nullptr) m_completer->reset();
}

void KtDebugConsole::handleTypedCharacters(float dt, KtInputActionSource* input, KtVector<uint32_t>* characters) {
  if (input == nullptr || characters == nullptr || m_pool == nullptr) return;
  for (uint32_t code : *characters) {
    // The toggle key anywhere in the batch discards all of it, including characters that came
    // before the key.
    if (static_cast<char>(code & 0xFF) == m_settings.toggleKey) {
      characters->clear();
      return;
    }
  }
  if (!m_open) return;
  auto pressed = [&](const KtInternedName& action) { return input->getActionValue(-1, action) > 0.0f; };
  navigate(pressed(m_actionUp), pressed(m_actionDown), pressed(m_actionPageUp), pressed(m_actionPageDown), dt);
  const bool ctrl = pressed(m_actionCtrl);
  const bool shift = pressed(m_actionShift);
  for (uint32_t code : *characters) {
    const char c = static_cast<char>(code & 0xFF);
    if (c >= 32 && c <= 126 && c != m_settings.toggleKey) {
      if (ctrl && c == kShowCompletionsKey && m_completer != nullptr) m_completer->showAll();
      else appendCharacter(c);
    } else if (c == 8) {
      eraseCharacter();
    } else if (c == kCompleteKey) {
      if (m_completer != nullptr)
        m_completer->step(m_line, shift ? KtConsoleCompleter::kUp : KtConsoleCompleter::kDown, true, -1.0f);
    } else if (c == kCancelKey) {
      if (m_completer != nullptr) m_completer->cancel(m_line);
    } else if (c == 10 || c == 13) {
      enterPressed();
    }
  }
  // Emptied so that the next call does not handle the same characters again. A closed console
  // returns earlier and leaves the list alone.
  characters->clear();
}

// Only the first character counts. Capital Q, A, W and S act as up, down, page up and page down,
// so they cannot be typed through this method.
void KtDebugConsole::handleKeyboardText(const char* text, float dt) {
  if (text == nullptr || m_pool == nullptr) return;
  const char c = text[0];
  if (c == m_settings.toggleKey || !m_open) return;
  if (c == 'Q' || c == 'A' || c == 'W' || c == 'S') {
    navigate(c == 'Q', c == 'A', c == 'W', c == 'S', dt);
    // The on-screen keys act as one press each.
    navigate(false, false, false, false, dt);
    return;
  }
  if (c == 8) eraseCharacter();
  else if (c >= 32 && c != 127) appendCharacter(c);
  else if (c == kCompleteKey && m_completer != nullptr)
    m_completer->step(m_line, KtConsoleCompleter::kDown, true, -1.0f);
  else if (c == kCancelKey && m_completer != nullptr) m_completer->cancel(m_line);
  else if (c == 10 || c == 13) enterPressed();
}

void KtDebugConsole::runCommandLine() {
  if (m_pool == nullptr) return;
  if (m_line[0] != 0) {
    // Recorded before the lookup, so an unknown or mistyped command can be recalled and corrected.
    storeHistory(m_line);
    if (m_outputSink != nullptr) (void)m_outputSink->print("", "[CMD] %s\n", m_line);
    else KtLog::outputArgs("", "[CMD] %s\n", m_line);
  }
  m_historyCursor = m_line;
  // A leading '!' is left out of the name: "!fps 1" looks up "fps" and passes "1" as the
  // arguments.
  const char* word = m_line[0] == '!' ? m_line + 1 : m_line;
  const char* space = std::strchr(word, ' ');
  const size_t wordLength = space != nullptr ? size_t(space - word) : std::strlen(word);
  if (wordLength > 0) {
    for (KtConsoleCommand* command : m_commands) {
      // Comparing lengths first keeps "fp" from matching a command named "fps".
      if (std::strlen(command->name) != wordLength || std::strncmp(command->name, word, wordLength) != 0) continue;
      if (command->handler.isEmpty() && command->deferredHandler.isEmpty()) break;
      const char* lineSpace = std::strchr(m_line, ' ');
      runCommand(*command, lineSpace != nullptr ? lineSpace + 1 : "");
      break;
    }
  }
  // The line is wiped only after the run, because the argument text handed to runCommand points
  // into it.
  std::memset(m_line, 0, size_t(m_settings.lineCapacity));
}

void KtDebugConsole::runCommand(const KtConsoleCommand& command, const char* argumentText) {
  char arguments[kArgumentCapacity];
  // A cut text would run the command with other arguments than those typed.
  if (KtString::copyBounded(arguments, argumentText, sizeof(arguments)) != 1) {
    print("The arguments of \"%s\" are longer than %u characters: not run\n", command.name, kArgumentCapacity - 1);
    return;
  }
  // The parsed values live in this block and the argument text on the stack. Both are gone when
  // this method returns, so a deferred handler must copy whatever it needs later.
  void* block = m_pool->allocateAligned(kLineHeapSize, 1);
  if (block == nullptr) {
    print("Out of memory running \"%s\"\n", command.name);
    return;
  }
  {
    // The inner scope destroys the signature, the values and the heap before the block beneath
    // them is freed.
    KtMemoryHeap heap(block, kLineHeapSize, KtPoolParams("console line"));
    KtVector<KtValue*> values(&heap);
    (void)values.setCapacity(0, KtVector<KtValue*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
    KtConsoleSignature signature(&heap);
    if (signature.parse(command.signature) != 0 || signature.parseArguments(arguments, values) != 0) {
      const char* message = signature.getMessage();
      const size_t n = std::strlen(message);
      // Some messages already end in a newline, so one is added only where it is missing. The
      // message goes through "%s" because it may contain '%' itself.
      print(n > 0 && message[n - 1] == '\n' ? "%s" : "%s\n", message);
    } else {
      // Lines with bad arguments use up no id. The new number is what finishCommand will compare.
      ++m_commandCounter;
      if (!command.handler.isEmpty()) {
        (void)command.handler(values, arguments);
      } else {
        // Set before the call because the handler may finish at once; setting it afterwards would
        // leave the console busy with nothing left to clear it.
        m_pending = 1;
        (void)command.deferredHandler(values, arguments, m_commandCounter, this);
      }
    }
    (void)values.setCapacity(0, 0);  // capacity 0 allocates nothing: cannot fail
  }
  ktPoolFree(m_pool, block);
}

// Replaces whatever was being typed. The result 0 says the line was taken, not that a command was
// found or its arguments were accepted.
KtErrorCode KtDebugConsole::submitLine(const char* text) {
  if (m_pool == nullptr) return KtError::setLast(KtErr::kNotSetUp);
  if (m_pending) return KtError::setLast(KtErr::kBusy);
  if (KtString::length(text) >= size_t(m_settings.lineCapacity)) return KtError::setLast(KtErr::kNameTooLong);
  (void)KtString::copyBounded(m_line, text, size_t(m_settings.lineCapacity));
  runCommandLine();
  if (m_completer != nullptr) m_completer->reset();
  return 0;
}

KtErrorCode KtDebugConsole::finishCommand(int32_t tokenId) {
  // Only the latest id counts: with the counter at 5, a late call with 4 is refused and cannot
  // release command 5.
  if (tokenId != m_commandCounter) return KtError::setLast(KtErr::kNotAllowed);
  m_pending = 0;
  return 0;
}

// A repeated call finds m_pool null and does nothing, so the destructor can call this after an
// explicit shutdown.
KtErrorCode KtDebugConsole::shutdown() {
  KtErrorScope scope;
  if (m_pool == nullptr) return 0;
  // The completer goes first, since it was given the address of the command table.
  ktPoolDelete(m_pool, m_completer);
  m_completer = nullptr;
  for (KtConsoleCommand* command : m_commands) freeCommand(command);
  (void)m_commands.setCapacity(0, 0);  // capacity 0 allocates nothing: cannot fail
  ktPoolFree(m_pool, m_history);
  ktPoolFree(m_pool, m_line);
  m_history = m_line = m_historyCursor = nullptr;
  // Without this, a command that never finished would block the console after another initialise.
  m_pending = 0;
  m_pool = nullptr;
  ++m_commandsVersion;
  return scope.code;
}

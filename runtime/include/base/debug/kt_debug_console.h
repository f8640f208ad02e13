// The developer console: registered commands with signatures, a typed line with history and
// completion, and command lines run against the table.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"
#include "base/text/kt_interned_name.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

class KtConfigStore;
class KtConsoleCandidateList;
class KtConsoleCompleter;
class KtConsolePathLister;
class KtDebugConsole;
class KtIAllocPool;
class KtInputActionSource;
class KtValue;

using KtConsoleArgs = KtVector<KtValue*>;
// handler(argument values, argument text)
using KtConsoleHandler = KtDelegate<int(const KtConsoleArgs&, const char*)>;
// handler(argument values, argument text, token id, console): the owner calls finishCommand.
using KtConsoleDeferredHandler = KtDelegate<int(const KtConsoleArgs&, const char*, int32_t, KtDebugConsole*)>;
// completion(argument index, current word, candidates to fill, preceding values, extra)
using KtConsoleCompletion = KtDelegate<int(int32_t, const char*, KtConsoleCandidateList&, const KtConsoleArgs&, void*)>;
using KtConsoleFunction = int (*)(const KtConsoleArgs&, const char*);

struct KtConsoleSettings {
  float floatA = 0.4f;
  float floatB = 0.25f;
  int32_t intA = 1024;
  int32_t historySize = 1024;  // bytes
  float floatC = 0.001f;
  float floatD = 0.005f;
  uint32_t colourA = 0x20ff0000u;
  uint32_t colourB = 0x4000ff00u;
  uint32_t colourC = 0xffffffffu;
  float floatE = 0.03f;
  float floatF = 1.0f;
  float floatG = 0.35f;
  float floatH = 0.6f;
  int32_t intB = 12;
  int32_t lineCapacity = 1024;  // characters, terminator included; at most historySize
  char toggleKey = '`';
  float floatI = 0.5f;
};

struct KtConsoleCommand {
  char* name;
  char* help;
  char* signature;
  KtConsoleHandler handler;
  KtConsoleDeferredHandler deferredHandler;
  KtConsoleCompletion completion;
};

// Names a running deferred command; {-1, null} is empty.
struct KtConsoleCommandToken {
  int32_t id = -1;
  KtDebugConsole* console = nullptr;
  // 1 (recorded) without a console or for a stale id.
  [[nodiscard]] KtErrorCode finish();
};

class KtDebugConsole {
public:
  static constexpr uint32_t kHistoryRows = 8;  // the typed line and seven older ones
  static constexpr float kLineStep = 0.03f;
  static constexpr float kPromptY = 0.75f;  // above the statistics lines at the bottom
  static constexpr uint32_t kHistoryColour = 0xffa0a0a0u;
  static constexpr uint32_t kPromptBytes = 256;
  // Keys of the typed line (left open by the design; Tab, Escape and Ctrl+Space).
  static constexpr char kCompleteKey = '\t';
  static constexpr char kCancelKey = 27;
  static constexpr char kShowCompletionsKey = ' ';

  KtDebugConsole();
  virtual ~KtDebugConsole();
  KtDebugConsole(const KtDebugConsole&) = delete;
  KtDebugConsole& operator=(const KtDebugConsole&) = delete;

  // The process's console, made on first use and destroyed at exit.
  static KtDebugConsole& instance() {
    static KtDebugConsole console;
    return console;
  }

  // Takes the pool and settings, makes the buffers and the completer; 12 when the pool refuses,
  // 22 for sizes that do not fit (line above history, either below 2), 17 when already done.
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* pool, void* graphicsDevice, const KtConsoleSettings& settings,
                                       KtConfigStore* config, void* extra);
  // While open, draws the typed line and the newest commands above it through the developer
  // text's target; nothing without one.
  [[nodiscard]] KtErrorCode update(float dt, float screenWidth, float screenHeight);
  // printf-style output through the output sink ("CONSOLE").
  void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void printArgs(const char* fmt, va_list args);

  // Copies name, help and signature into the pool; 6 before initialise, 12 when it runs out.
  [[nodiscard]] KtErrorCode registerCommand(const char* name, const char* help, const char* signature,
                                            const KtConsoleHandler& handler, const KtConsoleCompletion& completion);
  [[nodiscard]] KtErrorCode registerDeferredCommand(const char* name, const char* help, const char* signature,
                                                    const KtConsoleDeferredHandler& handler,
                                                    const KtConsoleCompletion& completion);
  [[nodiscard]] KtErrorCode registerFunctionCommand(const char* name, const char* help, const char* signature,
                                                    KtConsoleFunction function);
  [[nodiscard]] KtErrorCode clearCommands();
  // Removes the first command of that name (a handler bound to an object that goes away must
  // go first); 2 when none has it.
  [[nodiscard]] KtErrorCode unregisterCommand(const char* name);

  bool isOpen() const { return m_open != 0; }
  void setOpen(bool open) { m_open = open ? 1 : 0; }

  // A frame's typed character codes; consumed (cleared) when they were meant for the console.
  void handleTypedCharacters(float dt, KtInputActionSource* input, KtVector<uint32_t>* characters);
  // Text from the on-screen keyboard: its first character; "\b" erases.
  void handleKeyboardText(const char* text, float dt);
  // Runs the line buffer, then clears it.
  void runCommandLine();
  // Puts text into the line and runs it, unless a deferred command is pending (16 then);
  // 63 when the text does not fit the line.
  [[nodiscard]] KtErrorCode submitLine(const char* text);
  // Clears pending for the current id; 1 (recorded) for any other.
  [[nodiscard]] KtErrorCode finishCommand(int32_t tokenId);
  // Gives everything back to the pool; the scope's code.
  [[nodiscard]] KtErrorCode shutdown();

  // Where printing goes; null routes it straight to the log sink.
  void setOutputSink(KtLog* sink) { m_outputSink = sink; }
  // Directory listings for file-path arguments (null: none).
  void setPathLister(KtConsolePathLister* lister);

  const char* getLine() const { return m_line; }
  const char* getHistory() const { return m_history; }
  const KtVector<KtConsoleCommand*>& getCommands() const { return m_commands; }
  KtConsoleCompleter* getCompleter() const { return m_completer; }
  const KtConsoleSettings& getSettings() const { return m_settings; }
  bool isPending() const { return m_pending != 0; }
  int32_t getCommandCounter() const { return m_commandCounter; }
  bool isInitialised() const { return m_pool != nullptr; }
  // Moves on whenever the command table changes (a command added or removed, the console set up
  // or shut down): a caller that registers its commands lazily looks again only then.
  uint32_t getCommandsVersion() const { return m_commandsVersion; }

private:
  KtConsoleCommand* addCommand(const char* name, const char* help, const char* signature);
  void freeCommand(KtConsoleCommand* command);
  void storeHistory(const char* line);
  void navigate(bool up, bool down, bool pageUp, bool pageDown, float dt);
  void historyOlder();
  void historyNewer();
  void appendCharacter(char c);
  void eraseCharacter();
  void enterPressed();
  void runCommand(const KtConsoleCommand& command, const char* argumentText);

  KtIAllocPool* m_pool = nullptr;
  uint32_t m_commandsVersion = 0;
  KtConsoleSettings m_settings;
  uint8_t m_open = 0;
  char* m_history = nullptr;
  char* m_line = nullptr;
  KtLog* m_outputSink = nullptr;
  KtMutex m_mutex;
  KtConsoleCompleter* m_completer = nullptr;
  KtVector<KtConsoleCommand*> m_commands;
  char* m_historyCursor = nullptr;
  bool m_held[4] = {false, false, false, false};
  KtInternedName m_actionUp, m_actionDown, m_actionPageUp, m_actionPageDown, m_actionShift, m_actionCtrl;
  int32_t m_commandCounter = 0;
  uint8_t m_pending = 0;
  KtConsolePathLister* m_pathLister = nullptr;
};

// Splits bytes into command lines and runs each complete one on the console: the host's
// stand-in for the phone's keyboard view. A line too long for the console is dropped whole.
class KtConsoleLineReader {
public:
  explicit KtConsoleLineReader(KtDebugConsole& console) : m_console(console) {}
  // Runs every line completed by these bytes.
  void feed(const char* bytes, size_t count);
  // Runs what is left after the last newline (the end of input).
  void finish();
  // Lines refused so far: too long, or a command still pending.
  int refused() const { return m_refused; }

private:
  void runLine();
  KtDebugConsole& m_console;
  char m_line[4096];
  size_t m_length = 0;
  bool m_tooLong = false;
  bool m_any = false;
  int m_refused = 0;
};

// Reads command lines from in (one a line) and runs them until the end of input. Initialises
// the console over the system pool when nobody has; the number of lines refused.
int ktConsoleRunStream(KtDebugConsole& console, FILE* in);

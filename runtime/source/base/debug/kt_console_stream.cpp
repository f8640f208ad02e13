// Command lines from a stream: the host's stand-in for the phone's console keyboard.
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_console.h"

namespace {

// Runs one complete line; 1 when it was refused.
int runLine(KtDebugConsole& console, char* line, size_t length, bool tooLong) {
  const int limit = console.getSettings().lineCapacity - 1;
  if (tooLong) {
    KtLog::outputArgs("CONSOLE", "line longer than %d characters refused\n", limit);
    return 1;
  }
  while (length > 0 && line[length - 1] == '\r') --length;
  line[length] = 0;
  KtErrorCode code = console.submitLine(line);
  if (code == KtErr::kEBUSY) KtLog::outputArgs("CONSOLE", "a command is still running; \"%s\" refused\n", line);
  return code != 0 ? 1 : 0;
}

} // namespace

int ktConsoleRunStream(KtDebugConsole& console, FILE* in) {
  if (!console.isInitialised()) {
    KtConsoleSettings settings;
    if (KtErrorCode code = console.initialise(&KtMemorySystem::getDefault(), nullptr, settings, nullptr, nullptr)) {
      KtLog::outputArgs("CONSOLE", "console could not start (code %d)\n", code);
      return 1;
    }
  }
  console.setOpen(true);
  const size_t capacity = size_t(console.getSettings().lineCapacity);
  char line[4096];
  const size_t limit = capacity < sizeof(line) ? capacity - 1 : sizeof(line) - 1;
  size_t length = 0;
  bool tooLong = false;
  bool any = false;
  int refused = 0;
  for (int c; in != nullptr && (c = fgetc(in)) != EOF;) {
    any = true;
    if (c == '\n') {
      refused += runLine(console, line, length, tooLong);
      length = 0;
      tooLong = any = false;
    } else if (length < limit) {
      line[length++] = char(c);
    } else {
      tooLong = true;  // the rest of the line is read and dropped with it
    }
  }
  if (any) refused += runLine(console, line, length, tooLong);
  return refused;
}

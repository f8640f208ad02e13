// Command lines from a byte source: the host's stand-in for the phone's console keyboard.
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_console.h"

void KtConsoleLineReader::runLine() {
  const int limit = m_console.getSettings().lineCapacity - 1;
  size_t length = m_length;
  const bool tooLong = m_tooLong;
  m_length = 0;
  m_tooLong = m_any = false;
  if (tooLong) {
    KtLog::outputArgs("CONSOLE", "line longer than %d characters refused\n", limit);
    ++m_refused;
    return;
  }
  while (length > 0 && m_line[length - 1] == '\r') --length;
  m_line[length] = 0;
  const KtErrorCode code = m_console.submitLine(m_line);
  if (code == KtErr::kBusy) KtLog::outputArgs("CONSOLE", "a command is still running; \"%s\" refused\n", m_line);
  if (code != 0) ++m_refused;
}

void KtConsoleLineReader::feed(const char* bytes, size_t count) {
  const size_t capacity = size_t(m_console.getSettings().lineCapacity);
  const size_t limit = capacity < sizeof(m_line) ? capacity - 1 : sizeof(m_line) - 1;
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    m_any = true;
    if (c == '\n') {
      runLine();
    } else if (m_length < limit) {
      m_line[m_length++] = c;
    } else {
      m_tooLong = true;  // the rest of the line is read and dropped with it
    }
  }
}

void KtConsoleLineReader::finish() {
  if (m_any) runLine();
}

int ktConsoleRunStream(KtDebugConsole& console, FILE* in) {
  if (!console.isInitialised()) {
    KtConsoleSettings settings;
    if (KtErrorCode code = console.initialise(&KtMemorySystem::getDefault(), nullptr, settings, nullptr, nullptr)) {
      KtLog::outputArgs("CONSOLE", "console could not start (code %d)\n", code);
      return 1;
    }
  }
  console.setOpen(true);
  KtConsoleLineReader reader(console);
  // A character at a time, so a line typed at a terminal runs as soon as it ends.
  for (int c; in != nullptr && (c = fgetc(in)) != EOF;) {
    const char ch = char(c);
    reader.feed(&ch, 1);
  }
  reader.finish();
  return reader.refused();
}

// The engine's entry: command-line options, then the start-up banner.
#include "base/app/kt_engine_main.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "base/debug/kt_debug_console.h"

#include <cstdio>

namespace {

const char kUsage[] = "usage: kova [--log] [--console] [--documents DIR] [--resources DIR]\n";

void writeBanner() {
  char rule[78];
  for (int i = 0; i < 77; ++i) rule[i] = '-';
  rule[77] = 0;
  KtLog::output("%s\n", rule);
  KtLog::output("- Vyr Engine v%s\n", "2.5.0");
  KtLog::output("- Release Build\n");
  KtLog::output("%s\n", rule);
}

} // namespace

int ktEngineMain(int argc, char** argv) {
  bool console = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    KtErrorCode rc = 0;
    if (KtString::compare(arg, "--log") == 0) {
      KtLog::setSink(KtLog::stderrSink);
    } else if (KtString::compare(arg, "--console") == 0) {
      console = true;  // command lines from standard input, replies through the log
      if (!KtLog::hasSink()) KtLog::setSink(KtLog::stderrSink);
    } else if (KtString::compare(arg, "--documents") == 0 && i + 1 < argc) {
      rc = KtPath::setDocumentsFolder(argv[++i]);
    } else if (KtString::compare(arg, "--resources") == 0 && i + 1 < argc) {
      rc = KtPath::setBundleResourcesFolder(argv[++i]);
    } else {
      fprintf(stderr, "kova: unknown or incomplete option '%s' (code %d)\n%s", arg, KtErr::kEINVAL, kUsage);
      return KtErr::kEINVAL;
    }
    if (rc != 0) {
      fprintf(stderr, "kova: option '%s' refused (code %d)\n", arg, rc);
      return rc;
    }
  }
  writeBanner();
  // Until the frame loop runs, the console serves its input and the program ends with it.
  if (console) (void)ktConsoleRunStream(KtDebugConsole::instance(), stdin);
  return 0;
}

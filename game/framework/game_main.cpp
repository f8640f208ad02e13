// The program's entry: filters standard error, then hands over to the engine.
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"

int main(int argc, char** argv) {
  // Without the filter the system libraries' "AssertMacros:" lines would still reach the terminal.
  (void)KtStderrFilter::install();
  return ktEngineMain(argc, argv);
}

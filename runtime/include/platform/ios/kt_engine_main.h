// The engine's main and its command line: the options, the run, and the hook through which
// other input (console lines) reaches the running shell as platform events.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>
#include <cstdio>

struct KtEngineOptions {
  static constexpr int kMaxEvents = 32;
  bool log = false;           // --log: the log reaches standard error
  bool frameTraces = false;   // --log-frames: and the per-frame trace lines with it
  uint64_t frames = 0;        // --frames N: stop after N frames (0: run until nothing draws)
  double fps = 30.0;          // --fps X: frames a second; 0 runs free (no waiting)
  bool fixedStep = false;     // --fixed-step: the time manager on its fixed step whatever the configuration
  const char* gl = "egl";     // --gl: the GL host variant
  const char* sound = "host"; // --sound: the sound kit variant
  const char* gfx = "gles";   // --gfx: the graphics device ("null" renders nothing)
  int32_t screenWidth = 1024;  // --screen WxH: the device screen (points), so the frames drawn and dumped
  int32_t screenHeight = 768;
  const char* dumpFramesDir = nullptr;  // --dump-frames DIR: presented frames as PNG files there
  uint32_t dumpFramesEvery = 1;         // --dump-every N: every Nth frame of them
  bool drawDumpedOnly = false;          // --draw-dumped-only: the other frames run without rasterising
  const char* machine = nullptr;  // --machine: the device table's machine name instead of the host's
  const char* events[kMaxEvents] = {};  // --event LINE: platform events ("resign", "3:url kova://x")
  int eventCount = 0;
  const char* touchReplay = nullptr;  // --touch-replay FILE: recorded touches fed per frame
  int consoleFd = -1;         // --console: command lines read from this descriptor (standard input)
  bool help = false;          // --help, -h: print the usage and run nothing
};

struct KtEngineRunResult {
  uint64_t frames = 0;
  uint64_t elapsedNs = 0;
  // Why the run did not start, in one line (which step, which file and where it was searched,
  // the code and its text); empty after a run that started.
  char failure[1024] = {};
};

// The usage with one line per option, from the same table the parser reads, then the program's own.
void ktEnginePrintUsage(FILE* out);
// An option of the program's own, read in the same pass as the engine's and listed after them;
// apply takes the value (null for an option without one) and answers 0 or the refusing code (a
// line it logs becomes the refusal's reason, else refusal is).
struct KtProgramOption {
  const char* name;
  const char* value;  // null: takes none
  const char* help;
  const char* refusal;
  KtErrorCode (*apply)(const char* value);
};
// The program's options for the usage and the parser (borrowed; count 0 has none).
void ktEngineSetProgramOptions(const KtProgramOption* options, uint32_t count);
// Reads the options after argv[0]; 22 for an unknown or incomplete option, or the refusing
// option's code, each with one line on standard error naming the option and the reason.
[[nodiscard]] KtErrorCode ktEngineParseOptions(int argc, const char* const* argv, KtEngineOptions& out);
// Registers the platform's hooks, runs the shell until the frame count is reached (with a console
// and no frame count: until its input ends; or until stopped) and logs "Ran N frames, mean frame
// time X ms, K warnings". A failed launch or start-up answers its code, runs no frame and says
// why in result->failure.
[[nodiscard]] KtErrorCode ktEngineRun(const KtEngineOptions& options, KtEngineRunResult* result);
// The run goes on, but what the player did in it is not kept (a save could not be written):
// a run that would have ended with 0 ends with code instead (the first one given; 1 for a code
// that would read as success or as a signal). Any thread.
void ktEngineSetUnkeptProgress(KtErrorCode code);
// The code given so far, 0 for none.
KtErrorCode ktEngineUnkeptProgress();
// Queues a platform event line for the running shell (any thread): 22 for a bad line, 6
// when no shell runs.
[[nodiscard]] KtErrorCode ktEnginePostEvent(const char* line);
// Whether an output the run was asked to write can be written, tried before anything starts: a
// file (created or emptied, one byte written and flushed, then emptied again) or a folder (made
// if missing, a file written in it and removed). 0, or the code with the reason in reason.
[[nodiscard]] KtErrorCode ktEngineProbeOutputFile(const char* path, char* reason, size_t capacity);
[[nodiscard]] KtErrorCode ktEngineProbeOutputFolder(const char* path, char* reason, size_t capacity);
// The process's engine entry: options, then the run; 0 after the requested frames, the code
// of a refused option or failed start-up (1 where it does not fit a byte), 128 + N after signal N.
int ktEngineMain(int argc, char** argv);

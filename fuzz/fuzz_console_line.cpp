// Console command lines over arbitrary text: lines run against a set of registered signatures,
// the same bytes typed key by key (completion, history, cancel), and the first line parsed as a
// signature with the rest as its arguments.
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_console_completer.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_input_actions.h"
#include "base/text/kt_interned_name.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

int handler(const KtConsoleArgs& args, const char*) { return int(args.count()); }

// Finishes its own token before returning, so the command is completed from inside the call that
// started it.
int deferred(const KtConsoleArgs&, const char*, int32_t token, KtDebugConsole* console) {
  return int(console->finishCommand(token));
}

// Offers the same three candidates whatever was typed, one of them with quotes and a space inside
// its text.
int complete(int32_t, const char*, KtConsoleCandidateList& out, const KtConsoleArgs&, void*) {
  for (const char* t : {"red", "green", "\"quoted word\""}) (void)out.addText(t, true);
  return 0;
}

class Lister final : public KtConsolePathLister {
public:
  KtErrorCode list(const char*, KtConsolePathEntries& out) override {
    out.add("data", true);
    out.add("a.txt", false);
    return 0;
  }
};

// Keys held according to one byte of the input.
class Keys final : public KtInputActionSource {
public:
  uint8_t bits = 0;
  // Bit i of the byte stands for names[i], so 0x11 holds Arrow Up and Shift. A null or unlisted
  // action reads as not held.
  float getActionValue(int32_t, const KtInternedName& action) override {
    static const char* const names[6] = {"Arrow Up", "Arrow Down", "Page Up", "Page Down", "Shift", "Ctrl"};
    for (int i = 0; i < 6; ++i)
      if (action.c_str() != nullptr && std::strcmp(action.c_str(), names[i]) == 0) return (bits >> i) & 1 ? 1.0f : 0.0f;
    return 0.0f;
  }
};

// Each row is a command name and its argument signature; between them they cover ranges, choices,
// defaults, the full int32 span and no arguments.
const char* const kSignatures[][2] = {
    {"mode", "%d<modeIndex>[0:2]"},
    {"alert", "%s<Error description> %d[0:3]<Number of buttons>=0"},
    {"diff", "%s[easy|medium|hard] %^s[A|b]=A"},
    {"speed", "%f<scale>[0.5:1.5|3] %u[1:4000000000]=7"},
    {"load", "%/s<file> %*s<colour>=red"},
    {"wide", "%d[-2147483648:2147483647]"},
    {"none", ""},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  KtMemorySystem& pool = KtMemorySystem::getDefault();

  // Without a newline this is npos, so the whole text becomes the signature and the arguments are
  // empty.
  size_t newline = text.find('\n');
  {
    KtConsoleSignature signature(&pool);
    std::string first = text.substr(0, newline);
    if (signature.parse(first.c_str()) == 0) {
      KtVector<KtValue*> values(&pool);
      (void)values.setCapacity(0, KtVector<KtValue*>::kUnbounded);
      std::string rest = newline == std::string::npos ? "" : text.substr(newline + 1);
      (void)signature.parseArguments(rest.c_str(), values);
    }
  }

  KtDebugConsole console;
  if (console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr) != 0) return 0;
  Lister lister;
  console.setPathLister(&lister);
  for (const auto& s : kSignatures)
    (void)console.registerCommand(s[0], "", s[1], KtConsoleHandler::fromFunction(handler),
                                  KtConsoleCompletion::fromFunction(complete));
  (void)console.registerDeferredCommand("shot", "", "%s=a.png", KtConsoleDeferredHandler::fromFunction(deferred), {});

  size_t start = 0;
  // The <= lets an empty last line through: "ab\n" submits "ab" and then "", and empty input still
  // submits one line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    (void)console.submitLine(text.substr(start, end - start).c_str());
    start = end + 1;
  }

  // Typed in batches of eight; the byte before each batch chooses the held keys.
  console.setOpen(true);
  Keys keys;
  KtVector<uint32_t> batch(&pool);
  (void)batch.setCapacity(0, 16);
  // Each step takes nine bytes, one control byte and up to eight characters, which fits the
  // batch's capacity of 16.
  for (size_t i = 0; i < size; i += 9) {
    keys.bits = data[i];
    batch.clear();
    for (size_t j = i + 1; j < size && j < i + 9; ++j) (void)batch.append(data[j] == '`' ? 'x' : data[j]);
    // Bits 0 to 5 are the held keys, which leaves bit 6 free to choose this first argument.
    console.handleTypedCharacters((data[i] & 0x40) ? 0.05f : -1.0f, &keys, &batch);
  }
  for (size_t i = 0; i < size; ++i) {
    // A zero byte becomes an empty string here.
    char one[2] = {char(data[i]), 0};
    console.handleKeyboardText(one, 0.0f);
  }
  (void)console.shutdown();
  return 0;
}

// The console: registration, command lines, history, typed characters and the stdin reader.
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_console_completer.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_debug_text.h"
#include "base/debug/kt_input_actions.h"
#include "base/text/kt_interned_name.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Records what the handlers received.
struct Recorder {
  std::vector<std::string> texts;
  std::vector<int32_t> numbers;
  // Stays -1 until a deferred handler has run.
  int32_t lastToken = -1;
  int calls = 0;

  // Pushes one number per parameter, whatever the parameter's type, and stores the argument text
  // without the command name.
  int onCommand(const KtConsoleArgs& args, const char* text) {
    ++calls;
    texts.emplace_back(text);
    for (KtValue* v : args) numbers.push_back(KtConsoleSignature::intArg(v));
    return 0;
  }
  // Returns without finishing the command. The token is kept so that a test can finish it later,
  // or try a wrong one.
  int onDeferred(const KtConsoleArgs&, const char* text, int32_t token, KtDebugConsole*) {
    ++calls;
    texts.emplace_back(text);
    lastToken = token;
    return 0;
  }
};

class FakeInput final : public KtInputActionSource {
public:
  std::map<std::string, float> values;
  // An action missing from the map reads 0, which means released, so a test sets just the keys it
  // needs.
  float getActionValue(int32_t player, const KtInternedName& action) override {
    EXPECT_EQ(player, -1);
    auto it = values.find(action.c_str() != nullptr ? action.c_str() : "");
    return it != values.end() ? it->second : 0.0f;
  }
};

// Gives each test an initialised, closed console over a counting pool. TearDown shuts the console
// down first and counts blocks afterwards, so a block the console fails to return makes every test
// using this fixture fail.
class Console : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
  }
  void TearDown() override {
    EXPECT_EQ(console.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  // The handler points at the fixture's recorder, which stays alive until after TearDown has shut
  // the console down.
  void registerAdd() {
    ASSERT_EQ(console.registerCommand("add", "adds two numbers", "%d<a> %d<b>",
                                      KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand),
                                      KtConsoleCompletion{}),
              0);
  }
  // Plays one frame of input. With an empty text the frame has no characters but still polls the
  // actions, which is how the history test presses and releases the arrows.
  void type(const char* text) {
    KtVector<uint32_t> batch(&KtMemorySystem::getDefault());
    ASSERT_EQ(batch.setCapacity(0, 4096), 0);
    // The step through uint8_t keeps a char above 127 from being sign-extended into a huge 32-bit
    // value.
    for (const char* p = text; *p != 0; ++p) ASSERT_EQ(batch.append(uint8_t(*p)), 0);
    console.handleTypedCharacters(0.016f, &input, &batch);
  }

  KtCaptureLog log;
  // Declared before the console, so it is destroyed after it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtDebugConsole console;
  Recorder recorder;
  FakeInput input;
};

} // namespace

TEST_F(Console, RunsACommandWithItsArgumentsAndEchoesTheLine) {
  registerAdd();
  ASSERT_EQ(console.submitLine("!add 3 4"), 0);
  ASSERT_EQ(recorder.calls, 1);
  // The leading exclamation mark is accepted, and the handler gets the text behind the name. The
  // echo below keeps the line as it was entered.
  EXPECT_EQ(recorder.texts[0], "3 4");
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(log.contains("[CMD] !add 3 4\n"));
  EXPECT_STREQ(console.getLine(), "");
  EXPECT_EQ(console.getCommandCounter(), 1);
}

TEST_F(Console, ArgumentErrorsAreReportedAndTheHandlerNotCalled) {
  registerAdd();
  ASSERT_EQ(console.registerCommand("mode", "", "%d<modeIndex>[0:2]",
                                    KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand), {}),
            0);
  // submitLine returns 0 although the argument is outside 0 to 2. Argument errors are told through
  // the log, not through the return value.
  ASSERT_EQ(console.submitLine("mode 3"), 0);
  ASSERT_EQ(console.submitLine("add 1"), 0);
  // Registering succeeds even with a signature that cannot be parsed, so a caller does not learn
  // of the mistake from the return code.
  ASSERT_EQ(console.registerCommand("broken", "", "%q", KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand),
                                    {}),
            0);
  ASSERT_EQ(console.submitLine("broken"), 0);
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_TRUE(log.contains("param 0: Element does not fit in ranges list"));
  EXPECT_TRUE(log.contains("param 1: End of argument string found with no default values"));
  EXPECT_TRUE(log.contains("Found 'q' when expecting one of \"dufs\" at position 1"));
  // Refused commands are not counted.
  EXPECT_EQ(console.getCommandCounter(), 0);
}

TEST_F(Console, ArgumentsLongerThanTheBufferAreRefusedNeverCut) {
  ASSERT_EQ(console.registerCommand("say", "", "%s<text> %d[0:3]<buttons>=0",
                                    KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand), {}),
            0);
  const std::string fits = "say " + std::string(253, 'x') + " 3";  // 255 characters of arguments
  ASSERT_EQ(console.submitLine(fits.c_str()), 0);
  ASSERT_EQ(recorder.calls, 1);
  // The text parameter has pushed a number too, so just the last entry is the button value.
  EXPECT_EQ(recorder.numbers.back(), 3);
  // 258 characters, a blank and a digit make 260. Cut to 255, the text would be nothing but x and
  // the 3 would be lost, leaving the default of 0.
  const std::string tooLong = "say " + std::string(258, 'x') + " 3";
  ASSERT_EQ(console.submitLine(tooLong.c_str()), 0);
  EXPECT_EQ(recorder.calls, 1) << "a cut text would have run with 0 buttons";
  EXPECT_TRUE(log.contains("The arguments of \"say\" are longer than 255 characters: not run\n")) << log.text();
}

TEST_F(Console, UnknownOrEmptyCommandsOnlyGoToHistory) {
  ASSERT_EQ(console.registerCommand("mute", "", "", KtConsoleHandler{}, {}), 0);
  registerAdd();
  ASSERT_EQ(console.submitLine("ADD 1 2"), 0);   // names are case-sensitive
  ASSERT_EQ(console.submitLine("mute"), 0);      // no handler: nothing runs
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_STREQ(console.getHistory(), "mute");
  // History entries lie one after another, each ended by a 0 byte: "mute" takes 4 + 1 bytes, so
  // the older line starts at offset 5.
  EXPECT_STREQ(console.getHistory() + 5, "ADD 1 2");
}

TEST_F(Console, FunctionCommandsRun) {
  // Static, because the lambda is passed without captures and could not reach an ordinary local.
  static int seen = 0;
  // A static keeps its value when the test is repeated in one process, so it is set back here.
  seen = 0;
  ASSERT_EQ(console.registerFunctionCommand("inc", "", "%d=1", [](const KtConsoleArgs& args, const char*) {
    seen += KtConsoleSignature::intArg(args[0]);
    return 0;
  }),
            0);
  ASSERT_EQ(console.submitLine("inc"), 0);
  ASSERT_EQ(console.submitLine("inc 5"), 0);
  // The first call uses the default 1, the second passes 5.
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(console.clearCommands(), 0);
  ASSERT_EQ(console.submitLine("inc"), 0);
  EXPECT_EQ(seen, 6);
}

// An object whose handler the console holds takes its command away before it goes: the rest stay,
// a second removal finds nothing.
TEST_F(Console, AnUnregisteredCommandIsGoneAndTheOthersStay) {
  registerAdd();
  ASSERT_EQ(console.registerCommand("sub", "", "%d<a> %d<b>", KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand), {}), 0);
  EXPECT_EQ(console.unregisterCommand("add"), 0);
  EXPECT_EQ(console.unregisterCommand("add"), KtErr::kNotFound);
  EXPECT_EQ(console.unregisterCommand(nullptr), KtErr::kNotFound);
  // A line naming a removed command still returns 0. The unchanged call count is the proof that
  // nothing ran.
  ASSERT_EQ(console.submitLine("add 1 2"), 0);
  EXPECT_EQ(recorder.calls, 0);
  ASSERT_EQ(console.submitLine("sub 5 4"), 0);
  EXPECT_EQ(recorder.calls, 1);
  ASSERT_EQ(console.getCommands().count(), 1u);
  EXPECT_STREQ(console.getCommands()[0]->name, "sub");
}

TEST_F(Console, DeferredCommandsHoldTheConsoleUntilFinished) {
  ASSERT_EQ(console.registerDeferredCommand("shot", "", "%s=a.png",
                                            KtConsoleDeferredHandler::fromMember(&recorder, &Recorder::onDeferred), {}),
            0);
  ASSERT_EQ(console.submitLine("shot"), 0);
  EXPECT_TRUE(console.isPending());
  // The busy line is turned away, not queued: the handler's count stays at 1.
  EXPECT_EQ(console.submitLine("shot again"), KtErr::kBusy);
  EXPECT_EQ(recorder.calls, 1);
  // One less than the running command's id. A wrong id must not release the console, or a late
  // finish could end someone else's command.
  KtConsoleCommandToken stale{recorder.lastToken - 1, &console};
  EXPECT_EQ(stale.finish(), KtErr::kNotAllowed);
  EXPECT_TRUE(console.isPending());
  KtConsoleCommandToken token{recorder.lastToken, &console};
  EXPECT_EQ(token.finish(), 0);
  EXPECT_FALSE(console.isPending());
  // This command is never finished, so TearDown also checks that shutdown succeeds while one is
  // pending.
  ASSERT_EQ(console.submitLine("shot b.png"), 0);
  EXPECT_EQ(token.finish(), KtErr::kNotAllowed);  // the id of an earlier command
  EXPECT_EQ(KtConsoleCommandToken{}.finish(), KtErr::kNotAllowed);
}

TEST_F(Console, HistoryKeepsNewestFirstAndDropsCutLines) {
  ASSERT_EQ(console.submitLine("a"), 0);
  ASSERT_EQ(console.submitLine("bb"), 0);
  // The five bytes are "bb", its 0, "a" and its 0. A string comparison would stop at the first 0
  // and miss the order.
  EXPECT_EQ(std::memcmp(console.getHistory(), "bb\0a\0", 5), 0);
  console.setOpen(true);
  input.values["Arrow Up"] = 1.0f;
  // Each call with an empty text is one frame. The step is taken when the key goes down, so a
  // frame with the key released is needed before the next step.
  type("");
  EXPECT_STREQ(console.getLine(), "bb");
  type("");  // still held: no second step
  EXPECT_STREQ(console.getLine(), "bb");
  input.values["Arrow Up"] = 0.0f;
  type("");
  input.values["Arrow Up"] = 1.0f;
  type("");
  EXPECT_STREQ(console.getLine(), "a");
  input.values["Arrow Up"] = 0.0f;
  input.values["Arrow Down"] = 1.0f;
  type("");
  EXPECT_STREQ(console.getLine(), "bb");

  // 1023 characters and the terminator fill the 1024 bytes of history, which pushes out the older
  // lines.
  std::string full(1023, 'x');
  ASSERT_EQ(console.submitLine(full.c_str()), 0);
  EXPECT_EQ(std::string(console.getHistory()), full);
  // The new line needs two bytes, so the long one no longer fits behind it and is dropped whole
  // instead of being kept as a fragment.
  ASSERT_EQ(console.submitLine("c"), 0);
  EXPECT_STREQ(console.getHistory(), "c");
  const char* h = console.getHistory();
  // The bytes behind "c" and its terminator must be 0. Remains of the dropped line would read as
  // further history entries.
  for (int i = 2; i < 1024; ++i) ASSERT_EQ(h[i], 0) << i;
}

TEST_F(Console, TypedBatchesAreConsumedByToggleOrOpenConsole) {
  registerAdd();
  KtVector<uint32_t> batch(&KtMemorySystem::getDefault());
  ASSERT_EQ(batch.setCapacity(0, 16), 0);
  ASSERT_EQ(batch.append('a'), 0);
  console.handleTypedCharacters(0.0f, &input, &batch);
  EXPECT_EQ(batch.count(), 1u);  // closed: left to others
  // The batch is now a, toggle character, b. It is consumed whole, and neither letter is left in
  // the line.
  ASSERT_EQ(batch.append('`'), 0);
  ASSERT_EQ(batch.append('b'), 0);
  console.setOpen(true);
  console.handleTypedCharacters(0.0f, &input, &batch);
  EXPECT_EQ(batch.count(), 0u);
  EXPECT_STREQ(console.getLine(), "");
  // A null action source must be accepted.
  console.handleTypedCharacters(0.0f, nullptr, &batch);
  // The backspace removes the x, which leaves "add 2 5", and the carriage return submits it.
  type("adx\bd 2 5\r");
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{2, 5}));
  type("\b");  // backspace on an empty line
  EXPECT_STREQ(console.getLine(), "");
}

TEST_F(Console, KeyboardTextTypesAndNavigates) {
  registerAdd();
  console.handleKeyboardText("a", 0.0f);
  EXPECT_STREQ(console.getLine(), "");  // closed
  console.setOpen(true);
  // The control character 1 is dropped, the x is taken back by the backspace and the newline
  // submits "add 1 2".
  for (const char* t : {"a", "d", "d", " ", "1", "\x01", " ", "2", "x", "\b", "\n"})
    console.handleKeyboardText(t, 0.0f);
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{1, 2}));
  // This capital letter is not typed: it brings the newest history line back into the edit line.
  console.handleKeyboardText("Q", 0.0f);
  EXPECT_STREQ(console.getLine(), "add 1 2");
  console.handleKeyboardText(nullptr, 0.0f);
}

TEST_F(Console, PrintingGoesThroughTheLogOrTheOutputSink) {
  console.print("value %d\n", 5);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back().channel, "CONSOLE");
  EXPECT_EQ(log.lines().back().text, "value 5\n");
  // A writer with time stamps puts its prefix in front of the echoed line.
  KtLog writer(true);
  console.setOutputSink(&writer);
  // Cleared so that the count below covers nothing but the echo.
  log.clear();
  ASSERT_EQ(console.submitLine("echo"), 0);
  // The time stamp and the line arrive as two entries. The name is not registered, yet the line is
  // echoed.
  ASSERT_EQ(log.lines().size(), 2u);
  // Four digits, a point, three digits and a blank make 9 characters.
  EXPECT_EQ(log.lines()[0].text.size(), 9u);  // "%04u.%03u "
  EXPECT_EQ(log.lines()[1].text, "[CMD] echo\n");
  // The writer is a local and TearDown still uses the console, so the sink must be taken away
  // here.
  console.setOutputSink(nullptr);
}

TEST(ConsoleSetup, RegistrationNeedsInitialiseAndBadSettingsAreRefused) {
  KtDebugConsole console;
  EXPECT_EQ(console.registerFunctionCommand("x", "", "", nullptr), KtErr::kNotSetUp);
  EXPECT_EQ(console.submitLine("x"), KtErr::kNotSetUp);
  KtConsoleSettings bad;
  bad.lineCapacity = 2048;
  EXPECT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, bad, nullptr, nullptr), KtErr::kInvalid);
  KtFailingPool counted(KtMemorySystem::getDefault());
  // Two pools in a row: this one makes allocations fail, the inner one counts what is really held.
  // The cast picks the constructor that wraps a pool, where the plain object would be copied.
  KtFailingPool pool(static_cast<KtIAllocPool&>(counted));
  // Failing the first, second and third allocation in turn shows that initialise gives back what
  // it already took at each stage. The same console is used again, so a failed attempt must also
  // leave it able to start.
  for (int64_t n = 0; n < 3; ++n) {
    pool.failAt(n);
    EXPECT_EQ(console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr), KtErr::kNoMemory);
    EXPECT_EQ(counted.liveBlocks(), 0u);
  }
  pool.failAt(KtFailingPool::kNever);
  ASSERT_EQ(console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
  EXPECT_EQ(console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr), KtErr::kAlreadyExists);
  pool.failAt(0);
  EXPECT_EQ(console.registerFunctionCommand("x", "", "", nullptr), KtErr::kNoMemory);
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(console.shutdown(), 0);
  // The registration that ran out of memory must not have left a block behind either.
  EXPECT_EQ(counted.liveBlocks(), 0u);
}

TEST(ConsoleStream, RunsEachLineOfTheInput) {
  KtCaptureLog log;
  KtDebugConsole console;
  Recorder recorder;
  ASSERT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
  ASSERT_EQ(
      console.registerCommand("add", "", "%d %d", KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand), {}),
      0);
  // Covers a CR LF ending, an empty line, an unknown command, a line over the limit and a last
  // line without a newline, which still has to run.
  std::string input = "add 1 2\r\n\nnope\n" + std::string(2000, 'z') + "\nadd 3 4";
  FILE* in = fmemopen(input.data(), input.size(), "r");
  ASSERT_NE(in, nullptr);
  // The result is the number of refused lines, and reading goes on after one.
  EXPECT_EQ(ktConsoleRunStream(console, in), 1);  // the overlong line
  fclose(in);
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(log.contains("[CMD] nope\n"));
  EXPECT_TRUE(log.contains("line longer than 1023 characters refused"));
  EXPECT_EQ(console.shutdown(), 0);
}

TEST(ConsoleStream, StartsAnUninitialisedConsoleOverTheSystemPool) {
  KtDebugConsole console;
  char blank[] = "\n";
  // Size 1 leaves out the array's terminating 0, so the stream holds just the newline.
  FILE* in = fmemopen(blank, 1, "r");
  EXPECT_EQ(ktConsoleRunStream(console, in), 0);
  fclose(in);
  EXPECT_TRUE(console.isInitialised());
  EXPECT_TRUE(console.isOpen());
}

TEST(ConsoleStream, LinesSplitAcrossReadsRunWhenTheyEnd) {
  KtDebugConsole console;
  Recorder recorder;
  ASSERT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
  ASSERT_EQ(
      console.registerCommand("add", "", "%d %d", KtConsoleHandler::fromMember(&recorder, &Recorder::onCommand), {}),
      0);
  KtConsoleLineReader reader(console);
  // Pieces as a pipe hands them over between frames: nothing runs before its newline.
  for (const char* piece : {"ad", "d 1", " 2\nadd ", "3 4\r", "\nadd 5 6"}) reader.feed(piece, strlen(piece));
  // The carriage return and the newline of "add 3 4" came in different pieces and still count as
  // one line end. "add 5 6" has no newline yet and waits in the reader.
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  // Runs the waiting rest, so it must be called once the input has ended or the last command is
  // lost.
  reader.finish();
  EXPECT_EQ(recorder.numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(reader.refused(), 0);
  EXPECT_EQ(console.shutdown(), 0);
}

namespace {
// Keeps each draw call, so three expected entries also mean that the console draws its lines
// without a second shadow draw.
struct TextRecorder final : KtDebugTextTarget {
  std::vector<std::string> lines;
  std::vector<float> ys;
  void drawText(const char* text, float, float y, const KtDebugTextStyle&) override {
    lines.emplace_back(text);
    ys.push_back(y);
  }
};
} // namespace

TEST_F(Console, AnOpenConsoleDrawsItsLineAndNewestCommandsThroughTheTextTarget) {
  registerAdd();
  ASSERT_EQ(console.submitLine("add 1 2"), 0);
  ASSERT_EQ(console.submitLine("add 3 4"), 0);
  TextRecorder target;
  EXPECT_EQ(console.update(0.016f, 1024, 768), 0);  // no target: nothing, and nothing logged
  KtDebugText::instance().setTarget(&target);
  EXPECT_EQ(console.update(0.016f, 1024, 768), 0);
  EXPECT_TRUE(target.lines.empty()) << "closed";
  console.setOpen(true);
  type("ad");
  EXPECT_EQ(console.update(0.016f, 1024, 768), 0);
  // Reset before the checks: a failing ASSERT leaves the test early, and the shared text would
  // keep a pointer to a destroyed target.
  KtDebugText::instance().setTarget(nullptr);
  // The typed line comes first, between its prompt and cursor, followed by the history from newest
  // to oldest.
  EXPECT_EQ(target.lines, (std::vector<std::string>{"] ad_", "add 3 4", "add 1 2"}));
  ASSERT_EQ(target.ys.size(), 3u);
  EXPECT_LT(target.ys[0], target.ys[1]) << "older commands above the typed line";
}

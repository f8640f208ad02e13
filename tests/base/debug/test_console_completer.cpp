// Completion of the console line: command names, signature values, file paths, custom lists.
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_console_completer.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_input_actions.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Answers 0 for each action, so no modifier key counts as held while the tests type.
class NoInput final : public KtInputActionSource {
public:
  float getActionValue(int32_t, const KtInternedName&) override { return 0.0f; }
};

// A fixed tree: "/" holds "data" and "docs" directories, "/data/" one "maps" directory,
// "/data/maps/" the files "a.map" and "b.map".
class FakeLister final : public KtConsolePathLister {
public:
  // Keeps the requests in order, so a test can check which directories were listed and also that
  // none was listed twice.
  std::vector<std::string> patterns;
  // A pattern outside the tree succeeds with no entries, as an empty directory would.
  KtErrorCode list(const char* pattern, KtConsolePathEntries& out) override {
    patterns.emplace_back(pattern);
    std::string p(pattern);
    if (p == "/*") {
      out.add("data", true);
      out.add("docs", true);
    } else if (p == "/data/*") {
      out.add("maps", true);
    } else if (p == "/data/maps/*") {
      out.add("a.map", false);
      out.add("b.map", false);
    }
    return 0;
  }
};

struct Custom {
  int calls = 0;
  int32_t lastIndex = -1;
  std::string lastWord;
  int32_t firstValue = 0;
  int complete(int32_t index, const char* word, KtConsoleCandidateList& out, const KtConsoleArgs& values, void*) {
    ++calls;
    lastIndex = index;
    lastWord = word;
    if (values.count() > 0) firstValue = KtConsoleSignature::intArg(values[0]);
    // Offers all three texts whatever the word is. Narrowing them to the word is left to the
    // completer, which the "gr" test relies on.
    for (const char* t : {"red", "green", "grey"}) (void)out.addText(t, true);
    return 0;
  }
};

int noop(const KtConsoleArgs&, const char*) { return 0; }

class Completer : public ::testing::Test {
protected:
  // Commands are registered out of alphabetical order and "Quit" with a capital, so the tests can
  // tell sorting and lower-casing from registration order. The '*' in the signature of "paint"
  // marks the argument that is completed through the custom callback.
  void SetUp() override {
    ASSERT_EQ(console.initialise(&pool, nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
    console.setOpen(true);
    console.setPathLister(&lister);
    ASSERT_EQ(console.registerFunctionCommand("timescale", "", "%f<scale>[0.5:1.5]", noop), 0);
    ASSERT_EQ(console.registerFunctionCommand("time", "", "%d<mode>[0:2] %s<name>[easy|hard]", noop), 0);
    ASSERT_EQ(console.registerFunctionCommand("load", "", "%/s<file>", noop), 0);
    ASSERT_EQ(console.registerFunctionCommand("Quit", "", "", noop), 0);
    ASSERT_EQ(console.registerCommand("paint", "", "%d<layer> %*s<colour>",
                                      KtConsoleHandler::fromFunction(noop),
                                      KtConsoleCompletion::fromMember(&custom, &Custom::complete)),
              0);
  }
  // The block count is checked after shutdown, while the console object still exists, so shutdown
  // itself must release everything and cannot leave it to the destructor.
  void TearDown() override {
    EXPECT_EQ(console.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  void type(const char* text) {
    KtVector<uint32_t> batch(&KtMemorySystem::getDefault());
    ASSERT_EQ(batch.setCapacity(0, 256), 0);
    // The cast to uint8_t keeps a character above 127 from being sign-extended into a huge 32-bit
    // code where char is signed.
    for (const char* p = text; *p != 0; ++p) ASSERT_EQ(batch.append(uint8_t(*p)), 0);
    console.handleTypedCharacters(-1.0f, &input, &batch);
  }
  KtConsoleCompleter& completer() { return *console.getCompleter(); }
  // Copies the texts, so the result stays usable after further keys have changed the list box.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    KtConsoleListBox& box = completer().listBox();
    for (uint32_t i = 0; i < box.count(); ++i) out.emplace_back(box.item(i)->text);
    return out;
  }
  using Names = std::vector<std::string>;

  KtCaptureLog log;
  // Declared before the console because members are destroyed in reverse order: the pool must
  // outlive the object that allocates from it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtDebugConsole console;
  NoInput input;
  FakeLister lister;
  Custom custom;
};

} // namespace

TEST_F(Completer, CommandNamesCompleteLowerCasedAndSorted) {
  // The first Tab builds the list and also selects its first entry, so the line reads "time" at
  // once. The typed "ti" is remembered, as it must come back when the selection runs off the end
  // or Escape is pressed.
  type("ti\t");
  EXPECT_EQ(listed(), (Names{"time", "timescale"}));
  EXPECT_STREQ(console.getLine(), "time");
  type("\t");
  EXPECT_STREQ(console.getLine(), "timescale");
  type("\t");  // past the last: nothing selected, the typed word comes back
  EXPECT_STREQ(console.getLine(), "ti");
  type("\t");
  EXPECT_STREQ(console.getLine(), "time");
  type("\x1b");
  EXPECT_STREQ(console.getLine(), "ti");
  EXPECT_FALSE(completer().isListShowing());
}

TEST_F(Completer, ASoleCandidateIsTakenWithASpace) {
  // With a single match there is nothing to choose, so the word is finished, the list is closed
  // and the space lets the first argument be typed straight away.
  type("q\t");
  EXPECT_STREQ(console.getLine(), "quit ");
  EXPECT_FALSE(completer().isListShowing());
}

TEST_F(Completer, IntRangesAndPicksOfferTheirValues) {
  // The trailing space starts an empty argument word, so all values of [0:2] are offered. The hint
  // puts asterisks around the argument being completed.
  type("time \t");
  EXPECT_EQ(listed(), (Names{"0", "1", "2"}));
  EXPECT_STREQ(console.getLine(), "time 0");
  EXPECT_STREQ(completer().listBox().hintText(), "*mode* <name>");
  // Tab moves from 0 to 1. Enter then only accepts the value and adds a space: the line is still
  // there afterwards, so the command was not run.
  type("\t\r");  // Enter accepts the selection
  EXPECT_STREQ(console.getLine(), "time 1 ");
  type("H\t");
  EXPECT_EQ(listed(), (Names{"easy", "hard"}));
  EXPECT_STREQ(completer().listBox().hintText(), "<mode> *name*");
}

TEST_F(Completer, FloatRangesGiveAHintThatInsertsNothing) {
  type("timescale \t");
  // A float range has no finite list of values, so its limits are shown as one entry that cannot
  // be selected. Being the sole entry, it must not be taken as a sole candidate would be, and the
  // line stays as typed.
  ASSERT_EQ(listed(), (Names{"0.500000 - 1.500000"}));
  EXPECT_FALSE(completer().listBox().item(0)->selectable);
  EXPECT_STREQ(console.getLine(), "timescale ");
  EXPECT_TRUE(completer().isListShowing());
}

TEST_F(Completer, TypingFiltersAndASpaceStartsANewWord) {
  type("t\t");
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_STREQ(console.getLine(), "time");
  // The letter is added to the selected "time" and not to the typed "t", which makes the word
  // "times" and leaves one match.
  type("s");
  EXPECT_EQ(listed(), (Names{"timescale"}));
  type("\b\b");  // erasing more than was typed since the build stops completing
  EXPECT_FALSE(completer().isListShowing());
  EXPECT_FALSE(completer().isCompleting());
  // The space ends the word being completed, so both the visible list and the candidates behind it
  // are dropped.
  type("\t ");
  EXPECT_FALSE(completer().isListShowing());
  EXPECT_EQ(completer().allCandidates().count(), 0u);
}

TEST_F(Completer, FilePathsListTheirDirectory) {
  type("load \t");
  EXPECT_EQ(listed(), (Names{"/data", "/docs"}));
  EXPECT_EQ(lister.patterns.back(), "/*");
  type("\x1b");
  EXPECT_STREQ(console.getLine(), "load ");
  // A typed '/' lists the new directory; its sole sub-directory is taken with a '/', and a path
  // gets no space after it.
  type("\\data/\t");
  // The typed backslash is turned into '/'. The comparison covers the whole record, so the root
  // may be listed only once, although completion was cancelled and started again in between.
  EXPECT_EQ(lister.patterns, (std::vector<std::string>{"/*", "/data/*", "/data/maps/*"}));
  EXPECT_STREQ(console.getLine(), "load /data/maps/");
  EXPECT_EQ(listed(), (Names{"/data/maps/a.map", "/data/maps/b.map"}));
}

TEST_F(Completer, FilePathsWithoutADeviceGiveTheConfiguredHint) {
  // Without a lister the completer still answers with a single entry, which is a hint and cannot
  // be inserted.
  console.setPathLister(nullptr);
  type("load \t");
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_FALSE(completer().listBox().item(0)->selectable);
}

TEST_F(Completer, CustomCompletionGetsThePrecedingValues) {
  // Argument indexes start at 0, so the colour is 1. The callback receives the layer already
  // converted to the number 7, not as text.
  type("paint 7 gr\t");
  EXPECT_EQ(custom.calls, 1);
  EXPECT_EQ(custom.lastIndex, 1);
  EXPECT_EQ(custom.lastWord, "gr");
  EXPECT_EQ(custom.firstValue, 7);
  EXPECT_EQ(listed(), (Names{"green", "grey"}));
  type("\x1b");
  // Escape restores "paint 7 gr", and the four erasures take off "7 gr". The line becomes "paint x
  // gr", where x is no integer for %d. The callback would lack a valid preceding value, so it is
  // not called and the count stays at 1.
  type("\b\b\b\bx gr\t");  // "paint 7 x gr": the layer no longer parses
  EXPECT_EQ(custom.calls, 1);
}

TEST_F(Completer, ShowAllAndQuotedWords) {
  // Gives the index of the last word. The quoted part is one word despite its spaces, so d has
  // index 2 and not 4.
  EXPECT_EQ(KtConsoleCompleter::wordIndexOf("say \"a b c\" d"), 2);
  char word[32];
  EXPECT_EQ(KtConsoleCompleter::getWord("say \"a b\" d", 1, word, sizeof(word)), 0);
  // The quotes stay part of the word, so a caller gets the text as it stands in the line.
  EXPECT_STREQ(word, "\"a b\"");
  EXPECT_EQ(KtConsoleCompleter::getWord("say", 2, word, sizeof(word)), KtErr::kInvalid);
  type("t");
  KtVector<uint32_t> batch(&KtMemorySystem::getDefault());
  ASSERT_EQ(batch.setCapacity(0, 4), 0);
  ASSERT_EQ(batch.append(' '), 0);
  // Answers 1 for "Ctrl" alone, which turns the space in the batch into the request to show the
  // list. The space is not inserted and nothing is selected, so the line stays "t".
  struct CtrlHeld final : KtInputActionSource {
    float getActionValue(int32_t, const KtInternedName& action) override {
      return KtString::compare(action.c_str(), "Ctrl") == 0 ? 1.0f : 0.0f;
    }
  } ctrl;
  console.handleTypedCharacters(0.0f, &ctrl, &batch);
  EXPECT_TRUE(completer().isListShowing());
  EXPECT_EQ(listed(), (Names{"time", "timescale"}));
  EXPECT_STREQ(console.getLine(), "t");
}

TEST(ConsoleListBox, MovesWrapAndRepeat) {
  KtMemorySystem& pool = KtMemorySystem::getDefault();
  // The box is given pointers to candidates made by this list, so the list is declared first and
  // is destroyed last.
  KtConsoleCandidateList list(&pool, 64, true);
  KtConsoleListBoxSettings settings;
  settings.pageSize = 3;
  KtConsoleListBox box(&pool, settings);
  for (const char* t : {"a", "b", "c", "d", "e"}) {
    KtConsoleCandidate* c = nullptr;
    ASSERT_EQ(list.addText(t, true, &c), 0);
    ASSERT_EQ(box.addItem(c), 0);
  }
  // The first argument says whether the move may wrap. Without wrapping, moving up from no
  // selection stays there; with it, the move goes to the last entry. Index 4 is then on row 2,
  // because the page of three shows indexes 2 to 4.
  box.moveUp(false, -1);
  EXPECT_TRUE(box.nothingSelected());
  box.moveUp(true, -1);
  EXPECT_EQ(box.selectionIndex(), 4);
  EXPECT_EQ(box.selectionRow(), 2);
  box.pageUp(-1);
  EXPECT_EQ(box.selectionIndex(), 2);
  EXPECT_EQ(box.selectionRow(), 0);
  box.pageDown(-1);
  EXPECT_EQ(box.selectionIndex(), 4);
  box.moveDown(false, -1);
  EXPECT_EQ(box.selectionIndex(), 4);
  // Wrapping down from the last entry goes to "nothing selected" and not to index 0, which is how
  // the typed word comes back on the console line.
  box.moveDown(true, -1);
  EXPECT_TRUE(box.nothingSelected());
  // Held key: acts at once, then after the delay, then once per interval.
  box.moveDown(false, 0.1f);
  EXPECT_EQ(box.selectionIndex(), 0);
  box.moveDown(false, 0.1f);
  EXPECT_EQ(box.selectionIndex(), 0);
  box.moveDown(false, 0.35f);
  EXPECT_EQ(box.selectionIndex(), 1);
  box.moveDown(false, 0.09f);
  EXPECT_EQ(box.selectionIndex(), 2);
  // Makes the next move count as a new press, so even a step of 0.01 moves at once instead of
  // waiting for the repeat interval.
  box.releaseKey();
  box.moveDown(false, 0.01f);
  EXPECT_EQ(box.selectionIndex(), 3);
  const char* text = nullptr;
  EXPECT_EQ(box.selectedText(text), 0);
  EXPECT_STREQ(text, "d");
  EXPECT_EQ(list.addText(nullptr, true), KtErr::kMissingObject);
  box.clearItems();
  // Clearing the items also drops the selection, so no pointer to an old candidate's text is
  // handed out.
  EXPECT_EQ(box.selectedText(text), KtErr::kMissingObject);
}

TEST(ConsoleCandidates, SortAndRunOutOfMemory) {
  KtFailingPool counted(KtMemorySystem::getDefault());
  {
    // The list draws on pool, which draws on counted, so the outer count shows after the block
    // whether everything was returned. The cast is needed because a plain KtFailingPool argument
    // would select the copy constructor instead of the one that wraps another pool.
    KtFailingPool pool(static_cast<KtIAllocPool&>(counted));
    KtConsoleCandidateList list(&pool, 3, true);
    ASSERT_EQ(list.addText("pear", true), 0);
    ASSERT_EQ(list.addText("apple", true), 0);
    list.sort();
    EXPECT_TRUE(list.isSorted());
    EXPECT_STREQ(list.items().first()->element()->text, "app");  // cut to the largest length
    // The index counts from this call, as the earlier additions have already allocated. Adding an
    // entry takes at least two allocations; whichever of them fails, the list must still hold
    // exactly its two old entries.
    pool.failAt(0);
    EXPECT_EQ(list.addText("x", true), KtErr::kNoMemory);
    pool.failAt(1);
    EXPECT_EQ(list.addText("x", true), KtErr::kNoMemory);
    pool.failAt(KtFailingPool::kNever);
    EXPECT_EQ(list.count(), 2u);
  }
  EXPECT_EQ(counted.liveBlocks(), 0u);
}

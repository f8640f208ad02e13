// Console signatures: the grammar's messages and positions, and arguments checked against tokens.
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_console_signature.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string fmt(const char* format, int position) {
  char text[256];
  std::snprintf(text, sizeof(text), format, position);
  return text;
}

// A doubled percent sign in the format comes out as one, so the '%%%%' in the table stands for two
// signs in the expected message.
std::string fmtChar(const char* format, char c, int position) {
  char text[256];
  std::snprintf(text, sizeof(text), format, c, position);
  return text;
}

class Signature : public ::testing::Test {
protected:
  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Runs after the test body, when its signatures and values are already destroyed, so a block
  // still live here has leaked.
  void TearDown() override { EXPECT_EQ(pool.liveBlocks(), 0u); }
};

struct GrammarCase {
  const char* signature;
  KtErrorCode code;
  std::string message;
};

} // namespace

TEST_F(Signature, GrammarErrorsGiveTheirMessageAndPosition) {
  // Positions start at 0. A wrong character is reported where it stands: the second '<' of
  // "%d<a><b>" is at 5. Some faults are known only once a token is complete, so the missing
  // default in "%d<a>=1 %d<b>" is reported at 13, the end of the text. In lists, the characters
  // named as expected depend on what came before: "|]" after a ':' but ":|]" after a plain number.
  const GrammarCase cases[] = {
      {"%^d<index>", 88, fmt("Trying to create a case-sensitive argument that is not a string at position %d\n", 3)},
      {"%/f", 88, fmt("Trying to create a file path argument that is not a string at position %d\n", 3)},
      {"%d<a>=1 %d<b>", 22, fmt("Token did not have a default value when a predecessor did at position %d\n", 13)},
      {"%x", 22, fmtChar("Found '%c' when expecting one of \"dufs\" at position %d\n", 'x', 1)},
      {"d", 22, fmtChar("Found '%c' when expecting '%%%%' at position %d\n", 'd', 0)},
      {"%s[a:b]", 22, fmt("Failed to add rangepair to token at position %d", 6)},
      {"%d[3:1]", 22, fmt("Failed to add rangepair to token at position %d", 6)},
      {"%d<a><b>", 22, fmt("Found duplicate Help String at position %d\n", 5)},
      {"%d<abc", 22, fmt("Found end-of-string while expecting a '>' at position %d\n", 6)},
      {"%d=1<a>=2", 22, fmt("Found duplicate Default String at position %d\n", 7)},
      {"%s=\"abc", 22, fmt("Found end-of-string while expecting a \" at position %d\n", 7)},
      {"%dx", 22, fmtChar("Found '%c' when expecting one of \"[<=\" at position %d\n", 'x', 2)},
      {"%d[1|2", 22, fmt("Found end-of-string while expecting one of \":|]\" at position %d\n", 6)},
      {"%d[1|", 22, fmt("Found end-of-string while expecting one of \"]\" at position %d\n", 5)},
      {"%d[1:", 22, fmt("Found end-of-string while expecting one of \"|]\" at position %d\n", 5)},
      {"%d[1:2", 22, fmt("Found end-of-string while expecting one of \"|]\" at position %d\n", 6)},
  };
  for (const GrammarCase& c : cases) {
    KtConsoleSignature signature(&pool);
    EXPECT_EQ(signature.parse(c.signature), c.code) << c.signature;
    EXPECT_EQ(std::string(signature.getMessage()), c.message) << c.signature;
    // A failed parse must leave the signature unusable, not valid with the tokens read so far.
    EXPECT_FALSE(signature.isValid());
  }
  KtConsoleSignature quoted(&pool);
  EXPECT_EQ(quoted.parse("%s[\"ab"), KtErr::kInvalid);
  EXPECT_EQ(std::string(quoted.getMessage()), "Found end-of-string while expecting one of \"\"\"\"\" at position 6\n");
  KtConsoleSignature open(&pool);
  EXPECT_EQ(open.parse("%d[12"), KtErr::kInvalid);
  EXPECT_EQ(std::string(open.getMessage()), "Found end-of-string while expecting one of \":|]\" at position 5\n");
}

TEST_F(Signature, TokensKeepTheirOwnMessage) {
  KtConsoleSignature text(&pool);
  ASSERT_EQ(text.parse("%s[a:b]"), KtErr::kInvalid);
  KtConsoleSignature range(&pool);
  ASSERT_EQ(range.parse("%d[3:1]"), KtErr::kInvalid);
  // The failing token is gone; its message is reported through the signature's wrapper only.
  EXPECT_TRUE(text.getTokens().isEmpty());
  KtSignatureStringToken direct(&pool, false, false, false);
  // addRange takes each limit as text and length. A string has no order to range over and fails
  // with kFailed, while reversed limits on a number give kInvalid. When reached through parse,
  // both end as kInvalid with the signature's own message.
  EXPECT_EQ(direct.addRange("a", 1, "b", 1), KtErr::kFailed);
  EXPECT_STREQ(direct.getMessage(), "Invalid Signature: Range not valid for a string");
  KtSignatureIntToken number(&pool, false);
  EXPECT_EQ(number.addRange("3", 1, "1", 1), KtErr::kInvalid);
  EXPECT_STREQ(number.getMessage(), "First item was larger than second in range");
}

TEST_F(Signature, ParsesTokensWithNamesDefaultsAndLists) {
  KtConsoleSignature signature(&pool);
  // Spaces before and between tokens are skipped. Once the second token has a default, the later
  // ones need one too, which is why %u and %f carry theirs; the first token may go without.
  ASSERT_EQ(signature.parse("  %d<modeIndex>[0:2]  %*/s<file>=\"a b\" %u[1|5:7]=5 %f<scale>=0.5"), 0);
  ASSERT_TRUE(signature.isValid());
  const auto& tokens = signature.getTokens();
  ASSERT_EQ(tokens.count(), 4u);
  EXPECT_STREQ(tokens[0]->getName(), "modeIndex");
  EXPECT_STREQ(tokens[0]->getTypeName(), "int");
  // Each entry of a list is followed by a space, the last one included, so "[1|5:7]" becomes "1
  // 5->7 ".
  EXPECT_STREQ(tokens[0]->getDescription(), "0->2 ");
  EXPECT_STREQ(tokens[1]->getTypeName(), "String");
  EXPECT_TRUE(tokens[1]->isCompletion());
  EXPECT_TRUE(tokens[1]->isFilePath());
  // The quotes only hold the default together and are not part of it.
  EXPECT_STREQ(tokens[1]->getDefaultText(), "a b");
  EXPECT_STREQ(tokens[2]->getTypeName(), "uint");
  EXPECT_STREQ(tokens[2]->getDescription(), "1 5->7 ");
  EXPECT_STREQ(tokens[3]->getTypeName(), "float");
  KtConsoleSignature empty(&pool);
  // A command without arguments has an empty signature, which is valid and differs from one that
  // was never parsed.
  EXPECT_EQ(empty.parse(""), 0);
  EXPECT_TRUE(empty.isValid());
  EXPECT_TRUE(empty.getTokens().isEmpty());
}

namespace {
struct ArgumentCase {
  const char* signature;
  const char* arguments;
  KtErrorCode code;
  const char* message;  // null: success
};
} // namespace

TEST_F(Signature, ArgumentsAreCheckedAgainstPicksRangesAndDefaults) {
  // Parameters are numbered from 0 in the messages. An empty argument text fails on the first
  // token without a default, while "oops" alone passes because the second falls back to 0. Picks
  // ignore case unless '^' is given. Arguments beyond the last token are accepted. The default 7
  // lies outside [0:2], yet the signature parses: a default is checked only when it is used.
  const ArgumentCase cases[] = {
      {"%d<modeIndex>[0:2]", "2", 0, nullptr},
      {"%d<modeIndex>[0:2]", "3", 22, "param 0: Element does not fit in ranges list"},
      {"%d<modeIndex>[0:2]", "x", 22, "param 0: String could not be converted to the desired type"},
      {"%d[1|0]<Pause on or off 1/0>", "5", 22, "param 0: Element not found in pick from list"},
      {"%d[1|0]<Pause on or off 1/0>", "0", 0, nullptr},
      {"%s<Error description> %d[0:3]<Number of buttons>=0", "", 22,
       "param 0: End of argument string found with no default values"},
      {"%s<Error description> %d[0:3]<Number of buttons>=0", "oops", 0, nullptr},
      {"%s<Error description> %d[0:3]<Number of buttons>=0", "oops 4", 22,
       "param 1: Element does not fit in ranges list"},
      {"%s[easy|medium|hard]", "Hard", 0, nullptr},
      {"%^s[easy|medium|hard]", "Hard", 22, "param 0: Element not found in pick from list"},
      {"%d %d", "1 2 3 4", 0, nullptr},
      {"%u[4:8]", "9", 22, "param 0: Element does not fit in ranges list"},
      {"%f[0.5:1.5]", "1.25", 0, nullptr},
      {"%f[0.5:1.5]", "2", 22, "param 0: Element does not fit in ranges list"},
      {"%d=7[0:2]", "", 22, "param 0: Element does not fit in ranges list"},
  };
  for (const ArgumentCase& c : cases) {
    KtConsoleSignature signature(&pool);
    ASSERT_EQ(signature.parse(c.signature), 0) << c.signature;
    KtVector<KtValue*> values(&pool);
    ASSERT_EQ(values.setCapacity(0, 16), 0);
    EXPECT_EQ(signature.parseArguments(c.arguments, values), c.code) << c.signature << " / " << c.arguments;
    if (c.message != nullptr) {
      EXPECT_STREQ(signature.getMessage(), c.message) << c.signature;
    }
  }
  // An overlong argument must be refused before conversion. The message tells this from a number
  // that merely does not fit.
  std::string tooLong(130, '7');
  KtConsoleSignature signature(&pool);
  ASSERT_EQ(signature.parse("%d"), 0);
  KtVector<KtValue*> values(&pool);
  ASSERT_EQ(values.setCapacity(0, 4), 0);
  EXPECT_EQ(signature.parseArguments(tooLong.c_str(), values), KtErr::kInvalid);
  EXPECT_STREQ(signature.getMessage(), "param 0: String too long for temporary value");
}

TEST_F(Signature, ValuesCarryTheConvertedArguments) {
  KtConsoleSignature signature(&pool);
  // Seven tokens get five arguments, so the last two values must come from their defaults. The
  // pick is typed as HARD but its value reads "hard".
  ASSERT_EQ(signature.parse("%s %s[easy|hard] %d %u %f %d=-4 %s=def"), 0);
  KtVector<KtValue*> values(&pool);
  ASSERT_EQ(values.setCapacity(0, 16), 0);
  ASSERT_EQ(signature.parseArguments("\"two words\"   HARD -12 40 2.5", values), 0);
  ASSERT_EQ(values.count(), 7u);
  EXPECT_STREQ(KtConsoleSignature::stringArg(values[0]), "two words");
  EXPECT_STREQ(KtConsoleSignature::stringArg(values[1]), "hard");
  EXPECT_EQ(KtConsoleSignature::intArg(values[2]), -12);
  EXPECT_EQ(KtConsoleSignature::uintArg(values[3]), 40u);
  EXPECT_FLOAT_EQ(KtConsoleSignature::floatArg(values[4]), 2.5f);
  EXPECT_EQ(KtConsoleSignature::intArg(values[5]), -4);
  EXPECT_STREQ(KtConsoleSignature::stringArg(values[6]), "def");
}

TEST_F(Signature, InvalidSignatureRefusesArguments) {
  KtConsoleSignature signature(&pool);
  KtVector<KtValue*> values(&pool);
  // parse was not called, so the signature is not valid and the call must stop before it looks at
  // the argument.
  EXPECT_EQ(signature.parseArguments("1", values), KtErr::kInvalid);
  EXPECT_STREQ(signature.getMessage(), "signature is not valid");
}

TEST_F(Signature, EveryAllocationFailureIsReportedAndReleasesEverything) {
  const char* text = "%d<a>[0:2|5] %s[x|y]=x %f=1";
  // Each round makes one later allocation fail, starting with the first. The text has ranges, a
  // pick and defaults, so that these kinds of allocation are covered as well.
  for (int64_t n = 0;; ++n) {
    pool.failAt(n);
    // Declared outside the block so it can be checked after the signature and the values are
    // destroyed, when no block may be left.
    KtErrorCode code;
    {
      KtConsoleSignature signature(&pool);
      code = signature.parse(text);
      if (code == 0) {
        KtVector<KtValue*> values(&pool);
        (void)values.setCapacity(0, KtVector<KtValue*>::kUnbounded);
        // The result of setCapacity is ignored on purpose: if it was the allocation that failed,
        // parseArguments still has to cope with the vector as it is.
        code = signature.parseArguments("1 y", values);
      }
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "failing allocation " << n;
    // No failure was injected, so n has passed the last allocation. This complete run must
    // succeed, and it ends a loop that has no other limit.
    if (!pool.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    // A refused allocation need not fail the whole parse, so 0 is allowed as well; an unlisted
    // code is not.
    EXPECT_TRUE(code == 0 || code == 12 || code == 22) << code;
  }
  pool.failAt(KtFailingPool::kNever);
}

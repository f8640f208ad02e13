// User defaults: the key-value file, its faults, and the change notification.
#include "platform/host/kt_user_defaults.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Exercises a key=value store against real files in a temporary directory, and in memory alone
// where the path is null. Setters and remove write the file themselves, so a second object on the
// same path sees the change without a call to save. Loading answers a code for a fault but keeps
// the entries it could read, and lines it cannot read are carried into the next rewrite. A file
// over the size limit is moved aside instead. The write and read helpers go round the store to
// plant and inspect raw bytes.
class UserDefaultsFile : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/kt_defaults_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/" + KtUserDefaults::kFileName;
  }
  void TearDown() override {
    unlink(m_path.c_str());
    // The three names are those a store may leave behind; rmdir removes only an empty directory,
    // so a new side file must be unlinked here too.
    unlink((m_path + ".tmp").c_str());
    unlink((m_path + ".bad").c_str());
    rmdir(m_dir.c_str());
  }
  void write(const std::string& text) {
    FILE* f = fopen(m_path.c_str(), "wb");
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  static std::string read(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    // The marker keeps an absent file apart from an empty one.
    if (f == nullptr) return "<missing>";
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
    fclose(f);
    return text;
  }
  std::string m_dir;
  std::string m_path;
};

} // namespace

TEST_F(UserDefaultsFile, ValuesSurviveASaveAndALoad) {
  {
    // The inner scope destroys this object before the next one loads, so the values checked later
    // can only come from the file.
    KtUserDefaults defaults(m_path.c_str());
    ASSERT_EQ(defaults.load(), 0);  // no file yet: empty
    EXPECT_EQ(defaults.count(), 0);
    ASSERT_EQ(defaults.setBool("send_analytics_preference", false), 0);
    ASSERT_EQ(defaults.setString("player.name", "Ada = Lovelace"), 0);
    ASSERT_EQ(defaults.setString("player.name", "Grace"), 0);
  }
  KtUserDefaults again(m_path.c_str());
  ASSERT_EQ(again.load(), 0);
  // The flag, not the returned value, tells a stored false from an absent key: it stays true for
  // the first and turns false for the second.
  bool present = true;
  EXPECT_FALSE(again.getBool("send_analytics_preference", present));
  EXPECT_TRUE(present);
  EXPECT_STREQ(again.getString("player.name"), "Grace");
  EXPECT_EQ(again.getString("absent"), nullptr);
  again.getBool("absent", present);
  EXPECT_FALSE(present);
  again.remove("player.name");
  KtUserDefaults third(m_path.c_str());
  ASSERT_EQ(third.load(), 0);
  // Only the preference is left: setting player.name twice made one entry, and its removal reached
  // the file.
  EXPECT_EQ(third.count(), 1);
}

TEST_F(UserDefaultsFile, MalformedLinesAreSkippedAndTheRestKept) {
  struct Case {
    const char* text;
    KtErrorCode code;
    const char* key;    // a key that must be present afterwards, or null
    const char* value;
    // Needed for the case with a NUL inside, where strlen would stop after 3 characters; its full
    // text is 15 bytes.
    size_t length = 0;  // 0: up to the terminator
  };
  // A key of 64 characters and a value of 256 are both refused as malformed, while the line after
  // them is still read. The strings outlive the table that points into them.
  const std::string longKey = std::string(64, 'k') + "=1\nok=1\n";
  const std::string longValue = "v=" + std::string(256, 'x') + "\nok=1\n";
  const Case cases[] = {
      {"a=1\nb=2\n", 0, "b", "2"},
      {"a=1\r\nb=two words\r\n", 0, "b", "two words"},
      {"# comment\n\nlast=no newline", 0, "last", "no newline"},
      {"empty=\n", 0, "empty", ""},
      {"a=b=c\n", 0, "a", "b=c"},
      {"noequals\nok=1\n", KtErr::kInvalid, "ok", "1"},
      {"=value\nok=1\n", KtErr::kInvalid, "ok", "1"},
      {"bad key=1\nok=1\n", KtErr::kInvalid, "ok", "1"},
      {"nul\0key=1\nok=1\n", KtErr::kInvalid, "ok", "1", 15},
      {"ok=1\nok=2\n", 0, "ok", "2"},
      {longKey.c_str(), KtErr::kInvalid, "ok", "1"},
      {longValue.c_str(), KtErr::kInvalid, "ok", "1"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtUserDefaults defaults(nullptr);
    const size_t length = c.length ? c.length : strlen(c.text);
    EXPECT_EQ(defaults.parse(c.text, length), c.code) << c.text;
    if (c.code != 0) {
      EXPECT_TRUE(log.contains("malformed")) << c.text;
    }
    EXPECT_STREQ(defaults.getString(c.key), c.value) << c.text;
  }
}

TEST_F(UserDefaultsFile, TooManyEntriesAndOversizedFilesAreRefused) {
  std::string text;
  // The <= makes one line more than the limit, so just the last entry is refused and the count
  // stays at kMaxEntries.
  for (int i = 0; i <= KtUserDefaults::kMaxEntries; ++i) text += "k" + std::to_string(i) + "=1\n";
  KtCaptureLog log;
  KtUserDefaults defaults(nullptr);
  EXPECT_EQ(defaults.parse(text.data(), text.size()), KtErr::kNoMemory);
  EXPECT_EQ(defaults.count(), KtUserDefaults::kMaxEntries);
  EXPECT_EQ(defaults.setString("one_more", "1"), KtErr::kNoMemory);

  // The content is one long comment and one byte over the limit, so the size alone causes the
  // refusal.
  write(std::string(KtUserDefaults::kMaxFileBytes + 1, '#'));
  KtUserDefaults big(m_path.c_str());
  EXPECT_EQ(big.load(), KtErr::kWouldGrow);
  EXPECT_TRUE(log.contains("larger than"));
}

TEST_F(UserDefaultsFile, LinesItDoesNotUnderstandSurviveARewrite) {
  write("# written by hand\nbad line\r\nok=1\n\x01\x02junk\n");
  KtCaptureLog log;
  KtUserDefaults defaults(m_path.c_str());
  EXPECT_EQ(defaults.load(), KtErr::kInvalid);
  ASSERT_EQ(defaults.setString("added", "2"), 0);
  // Lines that are not entries come first, in their old order and with their own line endings,
  // then the entries. So ok=1 moves behind the junk line. The bad lines are still there, which is
  // why the second load answers kInvalid again.
  EXPECT_EQ(read(m_path), "# written by hand\nbad line\r\n\x01\x02junk\nok=1\nadded=2\n");
  KtUserDefaults again(m_path.c_str());
  EXPECT_EQ(again.load(), KtErr::kInvalid);
  EXPECT_STREQ(again.getString("ok"), "1");
  EXPECT_STREQ(again.getString("added"), "2");
}

TEST_F(UserDefaultsFile, AFileThatCannotBeReadIsMovedAsideBeforeANewOneIsWritten) {
  const std::string big(KtUserDefaults::kMaxFileBytes + 1, 'x');
  write(big);
  KtCaptureLog log;
  KtUserDefaults defaults(m_path.c_str());
  EXPECT_EQ(defaults.load(), KtErr::kWouldGrow);
  EXPECT_TRUE(log.contains(".bad")) << log.text();
  // Read before any setter runs: the move happens during load, so the first write afterwards
  // cannot overwrite the old content.
  EXPECT_EQ(read(m_path + ".bad"), big);
  ASSERT_EQ(defaults.setString("fresh", "1"), 0);
  EXPECT_EQ(read(m_path), "fresh=1\n");
  EXPECT_EQ(read(m_path + ".bad"), big);
}

TEST_F(UserDefaultsFile, SettersRefuseBadKeysAndValues) {
  KtUserDefaults defaults(nullptr);
  EXPECT_EQ(defaults.setString("", "1"), KtErr::kInvalid);
  EXPECT_EQ(defaults.setString(nullptr, "1"), KtErr::kInvalid);
  EXPECT_EQ(defaults.setString("a b", "1"), KtErr::kInvalid);
  // The file holds one entry per line, so a newline in a value would split it in two. Likewise the
  // space in the key above is what the parser refuses when reading.
  EXPECT_EQ(defaults.setString("ok", "two\nlines"), KtErr::kInvalid);
  EXPECT_EQ(defaults.setString("ok", nullptr), KtErr::kInvalid);
  EXPECT_EQ(defaults.count(), 0);
}

TEST_F(UserDefaultsFile, EveryChangeNotifiesTheListener) {
  KtUserDefaults defaults(m_path.c_str());
  int changes = 0;
  // The counter travels through the user pointer, as a lambda without captures can serve as a
  // plain function. The set and the first remove count, giving 2.
  defaults.setChangeListener([](void* user) { ++*static_cast<int*>(user); }, &changes);
  ASSERT_EQ(defaults.setBool("a", true), 0);
  defaults.remove("a");
  defaults.remove("a");  // absent: no change
  EXPECT_EQ(changes, 2);
}

TEST(UserDefaults, VariantsAreChosenByName) {
  // The caller owns what create returns and deletes it; an unknown name gives nullptr, with
  // nothing to delete.
  KtUserDefaults* null = KtUserDefaults::create("null");
  ASSERT_NE(null, nullptr);
  ASSERT_EQ(null->setString("a", "1"), 0);
  EXPECT_EQ(null->save(), 0);
  delete null;
  EXPECT_EQ(KtUserDefaults::create("plist"), nullptr);
}

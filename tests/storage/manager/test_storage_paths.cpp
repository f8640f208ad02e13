// Path normalisation and wildcard patterns of the storage manager.
#include "base/core/kt_string.h"
#include "storage/manager/kt_storage_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a path, the wildcard switch, and the code and output it must give. The refused
// rows expect an empty output as well as an error, so nothing half normalised is left behind.
struct PathCase {
  const char* in;
  bool wildcards;
  KtErrorCode code;
  const char* out;
};

TEST(StoragePaths, NormaliseTable) {
  const PathCase cases[] = {
      {"a/./b.txt", false, 0, "/a/b.txt"},
      {"/a//b.txt", false, 0, "/a/b.txt"},
      {"/a//b/", false, 0, "/a//b/"},  // no dot: left as it came
      {"/a//b/./c", false, 0, "/a/b/c"},
      {"/a/b/../c.txt", false, 0, "/a/c.txt"},
      {"/../a.txt", false, 22, ""},
      {"a/..", false, 0, ""},
      {"/dir.d/", false, 0, "/dir.d"},
      {"/a..b/.c", false, 0, "/a..b/.c"},
      {"system/config.xml", false, 0, "/system/config.xml"},
      {"", false, 22, ""},
      {"/a(b", false, 22, ""},
      {"/a(b", true, 22, ""},
      {"/a:b", true, 22, ""},
      {"/a|b", false, 22, ""},
      {"/data/*.xml", true, 0, "/data/*.xml"},
      {"/da*ta/x.xml", true, 22, ""},
      {"/data/*.xml", false, 22, ""},
      {"a\\b", false, 22, ""},
      {"a\\b", true, 0, "/a\\b"},
      {"/a/b!", false, 22, ""},
  };
  for (const PathCase& c : cases) {
    KtStoragePath out;
    EXPECT_EQ(KtStorageManager::normalisePath(c.in, out, c.wildcards), c.code) << c.in;
    // An empty output alone does not mean failure: "a/.." resolves to nothing and still answers 0,
    // so code and text are checked separately.
    EXPECT_STREQ(out.c_str(), c.out) << c.in;
  }
  KtStoragePath out;
  EXPECT_EQ(KtStorageManager::normalisePath(nullptr, out, false), KtErr::kInvalid);
}

TEST(StoragePaths, OverlongPathIsRefusedNotCut) {
  KtStoragePath out;
  // The slash and 1022 letters make 1023 characters, the longest result these tests accept.
  const std::string fits = "/" + std::string(1022, 'a');
  EXPECT_EQ(KtStorageManager::normalisePath(fits.c_str(), out, false), 0);
  EXPECT_EQ(out.length(), 1023u);
  // Cutting these would address "/aaa...a", another file.
  const std::string longer = fits + "/b.txt";
  EXPECT_EQ(KtStorageManager::normalisePath(longer.c_str(), out, false), KtErr::kNameTooLong);
  EXPECT_EQ(KtStorageManager::normalisePath(std::string(1023, 'a').c_str(), out, false), KtErr::kNameTooLong);  // + "/"
  // Without its "./" this path would be 1023 characters and fit. As given it has 1025 and is
  // refused, so dropping the dot segment does not rescue it.
  const std::string dotted = "/./" + std::string(1022, 'a');
  EXPECT_EQ(KtStorageManager::normalisePath(dotted.c_str(), out, false), KtErr::kNameTooLong);
}

TEST(StoragePaths, WildcardPatterns) {
  EXPECT_EQ(KtString::matchWildcard("*.bundle", "x.bundle"), 1);
  // The pattern must cover the whole text; the trailing ".bak" is left over, so there is no match.
  EXPECT_EQ(KtString::matchWildcard("*.bundle", "x.bundle.bak"), 0);
  // '?' stands for no character or one, while '!' below needs exactly one.
  EXPECT_EQ(KtString::matchWildcard("a?c", "ac"), 1);
  EXPECT_EQ(KtString::matchWildcard("a?c", "abc"), 1);
  EXPECT_EQ(KtString::matchWildcard("a!c", "abc"), 1);
  EXPECT_EQ(KtString::matchWildcard("a!c", "ac"), 0);
}

} // namespace

// The animation kit stand-in: runtime bundles read entry by entry with their bounds, and the
// object registry's reference counts.
#include "platform/host/kt_anim_kit.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Entry {
  uint32_t type, id;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> bundleOf(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out(8);
  const uint32_t head[2] = {KtAnimKit::kBundleMagic, uint32_t(entries.size())};
  std::memcpy(out.data(), head, 8);
  for (const Entry& e : entries) {
    const uint32_t words[4] = {e.type, e.id, uint32_t(e.bytes.size()), 16};
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + 16);
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

KtErrorCode collect(const KtAnimKit::BundleEntry& e, void* user) {
  static_cast<std::vector<KtAnimKit::BundleEntry>*>(user)->push_back(e);
  return 0;
}

TEST(AnimKit, BundleEntriesComeInOrderWithTheirBytes) {
  const std::vector<uint8_t> bundle = bundleOf({{10, 7, {1, 2, 3}}, {13, 8, {9, 9, 9, 9, 9}}});
  std::vector<KtAnimKit::BundleEntry> seen;
  ASSERT_EQ(KtAnimKit::readBundle(bundle.data(), uint32_t(bundle.size()), collect, &seen), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, 10u);
  EXPECT_EQ(seen[0].id, 7u);
  EXPECT_EQ(seen[0].size, 3u);
  EXPECT_EQ(seen[0].data[2], 3);
  EXPECT_EQ(seen[1].type, 13u);
  EXPECT_EQ(seen[1].data, bundle.data() + 8 + 16 + 4 + 16) << "entries start on a word";
}

TEST(AnimKit, EntriesOutsideTheBundleAreRefusedWith22) {
  std::vector<uint8_t> good = bundleOf({{10, 7, {1, 2, 3, 4, 5, 6, 7, 8}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> wrongMagic = good, manyEntries = good, cutBytes = good, hugeSize = good;
  wrongMagic[0] ^= 1;
  manyEntries[4] = 2;
  cutBytes.pop_back();
  std::memset(hugeSize.data() + 16, 0xff, 4);
  const Case cases[] = {{"another magic", wrongMagic}, {"a second entry past the end", manyEntries},
                        {"bytes cut", cutBytes}, {"a size past the end", hugeSize}};
  for (const Case& c : cases) {
    KtCaptureLog log;
    std::vector<KtAnimKit::BundleEntry> seen;
    EXPECT_EQ(KtAnimKit::readBundle(c.bytes.data(), uint32_t(c.bytes.size()), collect, &seen), KtErr::kInvalid)
        << c.what;
    EXPECT_TRUE(log.contains("animation kit")) << c.what;
  }
}

TEST(AnimKit, ARegisteredObjectLivesUntilItsLastReferenceGoes) {
  int object = 0;
  const uint32_t before = KtAnimKit::getObjectCount();
  ASSERT_EQ(KtAnimKit::registerObject(41, 10, &object), 0);
  EXPECT_EQ(KtAnimKit::registerObject(41, 10, &object), KtErr::kAlreadyExists);
  uint32_t type = 0;
  EXPECT_EQ(KtAnimKit::findObject(41, &type), &object);
  EXPECT_EQ(type, 10u);
  EXPECT_EQ(KtAnimKit::addRef(41), 2u) << "a second network asset shares it";
  void* freed = &type;
  EXPECT_EQ(KtAnimKit::release(41, &freed), 1u);
  EXPECT_EQ(freed, nullptr) << "the first unload keeps it";
  EXPECT_EQ(KtAnimKit::release(41, &freed), 0u);
  EXPECT_EQ(freed, &object);
  EXPECT_EQ(KtAnimKit::findObject(41), nullptr);
  EXPECT_EQ(KtAnimKit::getObjectCount(), before);
  EXPECT_EQ(KtAnimKit::addRef(41), 0u);
}

} // namespace

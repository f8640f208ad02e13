// djb2 and its XOR variant over signed bytes, MD5 and the 64-bit name ids, interned names.
#include "base/text/kt_hash.h"
#include "base/text/kt_interned_name.h"
#include "base/text/kt_md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Pins the hashes to known values, checks MD5 against a reference implementation and tests the
// table of interned names. For names the tests compare addresses as well as texts, since equal
// texts must lead to one shared copy. That copy must stay at its address while other threads add
// names and the table grows.
TEST(Djb2, KnownValuesAndSignedBytes) {
  EXPECT_EQ(KtHash::djb2("abc"), 0x0B885C8Bu);
  EXPECT_EQ(KtHash::djb2(""), 5381u);
  // As a signed char the byte E9 is -23, so the hash is 177573 - 23 = 177550. Read as unsigned 233
  // it would be 177806.
  EXPECT_EQ(KtHash::djb2("\xE9"), 5381u * 33u - 23u);
  EXPECT_EQ(KtHash::djb2Bytes("abc", 3), 0x0B885C8Bu);
  EXPECT_EQ(KtHash::djb2Bytes("abc", 4), 0x0B885C8Bu * 33u);  // a counted terminator enters the hash
  EXPECT_EQ(KtHash::djb2Xor("abc"), 0x0B873285u);
  // The sign extends -23 to 0xFFFFFFE9 before the XOR, so the upper 24 bits of the hash are
  // inverted as well.
  EXPECT_EQ(KtHash::djb2Xor("\xE9"), (5381u * 33u) ^ static_cast<uint32_t>(-23));
}

namespace {
std::string hex(const uint8_t* d, size_t n) {
  std::string s;
  // Two digits and the terminator that snprintf writes.
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof(b), "%02x", d[i]);
    s += b;
  }
  return s;
}
// Feeds the text in chunks so that callers can vary where the updates split. piece must not be
// zero, or the loop would not advance. An empty text makes no update call and goes straight to
// finish.
std::string kovaMd5(const std::string& text, size_t piece) {
  KtMd5 md5;
  for (size_t at = 0; at < text.size(); at += piece)
    KtMd5::update(md5, text.data() + at, std::min(piece, text.size() - at));
  KtMd5::finish(md5);
  return hex(md5.digest, 16);
}
} // namespace

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Pieces of 1 and 7 leave partly filled blocks between updates, 64 is exactly one MD5 block, and
  // 1000 passes each text in a single call.
  for (const Case& c : cases)
    for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)})
      EXPECT_EQ(kovaMd5(c.text, piece), c.digest) << c.text << " in pieces of " << piece;
}

TEST(Md5, MatchesOpenSslOnEveryLengthAroundTheBlockBoundaries) {
  // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  // The range covers the lengths at which the padding spills into another block, such as 55 to 56,
  // and the block edges 64, 128, 192 and 256.
  for (size_t length = 0; length < 300; ++length) {
    std::string text(length, 0);
    for (char& ch : text) ch = static_cast<char>(random());
    uint8_t digest[16];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    // Since 13 and 64 share no factor, the updates meet the block edges at changing offsets.
    ASSERT_EQ(kovaMd5(text, 13), hex(digest, 16)) << length;
  }
}

TEST(Md5Id64, FirstEightDigestBytesBigEndian) {
  // The digest starts with the bytes 90 01 50 98, and the first of them becomes the most
  // significant byte of the id.
  EXPECT_EQ(KtHash::md5Id64("abc"), 0x900150983CD24FB0ull);
  // A null text gives 0, whereas the empty text is hashed like any other and gives the nonzero id
  // below.
  EXPECT_EQ(KtHash::md5Id64(nullptr), 0ull);
  EXPECT_EQ(KtHash::md5Id64(""), 0xd41d8cd98f00b204ull);
  EXPECT_EQ(KtHash::md5Id64Bytes("abc", 3), 0x900150983CD24FB0ull);
}

TEST(InternedName, EqualTextsShareOneCopy) {
  KtInternedName a = KtInternedName::intern("StateNone");
  // A separate buffer with the same characters, so equal addresses below cannot come from the
  // compiler merging two literals.
  std::string same = "StateNone";
  KtInternedName b = KtInternedName::intern(same.c_str());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_NE(a.c_str(), same.c_str());
  EXPECT_STREQ(a.c_str(), "StateNone");
  EXPECT_TRUE(a.isValid());
  EXPECT_NE(a, KtInternedName::intern("StateRace"));

  KtInternedName c;
  c.assign(a);
  EXPECT_EQ(c, a);
  EXPECT_FALSE(c < a);
}

TEST(InternedName, EmptyTextsGiveTheEmptyName) {
  EXPECT_EQ(KtInternedName::intern(""), KtInternedName());
  EXPECT_EQ(KtInternedName::intern(nullptr), KtInternedName());
  EXPECT_FALSE(KtInternedName().isValid());
  EXPECT_EQ(KtInternedName().c_str(), nullptr);
}

TEST(InternedName, CollidingHashesStayDistinct) {
  // Two-character texts whose XOR-djb2 hashes collide: (5381*33 ^ c1)*33 ^ c2; found by search.
  std::string first, second;
  for (int a = 33; a < 127 && second.empty(); ++a)
    for (int b = 33; b < 127 && second.empty(); ++b)
      for (int c = 33; c < 127 && second.empty(); ++c)
        for (int d = 33; d < 127; ++d) {
          const std::string x{char(a), char(b)}, y{char(c), char(d)};
          // A pair that fits is "!!" and a double quote followed by B. 177573 ^ 0x21 is 0x2B584,
          // times 33 is 0x596604, and ^ 0x21 gives 0x596625. 177573 ^ 0x22 is 0x2B587, times 33 is
          // 0x596667, and ^ 0x42 gives 0x596625 too.
          if (x != y && KtHash::djb2Xor(x.c_str()) == KtHash::djb2Xor(y.c_str())) {
            first = x;
            second = y;
            // Leaves the innermost loop; the outer three stop because second is no longer empty.
            break;
          }
        }
  ASSERT_FALSE(second.empty());
  KtInternedName x = KtInternedName::intern(first.c_str());
  KtInternedName y = KtInternedName::intern(second.c_str());
  // The hashes are equal here, so the names can differ only if the table compares the texts as
  // well.
  EXPECT_NE(x, y);
  EXPECT_STREQ(x.c_str(), first.c_str());
  EXPECT_STREQ(y.c_str(), second.c_str());
  EXPECT_EQ(KtInternedName::intern(second.c_str()), y);
}

TEST(InternedName, ThreadsInterningTogetherAgree) {
  // Each thread appends to its own inner vector and the outer one keeps its size, so no lock is
  // needed.
  std::vector<std::vector<const char*>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) seen[t].push_back(KtInternedName::intern(("thread_name_" + std::to_string(i)).c_str()).c_str());
    });
  for (auto& t : threads) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
}

// Enough names to grow the table several times while other threads look names up in it.
TEST(InternedName, NamesSurviveTheTableGrowingUnderLookups) {
  const KtInternedName first = KtInternedName::intern("growth_name_first");
  std::vector<std::thread> threads;
  std::vector<std::vector<const char*>> seen(3);
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // Threads 0 and 2 ask for the same names, i * 7, while thread 1 asks for i * 7 + 1. So two
        // threads race to add equal texts while another fills the table with different ones.
        seen[t].push_back(KtInternedName::intern(("growth_name_" + std::to_string(i * 7 + t % 2)).c_str()).c_str());
        if (KtInternedName::intern("growth_name_first") != first) seen[t].push_back(nullptr);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen[0], seen[2]);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "growth_name_" + std::to_string(i * 7);
    // Interning the text again must return the address handed out during the growth, which shows
    // that growing did not move or duplicate it.
    EXPECT_EQ(KtInternedName::intern(text.c_str()).c_str(), seen[0][i]);
    EXPECT_STREQ(seen[0][i], text.c_str());
  }
}

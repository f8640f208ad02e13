// SHA-256 against the FIPS 180-4 examples and OpenSSL.
#include "storage/crypto/kt_sha256.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t* d, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// Goes through the one-shot static digest; the split test below drives reset, update and final
// instead.
std::string kova(const std::string& text) {
  uint8_t out[32];
  KtSha256::digest(text.data(), text.size(), out);
  return hex(out, 32);
}

TEST(Sha256, MatchesFipsExamples) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Reports the message length on failure, since one message is a million characters long.
  for (const Case& c : cases) EXPECT_EQ(kova(c.message), c.digest) << c.message.size();
}

TEST(Sha256, SplitUpdatesAgreeWithOneUpdateAndOpenSsl) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(10007);
  for (auto& b : data) b = uint8_t(rng());
  // The lengths sit around the padding limits. 55 bytes is the most that fits one 64-byte block
  // together with the 0x80 byte and the 8-byte length, 56 spills into a second block, and 119 = 64
  // + 55 is the same limit one block later.
  for (size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 128u, 10007u}) {
    uint8_t ref[32];
    SHA256(data.data(), length, ref);
    for (size_t step : {1u, 7u, 64u, 1000u}) {
      KtSha256 sha;
      sha.reset();
      size_t done = 0;
      // The body runs once even for length 0, because an update of zero bytes still begins a
      // message. With no update at all, final would write nothing, as the next test shows.
      do {
        size_t n = std::min(step, length - done);
        ASSERT_EQ(sha.update(data.data() + done, n), 0);
        done += n;
      } while (done < length);
      uint8_t out[32];
      ASSERT_EQ(sha.final(out), 0);
      EXPECT_EQ(hex(out, 32), hex(ref, 32)) << length << " in steps of " << step;
    }
  }
}

TEST(Sha256, FinalAfterResetLeavesOutputUntouched) {
  KtSha256 sha;
  ASSERT_EQ(sha.update("abc", 3), 0);
  sha.reset();
  uint8_t out[32];
  memset(out, 0x5a, sizeof(out));
  // The reset dropped the pending "abc", so final has no message to end: it reports success and
  // leaves the buffer alone.
  EXPECT_EQ(sha.final(out), 0);
  for (uint8_t b : out) EXPECT_EQ(b, 0x5a);
  // A finished digest also ends the message: a second final writes nothing.
  ASSERT_EQ(sha.update("abc", 3), 0);
  ASSERT_EQ(sha.final(out), 0);
  uint8_t again[32];
  memset(again, 0x11, sizeof(again));
  EXPECT_EQ(sha.final(again), 0);
  EXPECT_EQ(again[0], 0x11);
}

} // namespace

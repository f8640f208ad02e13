// 1024-bit modular exponentiation beside OpenSSL's BN_mod_exp.
#include "base/math/kt_big_integer.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <random>
#include <vector>

namespace {
constexpr uint32_t kBits = 1024;

struct Operands {
  std::vector<uint8_t> base, exp, mod;
  Operands() {
    std::mt19937 rng(11);
    for (auto* v : {&base, &exp, &mod}) {
      v->resize(kBits / 8);
      for (uint8_t& b : *v) b = uint8_t(rng());
    }
    mod[0] |= 1;
    mod.back() |= 0x80;
    base.back() &= 0x7F;  // below the modulus
  }
};

const Operands& operands() {
  static Operands o;
  return o;
}

void KovaModExp(benchmark::State& state) {
  const Operands& o = operands();
  uint16_t b[kBits / 16], e[kBits / 16], m[kBits / 16], r[kBits / 16];
  KtBigInteger base = KtBigIntegerFromBytes(b, kBits, 1, o.base.data(), kBits / 8);
  KtBigInteger exp = KtBigIntegerFromBytes(e, kBits, 1, o.exp.data(), kBits / 8);
  KtBigInteger mod = KtBigIntegerFromBytes(m, kBits, 1, o.mod.data(), kBits / 8);
  KtBigInteger out(r, kBits);
  for (auto _ : state) benchmark::DoNotOptimize(KtBigInteger::modPow(base, exp, mod, out));
}

void RefModExp(benchmark::State& state) {
  const Operands& o = operands();
  BIGNUM* base = BN_lebin2bn(o.base.data(), kBits / 8, nullptr);
  BIGNUM* exp = BN_lebin2bn(o.exp.data(), kBits / 8, nullptr);
  BIGNUM* mod = BN_lebin2bn(o.mod.data(), kBits / 8, nullptr);
  BIGNUM* out = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  for (auto _ : state) benchmark::DoNotOptimize(BN_mod_exp(out, base, exp, mod, ctx));
  BN_CTX_free(ctx);
  BN_free(out);
  BN_free(mod);
  BN_free(exp);
  BN_free(base);
}
} // namespace

BENCHMARK(KovaModExp)->Name("Kova/modexp_1024")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefModExp)->Name("Ref/modexp_1024")->Unit(benchmark::kMicrosecond);

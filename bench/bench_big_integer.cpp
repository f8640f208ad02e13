// Modular exponentiation beside OpenSSL's BN_mod_exp: 1024-bit operands throughout, and a 2048-bit
// modulus with the public exponent 65537 (the shape of the public-key transform).
#include "base/math/kt_big_integer.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <random>
#include <vector>

namespace {
constexpr uint32_t kMaxBits = 2048;

// Little-endian bytes of an odd modulus with its top bit set, a base below it and an exponent: random
// of the same width, or 65537 when publicExponent is set.
struct Operands {
  std::vector<uint8_t> base, exp, mod;
  Operands(uint32_t bits, bool publicExponent) {
    std::mt19937 rng(11);
    for (auto* v : {&base, &exp, &mod}) {
      v->resize(bits / 8);
      for (uint8_t& b : *v) b = uint8_t(rng());
    }
    mod[0] |= 1;
    mod.back() |= 0x80;
    base.back() &= 0x7F;  // below the modulus
    if (publicExponent) exp = {0x01, 0x00, 0x01};
  }
};

template <uint32_t Bits, bool PublicExponent>
const Operands& operands() {
  static Operands o(Bits, PublicExponent);
  return o;
}

template <uint32_t Bits, bool PublicExponent>
void KovaModExp(benchmark::State& state) {
  const Operands& o = operands<Bits, PublicExponent>();
  uint16_t b[kMaxBits / 16], e[kMaxBits / 16], m[kMaxBits / 16], r[kMaxBits / 16];
  KtBigInteger base = KtBigIntegerFromBytes(b, Bits, 1, o.base.data(), uint32_t(o.base.size()));
  KtBigInteger exp = KtBigIntegerFromBytes(e, Bits, 1, o.exp.data(), uint32_t(o.exp.size()));
  KtBigInteger mod = KtBigIntegerFromBytes(m, Bits, 1, o.mod.data(), uint32_t(o.mod.size()));
  KtBigInteger out(r, Bits);
  for (auto _ : state) benchmark::DoNotOptimize(KtBigInteger::modPow(base, exp, mod, out));
}

template <uint32_t Bits, bool PublicExponent>
void RefModExp(benchmark::State& state) {
  const Operands& o = operands<Bits, PublicExponent>();
  BIGNUM* base = BN_lebin2bn(o.base.data(), int(o.base.size()), nullptr);
  BIGNUM* exp = BN_lebin2bn(o.exp.data(), int(o.exp.size()), nullptr);
  BIGNUM* mod = BN_lebin2bn(o.mod.data(), int(o.mod.size()), nullptr);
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

BENCHMARK(KovaModExp<1024, false>)->Name("Kova/modexp_1024")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefModExp<1024, false>)->Name("Ref/modexp_1024")->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaModExp<2048, true>)->Name("Kova/modexp_2048_e65537")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefModExp<2048, true>)->Name("Ref/modexp_2048_e65537")->Unit(benchmark::kMicrosecond);

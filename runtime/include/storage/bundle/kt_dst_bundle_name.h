// Bundle names as every part of the bundle system keys them: normalised, then hashed.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

using KtBundleName = KtFixedString<1024>;

namespace KtDSTBundleName {
// Leading and trailing '/' dropped, ASCII letters lowered (bytes from 0x80 left alone);
// null or empty gives "". Longer names are cut to the string's capacity.
void normalise(const char* name, KtBundleName& out);
// djb2 over the bytes taken as unsigned values. Names elsewhere hash with KtHash::djb2, which
// takes them signed; the two differ for names with bytes above 0x7F, and bundles keep this one.
uint32_t hash(const char* normalisedName);
// Both steps at once.
uint32_t normaliseAndHash(const char* name, KtBundleName& out);
} // namespace KtDSTBundleName

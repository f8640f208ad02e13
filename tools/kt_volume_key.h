// The private half of this repository's volume signing key (1024-bit RSA). It stays with the
// volume writer and the tests; the program carries only the public half.
#pragma once

namespace KtVolumeKey {
// Hexadecimal, most significant digit first.
inline constexpr const char* kModulus =
    "a6f10d2f5ffa2b9f69710f69c1038c5b3e738c8a66bb306f5f6a49df22d0bdc09f728b31f38bc09586fa080466de3d1e97f27a4dd86acf1c9a5af3b50f203ae8896d0ba7a48f896e1608245bbaf6750debe73acfd71a33621d3a388916d0ba1f7995c2ca2e3acd7179744792ed4e678393776a44b64c866f26168080b9c296bb";
inline constexpr const char* kPrivateExponent =
    "4b7e74ecf8a54476e993045a59bbc60c3938bdd494d28ffbbd956e64a6f4e8eaa3f083bc0a1c27f236c0f9412c57d221f4aae5de304154f9e55fbe182207fc3b132e4ca9fed547648ee59af036f5004fff7a3fcc7885049fd07b2cff7f20c1000c1ed50d3c59fe7b1dd83d7f736c283c7bb0c8b274f1cbcec6125c3c2763ac11";
inline constexpr unsigned kPublicExponent = 65537;
} // namespace KtVolumeKey

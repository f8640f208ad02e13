# Test sources of kt_storage_tests, one a line, sorted.
list(APPEND KT_STORAGE_TEST_SOURCES
  storage/archive/test_archive.cpp
  storage/chain/test_lzma_links.cpp
  storage/chain/test_lzss_links.cpp
  storage/chain/test_stream_chain.cpp
  storage/chain/test_zlib_links.cpp
  storage/crypto/test_aes.cpp
  storage/crypto/test_sha256.cpp
)

# Sources of kt_storage, one a line, sorted.
target_sources(kt_storage PRIVATE
  source/storage/archive/kt_archive_reader.cpp
  source/storage/archive/kt_archive_writer.cpp
  source/storage/chain/kt_aes_link.cpp
  source/storage/chain/kt_lzma_link.cpp
  source/storage/chain/kt_lzss_decode_link.cpp
  source/storage/chain/kt_lzss_encode_link.cpp
  source/storage/chain/kt_stream_chain.cpp
  source/storage/chain/kt_stream_link.cpp
  source/storage/chain/kt_zlib_link.cpp
  source/storage/crypto/kt_aes_core.cpp
  source/storage/crypto/kt_aes_decryptor.cpp
  source/storage/crypto/kt_aes_encryptor.cpp
  source/storage/crypto/kt_aes_key.cpp
  source/storage/crypto/kt_aes_link_key.cpp
  source/storage/crypto/kt_sha256.cpp
)

# Test sources of kt_storage_tests, one a line, sorted.
list(APPEND KT_STORAGE_TEST_SOURCES
  storage/archive/test_archive.cpp
  storage/asset/test_asset_registry.cpp
  storage/bundle/test_bundle_loader.cpp
  storage/bundle/test_bundle_toc.cpp
  storage/bundle/test_section_queue.cpp
  storage/chain/test_lzma_links.cpp
  storage/chain/test_lzss_links.cpp
  storage/chain/test_stream_chain.cpp
  storage/chain/test_zlib_links.cpp
  storage/content/test_content.cpp
  storage/crypto/test_aes.cpp
  storage/crypto/test_public_key.cpp
  storage/crypto/test_sha256.cpp
  storage/device/test_native_file_device.cpp
  storage/device/test_storage_device_file_stream.cpp
  storage/io/test_async_file.cpp
  storage/kt_test_content.cpp
  storage/manager/test_storage_manager.cpp
  storage/manager/test_storage_paths.cpp
  storage/manager/test_storage_system.cpp
  storage/stream/test_file_stream.cpp
  storage/volume/test_part_files.cpp
  storage/volume/test_patch_manager.cpp
  storage/volume/test_volume_device.cpp
  storage/volume/test_volume_toc.cpp
)

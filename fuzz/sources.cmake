# Fuzz targets, one a line; the seed corpus of each is fuzz/corpus/<name>.
kt_add_fuzz_target(host_event fuzz_host_event.cpp AREAS kt_platform kt_base)
kt_add_fuzz_target(string_parse fuzz_string_parse.cpp AREAS kt_base)
kt_add_fuzz_target(user_defaults fuzz_user_defaults.cpp AREAS kt_platform kt_base)
kt_add_fuzz_target(inflate fuzz_inflate.cpp AREAS kt_storage kt_base)
kt_add_fuzz_target(lzma_decode fuzz_lzma_decode.cpp AREAS kt_storage kt_base)
kt_add_fuzz_target(lzss_decode fuzz_lzss_decode.cpp AREAS kt_storage kt_base)
kt_add_fuzz_target(utf8 fuzz_utf8.cpp AREAS kt_base)

# Fuzz targets, one a line; the seed corpus of each is fuzz/corpus/<name>.
kt_add_fuzz_target(string_parse fuzz_string_parse.cpp AREAS kt_base)

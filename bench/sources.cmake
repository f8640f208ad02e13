# Benchmark programs, one a line.
kt_add_bench(bench_big_integer SOURCES bench_big_integer.cpp AREAS kt_base LIBS OpenSSL::Crypto)
kt_add_bench(bench_frustum SOURCES bench_frustum.cpp AREAS kt_base)
kt_add_bench(bench_pools SOURCES bench_pools.cpp AREAS kt_base LIBS OpenSSL::Crypto)
kt_add_bench(bench_random SOURCES bench_random.cpp AREAS kt_base)
kt_add_bench(bench_string SOURCES bench_string.cpp AREAS kt_base)
kt_add_bench(bench_sync SOURCES bench_sync.cpp AREAS kt_base)
kt_add_bench(bench_storage_codecs SOURCES bench_storage_codecs.cpp AREAS kt_storage kt_base
  LIBS OpenSSL::Crypto LibLZMA::LibLZMA ZLIB::ZLIB)
kt_add_bench(bench_utf8 SOURCES bench_utf8.cpp AREAS kt_base)
kt_add_bench(bench_xml SOURCES bench_xml.cpp AREAS kt_base LIBS EXPAT::EXPAT)

# Benchmark programs, one a line.
kt_add_bench(bench_string SOURCES bench_string.cpp AREAS kt_base)

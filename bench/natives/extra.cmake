# The native benchmarks link their call sites through the bytecode assembler.
target_link_libraries(bench_natives PRIVATE spliceasm_core benchmark::benchmark_main)
# Count the default heap's allocations, so that the member-call benchmark can check that the
# direct path allocates nothing.
target_link_options(bench_natives PRIVATE -Wl,--wrap=mi_malloc_aligned -Wl,--wrap=mi_realloc_aligned)

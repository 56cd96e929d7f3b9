# The native benchmarks link their call sites through the bytecode assembler.
target_link_libraries(bench_natives PRIVATE spliceasm_core benchmark::benchmark_main)

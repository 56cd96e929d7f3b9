# The hash map benchmark compares against absl's flat map; nothing else links absl.
find_package(absl REQUIRED)
target_link_libraries(bench_core PRIVATE absl::flat_hash_map)
# main() of the program, unless a source of its own defines one.
target_link_libraries(bench_core PRIVATE benchmark::benchmark_main)

# The math benchmark compares against Eigen; nothing else links it.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(bench_math PRIVATE Eigen3::Eigen benchmark::benchmark_main)

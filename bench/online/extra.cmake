# The download benchmark serves its body from the tests' loopback server.
target_link_libraries(bench_online PRIVATE qm_loopback benchmark::benchmark_main)

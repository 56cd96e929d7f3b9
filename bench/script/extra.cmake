# The script benchmarks write their programs in the bytecode assembler's text.
target_link_libraries(bench_script PRIVATE spliceasm_core benchmark::benchmark_main)
# They compare with Lua 5.4 (Debian's liblua5.4-dev); without it only the engine is measured.
pkg_check_modules(QM_LUA QUIET IMPORTED_TARGET lua5.4)
if(QM_LUA_FOUND)
  target_link_libraries(bench_script PRIVATE PkgConfig::QM_LUA)
  target_compile_definitions(bench_script PRIVATE QM_HAVE_LUA=1)
endif()

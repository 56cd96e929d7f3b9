# The hash map benchmark compares against absl's flat map; nothing else links absl.
find_package(absl REQUIRED)
target_link_libraries(bench_core PRIVATE absl::flat_hash_map)
# main() of the program, unless a source of its own defines one.
target_link_libraries(bench_core PRIVATE benchmark::benchmark_main)
# The JSON reader benchmark compares against RapidJSON (header-only, Debian's
# rapidjson-dev); without it only the engine's reader is measured.
find_path(QM_RAPIDJSON_INCLUDE rapidjson/document.h)
if(QM_RAPIDJSON_INCLUDE)
  target_include_directories(bench_core SYSTEM PRIVATE ${QM_RAPIDJSON_INCLUDE})
  target_compile_definitions(bench_core PRIVATE QM_HAVE_RAPIDJSON=1)
endif()

# The benchmark builds its graph with the graph compiler's library.
if(TARGET bench_mission)
  target_link_libraries(bench_mission PRIVATE tgc)
endif()

# The spawn-set benchmark builds its 10,000-object set with the world fixture tool's library.
if(TARGET bench_world)
  target_link_libraries(bench_world PRIVATE worldkit)
endif()

# The segment cast benchmark builds its hulls with the fixture tool's library and compares
# against Bullet's ray test (Debian's libbullet-dev); nothing else links Bullet.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QM_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(bench_phys PRIVATE physgen PkgConfig::QM_BULLET benchmark::benchmark_main)

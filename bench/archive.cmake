# Throughput and peak heap of the archive writer and reader on a 64 MiB buffer,
# against zlib's one-shot compress2 and uncompress at level 6; prints the ratios.
add_executable(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
target_link_libraries(archive_bench PRIVATE archive ZLIB::ZLIB benchmark::benchmark)
borvik_warnings(archive_bench)

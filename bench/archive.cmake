# The archive writer and reader against zlib's one-shot compress2 and
# uncompress on the same 64 MiB, in interleaved pairs; prints the median
# ratios and the peak memory of each as a multiple of its output.
add_executable(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
target_link_libraries(archive_bench PRIVATE archive ZLIB::ZLIB benchmark::benchmark)
borvik_warnings(archive_bench)

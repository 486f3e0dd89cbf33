# The clean-up of working copies over a cabinet of 10,000 documents, with a
# stale copy (every path a row names resolved) and with nothing to delete;
# prints both medians.
add_executable(cleanup_bench ${CMAKE_CURRENT_LIST_DIR}/cleanup_bench.cpp)
target_link_libraries(cleanup_bench PRIVATE store test_support benchmark::benchmark)
borvik_warnings(cleanup_bench)

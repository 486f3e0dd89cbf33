# One poll of the watch list over 1,000 unchanged working copies, against a
# bare stat of the same files; prints the medians and their ratio.
add_executable(watch_bench ${CMAKE_CURRENT_LIST_DIR}/watch_bench.cpp)
target_link_libraries(watch_bench PRIVATE store test_support benchmark::benchmark)
borvik_warnings(watch_bench)

# Storing a 64 MiB document and reading it back, for each flag combination,
# against the bare steps (file copy, OpenSSL AES-256-CBC, zlib compress2 and
# uncompress) on the same bytes; prints the ratios and peak memory at the end.
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
target_link_libraries(store_bench PRIVATE store test_support OpenSSL::Crypto ZLIB::ZLIB benchmark::benchmark)
borvik_warnings(store_bench)

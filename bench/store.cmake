# Storing a document and reading it back, for each flag combination and two
# kinds of data, against the bare steps (file copy, OpenSSL AES-256-CBC, zlib
# compress2 and uncompress, each write flushed and renamed) on the same bytes,
# in interleaved pairs with each side in a process of its own; prints the
# median ratios, the peak memory and the cost per MiB at 8, 64 and 256 MiB.
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/StoreBenchSides.cpp)
target_link_libraries(store_bench PRIVATE store test_support OpenSSL::Crypto ZLIB::ZLIB benchmark::benchmark)
borvik_warnings(store_bench)

# Throughput of the document cipher (AES-256-CBC through the stream operations)
# against OpenSSL on the same buffer; prints the two ratios at the end.
add_executable(cipher_bench ${CMAKE_CURRENT_LIST_DIR}/cipher_bench.cpp)
target_link_libraries(cipher_bench PRIVATE cipher OpenSSL::Crypto benchmark::benchmark)
borvik_warnings(cipher_bench)

# The search window's statement over 20,000 documents and 15,000 versions with
# a two-letter term, from Find to the painted grid, against the bare sqlite3
# calls reading the same rows; medians of interleaved repetitions.
if(BORVIK_BUILD_FRONTEND)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
  target_link_libraries(search_bench PRIVATE frontend_lib test_support PkgConfig::SQLITE3 benchmark::benchmark)
  borvik_warnings(search_bench)
endif()

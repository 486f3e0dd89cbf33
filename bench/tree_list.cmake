# The folder tree and the document list of a large cabinet (200 folders, 20,000
# documents, 10,000 in one folder with 15,000 versions): LoadTree and
# LoadDocuments with the view's work until the rows can be drawn, against the
# bare SQLite reads of the same rows; prints the memory per listed row.
if(BORVIK_BUILD_FRONTEND)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(tree_list_bench ${CMAKE_CURRENT_LIST_DIR}/tree_list_bench.cpp)
  target_link_libraries(tree_list_bench PRIVATE frontend_lib test_support PkgConfig::SQLITE3 benchmark::benchmark)
  borvik_warnings(tree_list_bench)
endif()

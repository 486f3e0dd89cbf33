# Every target of ours builds with the same warnings, and warnings are defects.
function(borvik_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Werror)
endfunction()

# Warnings on for our own targets; call qm27t_warnings(target) on each.
function(qm27t_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

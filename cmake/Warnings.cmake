# Warnings in our own code, applied per target with vm_warnings(). The project's own builds
# (the Makefile, CI) make them errors with VM_WERROR=ON; a packager's plain configure does not,
# so a newer compiler's new (or false) warning cannot stop a release build.
option(VM_WERROR "Treat warnings in our own code as errors" OFF)

function(vm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

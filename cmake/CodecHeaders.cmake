# The codec libraries and SDL are loaded at run time from LibAV/; we take only
# their headers (for the entry-point types) and never link them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VM_AV REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavutil libavfilter libswscale libswresample sdl2)

add_library(vm_codec_headers INTERFACE)
target_include_directories(vm_codec_headers SYSTEM INTERFACE ${VM_AV_INCLUDE_DIRS})
target_compile_definitions(vm_codec_headers INTERFACE __STDC_CONSTANT_MACROS)
target_link_libraries(vm_codec_headers INTERFACE ${CMAKE_DL_LIBS})

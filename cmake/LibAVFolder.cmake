# Lay out LibAV/ in the program folder with links to the system's libraries,
# named by their current file names (lib<name>.so.<major>).
set(VM_LIBAV_NAMES
  libavcodec.so.59 libavdevice.so.59 libavfilter.so.8 libavformat.so.59 libavutil.so.57
  libswscale.so.6 libswresample.so.4 libSDL2-2.0.so.0)
set(VM_LIBAV_SEARCH ${VM_AV_LIBRARY_DIRS} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib /lib/${CMAKE_LIBRARY_ARCHITECTURE})
file(MAKE_DIRECTORY ${VM_PROGRAM_DIR}/LibAV)
foreach(lib ${VM_LIBAV_NAMES} libc.so.6)
  unset(found)
  foreach(dir ${VM_LIBAV_SEARCH})
    if(NOT found AND EXISTS ${dir}/${lib})
      set(found ${dir}/${lib})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "System library ${lib} not found; run 'make deps'")
  endif()
  file(CREATE_LINK ${found} ${VM_PROGRAM_DIR}/LibAV/${lib} SYMBOLIC)
endforeach()

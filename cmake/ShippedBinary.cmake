# What each binary the project ships gets (the plug-in, the host library, barhost; the loader's
# static library only loses its debugging information), called in the folder that makes the
# target, once it is made:
#   asi_shipped_binary(TARGET DESTINATION DESCRIPTION)
# - on Windows, a version resource: file and product version from the project's version, the
#   description, the product name and the file's name (packaging/version.rc.in); a 32-bit program is
#   large-address aware, so that it may use up to 4 GB on 64-bit Windows and not only 2; a program
#   carries the application manifest that declares it long-path aware;
# - with ASI_SEPARATE_DEBUG, built with -g: the debugging information goes to FILE.debug beside the
#   file, which is stripped and names it by a GNU debug link (gdb finds it there, or in the same
#   relative folder of an unpacked debug zip); the .debug file is installed beside the binary, in the
#   install component Debug.
option(ASI_SEPARATE_DEBUG "Build with -g, strip the shipped binaries and keep their debugging information in .debug files" OFF)
if(ASI_SEPARATE_DEBUG)
  add_compile_options(-g)
  # Link-time-optimised code (the plug-in's) is compiled at the link: it needs -g there too, and
  # the prefix maps, so that its debugging information names no build folder.
  add_link_options(-g -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "ASI_SEPARATE_DEBUG needs objcopy, which was not found")
  endif()
endif()

function(asi_shipped_binary target destination description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Linked into another program, whose own debugging information is its builder's business:
    # only the symbols stay.
    if(ASI_SEPARATE_DEBUG)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${target}>
        VERBATIM)
    endif()
    return()
  endif()
  if(WIN32)
    if(type STREQUAL "EXECUTABLE")
      set(asi_file_type VFT_APP)
      # The application manifest (packaging/application.manifest): long paths, as a resource.
      file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc
           CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/packaging/application.manifest\"\n")
      target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(${target} PRIVATE LINKER:--large-address-aware)
      endif()
    else()
      set(asi_file_type VFT_DLL)
    endif()
    set(asi_description "${description}")
    set(asi_target ${target})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.in @ONLY)
    # The file's name is known at generation time only.
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc
         INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc.in)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  endif()

  if(ASI_SEPARATE_DEBUG)
    # The symbol table goes too; what a module is loaded and linked by (its exports, ELF's dynamic
    # symbols) is not part of it.
    set(strip --strip-all)
    set(file $<TARGET_FILE:${target}>)
    # objcopy writes a PE header of its own, with the time of the copy unless SOURCE_DATE_EPOCH
    # gives another: 0, as the linker leaves it (cmake/CompilerFlags.cmake).
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${objcopy} --only-keep-debug ${file} ${file}.debug
      COMMAND ${objcopy} ${strip} ${file}
      COMMAND ${objcopy} --add-gnu-debuglink=${file}.debug ${file}
      COMMENT "Moving the debugging information of ${target} to its .debug file"
      VERBATIM)
    install(FILES ${file}.debug DESTINATION ${destination} COMPONENT Debug)
  endif()
endfunction()

# Data built into the program. The SMD table, the cursors and the splash
# picture come from our generator, the two zip archives are packed from the
# files below resources/; rcc then compiles all of it into vanto_core.
find_package(QuaZip-Qt6 REQUIRED)
target_link_libraries(vanto_core PUBLIC QuaZip::QuaZip)

set(_res_src ${CMAKE_SOURCE_DIR}/resources)
set(_res_out ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${_res_out})

add_executable(vanto_gen_resources ${_res_src}/gen/GenResources.cpp)
target_link_libraries(vanto_gen_resources PRIVATE Qt6::Gui)
add_custom_command(
  OUTPUT ${_res_out}/smdcodes.csv ${_res_out}/Lupe.cur ${_res_out}/PopMenu.cur ${_res_out}/splash.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:vanto_gen_resources> ${_res_src}/smd/semiconductors.csv ${_res_out}
  DEPENDS vanto_gen_resources ${_res_src}/smd/semiconductors.csv
  COMMENT "Generating the SMD table, cursors and splash picture")

file(GLOB_RECURSE _help_files RELATIVE ${_res_src}/help CONFIGURE_DEPENDS ${_res_src}/help/*)
list(SORT _help_files)
list(TRANSFORM _help_files PREPEND ${_res_src}/help/ OUTPUT_VARIABLE _help_deps)
add_custom_command(
  OUTPUT ${_res_out}/Hilfe.zip
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_res_out}/Hilfe.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${_res_out}/Hilfe.zip --format=zip ${_help_files}
  WORKING_DIRECTORY ${_res_src}/help
  DEPENDS ${_help_deps}
  COMMENT "Packing the help archive")
add_custom_command(
  OUTPUT ${_res_out}/Spruch.zip
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_res_out}/Spruch.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${_res_out}/Spruch.zip --format=zip Spruch.txt
  WORKING_DIRECTORY ${_res_src}/spruch
  DEPENDS ${_res_src}/spruch/Spruch.txt
  COMMENT "Packing the sayings archive")

# Names without extension, as the readers look them up.
set(_res_files smdcodes.csv Lupe.cur PopMenu.cur Hilfe.zip Spruch.zip splash.png)
set(_res_aliases smdcodes Lupe PopMenu Hilfe Spruch splash.png)
set(_res_paths)
foreach(f a IN ZIP_LISTS _res_files _res_aliases)
  set_source_files_properties(${_res_out}/${f} PROPERTIES QT_RESOURCE_ALIAS ${a} GENERATED TRUE)
  list(APPEND _res_paths ${_res_out}/${f})
endforeach()
add_custom_target(vanto_resource_files DEPENDS ${_res_paths})
# The data is compressed already or small; keep the bytes as they are.
qt_add_resources(vanto_core vanto_data PREFIX /vanto BASE ${_res_out}
  OPTIONS --no-compress FILES ${_res_paths})
add_dependencies(vanto_core vanto_resource_files)

# Build information: rewritten when the checkout moves or its state changes
# (commits, index updates), not on every build, so an unchanged tree stays built.
set(_build_info ${CMAKE_BINARY_DIR}/generated/BuildInfo.cpp)
set(_git_deps)
foreach(f HEAD index)
  if(EXISTS ${CMAKE_SOURCE_DIR}/.git/${f})
    list(APPEND _git_deps ${CMAKE_SOURCE_DIR}/.git/${f})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${_build_info}
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DOUT=${_build_info} -P ${_res_src}/BuildInfo.cmake
  DEPENDS ${_res_src}/BuildInfo.cmake ${_git_deps}
  COMMENT "Writing the build information")
target_sources(vanto_core PRIVATE ${_build_info})

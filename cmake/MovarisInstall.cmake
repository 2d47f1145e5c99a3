# What `cmake --install` puts on a workstation: the library for other
# programs (header, pkg-config file, CMake package), the program behind its
# launcher, the simulator, the language files and settings defaults, the menu
# entry and icon, and the udev rule that lets a logged-in user open the
# controller over USB.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The C interface's version: the SONAME's number changes only when a caller
# built against an older header would break.
set(MOVARIS_SOVERSION 1)
set_target_properties(movaris PROPERTIES
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  SOVERSION ${MOVARIS_SOVERSION})

install(TARGETS movaris EXPORT MovarisTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sdk/include/movaris.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(MOVARIS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Movaris)
install(EXPORT MovarisTargets NAMESPACE Movaris:: DESTINATION ${MOVARIS_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MovarisConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/MovarisConfig.cmake
  INSTALL_DESTINATION ${MOVARIS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/MovarisConfigVersion.cmake
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/MovarisConfig.cmake ${CMAKE_BINARY_DIR}/install/MovarisConfigVersion.cmake
  DESTINATION ${MOVARIS_CMAKE_DIR})

# Paths in the .pc file stay under ${prefix}, so --define-variable=prefix and
# a sysroot both move them.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(MOVARIS_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(MOVARIS_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/movaris.pc.in ${CMAKE_BINARY_DIR}/install/movaris.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/movaris.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS movaris-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# udev reads its rules from lib/udev/rules.d of /usr, not of /usr/local: the
# README says how to load the rule from another prefix.
install(FILES ${PROJECT_SOURCE_DIR}/resources/70-movaris.rules DESTINATION lib/udev/rules.d)

if(NOT TARGET tunewright)
  return()
endif()

# The program reads Language.ini from its working directory, so people start
# it through the launcher in bin/, which prepares that directory; the program
# itself lives beside its other files. Paths between the folders are relative,
# so a copy of the tree in another place (a staging folder, /opt) still runs.
set(TUNEWRIGHT_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tunewright)
set(TUNEWRIGHT_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tunewright)
file(RELATIVE_PATH TUNEWRIGHT_PROGRAM_TO_LIB /${TUNEWRIGHT_PROGRAM_DIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH TUNEWRIGHT_BIN_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${TUNEWRIGHT_PROGRAM_DIR})
file(RELATIVE_PATH TUNEWRIGHT_BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${TUNEWRIGHT_DATA_DIR})
set_target_properties(tunewright PROPERTIES INSTALL_RPATH "$ORIGIN/${TUNEWRIGHT_PROGRAM_TO_LIB}")
install(TARGETS tunewright RUNTIME DESTINATION ${TUNEWRIGHT_PROGRAM_DIR})

configure_file(${PROJECT_SOURCE_DIR}/app/launcher/tunewright.in ${CMAKE_BINARY_DIR}/install/tunewright @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/tunewright DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES
  ${PROJECT_SOURCE_DIR}/resources/Language.ini
  ${PROJECT_SOURCE_DIR}/resources/Language.en.ini
  ${PROJECT_SOURCE_DIR}/resources/Tunewright.conf
  DESTINATION ${TUNEWRIGHT_DATA_DIR})

configure_file(${PROJECT_SOURCE_DIR}/resources/tunewright.desktop.in ${CMAKE_BINARY_DIR}/install/tunewright.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/tunewright.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/tunewright.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The installable package: the library, its resource module, the platform libraries, the public
# headers in one folder, a CMake package (find_package(NKTools), target NKTools::NKTools) and a
# pkg-config file (nktools).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NK_PLATFORM_LIBRARIES win zbase zsettings zos af gf)
set(NK_PACKAGE_LIBRARIES ${NK_PLATFORM_LIBRARIES} NKTools)
# Headers in a folder of their own below include/: consumers write <NKTools/NKMruProjects.h>, and
# the headers include each other by their quoted names, which resolve beside them.
set(NK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/NKTools)
set(NK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/NKTools)

# The platform libraries carry the project's prefix and a version, so that they live beside other
# libraries; the modules loaded by name (the library and the resource modules) keep their names.
foreach(library ${NK_PLATFORM_LIBRARIES})
    set_target_properties(${library} PROPERTIES
        OUTPUT_NAME nk${library} VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()

# In the build tree each layer's headers are in its source folder; installed, all are in one.
foreach(library ${NK_PACKAGE_LIBRARIES})
    get_target_property(source_dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
    set(build_dirs "")
    foreach(dir ${source_dirs})
        list(APPEND build_dirs "$<BUILD_INTERFACE:${dir}>")
    endforeach()
    set_target_properties(${library} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${build_dirs}"
        # The libraries find each other, and the loader finds the modules, in their folder.
        INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
set_target_properties(NKToolsRes htmlhelp PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
target_compile_features(NKTools INTERFACE cxx_std_17)
# A host binds its imports at load time too, as every binary of the project does.
target_link_options(NKTools INTERFACE $<INSTALL_INTERFACE:LINKER:-z,now>)

install(TARGETS ${NK_PACKAGE_LIBRARIES} EXPORT NKToolsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS NKToolsRes htmlhelp LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT NKToolsTargets NAMESPACE NKTools:: DESTINATION ${NK_INSTALL_CMAKEDIR})

# Public headers: those of the platform layer a host programs against (not the store's file
# format or the test hooks), and the library's exported classes and interfaces.
set(NK_INTERNAL_PLATFORM_HEADERS
    SettingsBuilder.h SettingsChanges.h SettingsFile.h SettingsQuickParse.h SettingsRead.h
    SettingsSave.h SettingsTree.h
    ZSettingsFaultHook.h WinTestHooks.h WinTestHandlers.h HelpViewer.h ByteText.h Markup.h
    LibraryFunction.h)
file(GLOB NK_PLATFORM_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*/*.h)
foreach(header ${NK_PLATFORM_HEADERS})
    get_filename_component(name ${header} NAME)
    if(NOT name IN_LIST NK_INTERNAL_PLATFORM_HEADERS)
        install(FILES ${header} DESTINATION ${NK_INSTALL_INCLUDEDIR})
    endif()
endforeach()
file(GLOB NK_LIBRARY_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/module/*.h ${PROJECT_SOURCE_DIR}/actions/*.h
    ${PROJECT_SOURCE_DIR}/config/*.h ${PROJECT_SOURCE_DIR}/help/*.h
    ${PROJECT_SOURCE_DIR}/util/*.h)
foreach(header ${NK_LIBRARY_HEADERS})
    get_filename_component(name ${header} NAME)
    file(READ ${header} content)
    if(content MATCHES "NK_EXPORT" OR name MATCHES "^I[A-Z]")
        install(FILES ${header} DESTINATION ${NK_INSTALL_INCLUDEDIR})
    endif()
endforeach()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NKToolsConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/NKToolsConfig.cmake
    INSTALL_DESTINATION ${NK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/NKToolsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/NKToolsConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/NKToolsConfigVersion.cmake
    DESTINATION ${NK_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own folder, so the package can be moved.
file(RELATIVE_PATH NK_PC_PREFIX_FROM_PCDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" NK_PC_PREFIX_FROM_PCDIR "${NK_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/nktools.pc.in ${CMAKE_CURRENT_BINARY_DIR}/nktools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nktools.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

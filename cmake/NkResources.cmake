# nk_add_resource_module(target RC_FILE): a resource module, the shared library that carries the
# string table compiled from RC_FILE.
function(nk_add_resource_module target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_strings.cpp)
    add_custom_command(
        OUTPUT ${generated}
        COMMAND nkrc ${rc_path} ${generated}
        DEPENDS nkrc ${rc_path}
        COMMENT "Compiling string resources of ${target}")
    add_library(${target} SHARED ${generated})
    target_link_libraries(${target} PRIVATE win_headers)
    nk_module_options(${target})
endfunction()

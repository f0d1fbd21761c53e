# nk_platform_options(target): a library of the platform layer. Like every module it exports only
# what it marks with NK_EXPORT. It stays loaded until the process ends.
function(nk_platform_options target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    target_link_options(${target} PRIVATE LINKER:-O1 LINKER:--as-needed LINKER:-Bsymbolic-functions)
endfunction()

# nk_module_options(target): a module that the host loads and unloads, as a Windows DLL is.
# It exports only what it marks with NK_EXPORT, and it can really be unloaded: g++ keeps a
# library with unique symbols loaded after dlclose (clang makes none).
function(nk_module_options target)
    nk_platform_options(${target})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

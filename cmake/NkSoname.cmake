# nk_soname(VAR LIBRARY): the name the loader knows the shared library file LIBRARY by, for a
# library that is opened when first needed rather than linked.
function(nk_soname var library)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dynamic)
    string(REGEX MATCH "SONAME +([^\n ]+)" soname "${dynamic}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "The name the loader knows ${library} by cannot be told")
    endif()
    set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

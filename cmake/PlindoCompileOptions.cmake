# Shared warning, definition and sanitizer settings for every target of the project.
add_library(plindo_options INTERFACE)
target_compile_options(plindo_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(PLINDO_WERROR)
    target_compile_options(plindo_options INTERFACE -Werror)
endif()
target_compile_definitions(plindo_options INTERFACE
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS)
if(PLINDO_SANITIZE)
    # Product code gets both sanitizers. Test sources (targets with PLINDO_TEST_CODE set) keep AddressSanitizer
    # only: UndefinedBehaviorSanitizer roughly doubles their compile time and would only check the tests' own code.
    set(_plindo_test_code "$<BOOL:$<TARGET_PROPERTY:PLINDO_TEST_CODE>>")
    target_compile_options(plindo_options INTERFACE
        "$<IF:${_plindo_test_code},-fsanitize=address,-fsanitize=address$<COMMA>undefined>"
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        # Line tables are all a sanitizer report needs; full debug info costs compile and link time.
        $<$<CONFIG:Debug>:-g1>)
    target_link_options(plindo_options INTERFACE -fsanitize=address,undefined)
endif()

# Collects every source below the given folders; folders own their files, so parallel work never
# fights over one list.
function(plindo_collect_sources out)
    set(all)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
        list(APPEND all ${found})
    endforeach()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

# AUTOMOC's Ninja rule only knows the sources of its last run, so a newly globbed file would never be
# moc'ed in an existing build folder ("x.moc: No such file"). When a target's source list changes, drop
# its autogen stamp so moc runs again.
function(plindo_refresh_autogen target sources)
    string(MD5 hash "${sources}")
    if(NOT "${hash}" STREQUAL "${PLINDO_AUTOGEN_SOURCES_${target}}")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        set(PLINDO_AUTOGEN_SOURCES_${target} "${hash}" CACHE INTERNAL "")
    endif()
endfunction()

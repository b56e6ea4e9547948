# Build-time settings: a faster linker, precompiled headers and unity batches. None of them changes what is
# built; each can be turned off to check that the sources still stand on their own.

# mold links the sanitized test executables and shared libraries several times faster than ld.bfd; lld is
# the fall-back. PLINDO_LINKER=default keeps the compiler's own choice.
set(PLINDO_LINKER "auto" CACHE STRING "Linker passed as -fuse-ld: auto (mold, else lld, else default), or a name")
include(CheckLinkerFlag)
set(_plindo_linker "")
if(PLINDO_LINKER STREQUAL "auto")
    foreach(candidate mold lld)
        string(TOUPPER "${candidate}" upper)
        check_linker_flag(CXX "-fuse-ld=${candidate}" PLINDO_HAVE_LD_${upper})
        if(PLINDO_HAVE_LD_${upper})
            set(_plindo_linker ${candidate})
            break()
        endif()
    endforeach()
elseif(NOT PLINDO_LINKER STREQUAL "default")
    set(_plindo_linker ${PLINDO_LINKER})
endif()
if(_plindo_linker)
    add_link_options(-fuse-ld=${_plindo_linker})
endif()

# An executable only needs relinking when its own objects change, not when a shared library it loads does:
# touching one file of the UI library then relinks that library alone.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# moc needs no file another target builds, so a target's moc pass need not wait for its dependencies to
# link: the UI library's moc then runs beside the core's compile instead of after it.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

option(PLINDO_PCH "Precompile the Qt, QCoro and standard headers nearly every file includes" ON)
option(PLINDO_UNITY "Compile the sources of each target in batches" ON)
set(PLINDO_UNITY_BATCH 6 CACHE STRING "Source files per unity batch")
# The UI library's batches stay small so that touching one screen rebuilds little; a cold build (CI) gains
# from larger ones, where every batch compiles the inline code of the Qt headers once for more files.
set(PLINDO_UNITY_BATCH_UI 3 CACHE STRING "Source files per unity batch of the UI library")

# clang's fuzz build gives files different sanitizer flags, which a shared precompiled header cannot follow;
# the fuzzers' copy of the core gives each half of it a header of its own (fuzz/CMakeLists.txt).
if(PLINDO_BUILD_FUZZERS)
    set(PLINDO_PCH OFF)
endif()

set(PLINDO_PCH_CORE
    <algorithm> <array> <chrono> <cmath> <functional> <limits> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QJsonValue> <QList> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QString>
    <QStringList> <QTimer> <QUrl> <QVariant>)
set(PLINDO_PCH_ASYNC <QCoroTask> <QNetworkAccessManager> <QNetworkReply>)
set(PLINDO_PCH_WIDGETS
    <QAbstractButton> <QApplication> <QColor> <QEvent> <QFrame> <QHBoxLayout> <QIcon> <QImage> <QKeyEvent>
    <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPlainTextEdit> <QPushButton> <QScrollArea>
    <QScrollBar> <QToolButton> <QVBoxLayout> <QVariantAnimation> <QWidget>)
# QTest and QSignalSpy stay out: their headers read QT_TESTCASE_BUILDDIR, which names each test's own
# folder, so one shared header could serve no second test executable.
set(PLINDO_PCH_TEST <QTemporaryDir>)

# plindo_use_pch(target KIND...): gives the target its own precompiled header of the named header groups
# (CORE ASYNC WIDGETS TEST).
function(plindo_use_pch target)
    if(NOT PLINDO_PCH)
        return()
    endif()
    set(headers)
    foreach(kind IN LISTS ARGN)
        list(APPEND headers ${PLINDO_PCH_${kind}})
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# plindo_reuse_pch(target host): compiles the target against the host's precompiled header. Only for
# targets whose compile flags match the host's (same sanitizers, same Qt modules).
function(plindo_reuse_pch target host)
    if(PLINDO_PCH AND TARGET ${host})
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()

# moc reads every header it can reach to learn the macros it expands, the compiler's own standard headers
# included, which doubles its time per file; none of them declares anything moc acts on. moc-lean drops the
# compiler's implicit include folders from moc's search path; what moc writes stays the same.
set(_plindo_moc_implicit ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
function(plindo_lean_moc)
    if(NOT TARGET Qt6::moc)
        return()
    endif()
    get_target_property(PLINDO_REAL_MOC Qt6::moc IMPORTED_LOCATION)
    if(NOT PLINDO_REAL_MOC)
        get_target_property(PLINDO_REAL_MOC Qt6::moc LOCATION)
    endif()
    string(REPLACE ";" " " PLINDO_MOC_SKIPPED_DIRS "${_plindo_moc_implicit}")
    foreach(variant IN ITEMS moc-lean moc-lean-tests)
        set(PLINDO_MOC_OWN_TREES_ONLY 0)
        if(variant STREQUAL "moc-lean-tests")
            set(PLINDO_MOC_OWN_TREES_ONLY 1)
        endif()
        configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-lean.sh.in ${PROJECT_BINARY_DIR}/${variant} @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                        WORLD_EXECUTE)
    endforeach()
    _plindo_lean_moc_in(${PROJECT_SOURCE_DIR})
endfunction()
# A test's or benchmark's classes include their own moc output, so the file automoc adds for the rest is
# empty unless one of the target's headers declares a meta-object; loading a precompiled header for an empty
# file cost more than 2 s per executable. A file that does hold moc output keeps the header: without it,
# that file took 4-8 times as long.
function(_plindo_moc_compilation_without_pch target)
    get_target_property(test_code ${target} PLINDO_TEST_CODE)
    if(NOT test_code)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
        if(NOT src MATCHES "\\.h$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${src}")
            set(src "${source_dir}/${src}")
        endif()
        if(EXISTS "${src}")
            file(STRINGS "${src}" meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
            if(meta)
                return()
            endif()
        endif()
    endforeach()
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set(autogen_dir ${binary_dir}/${target}_autogen)
    endif()
    set_source_files_properties(${autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
function(_plindo_lean_moc_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            # Tests' and benchmarks' classes are test classes, fixtures and fakes, and reading Qt's and QCoro's
            # headers took nine tenths of moc's time for them. What moc writes for them stays the same without
            # those headers, but for an #include that a Qt class's own declaration asks for (the code compiles
            # without it). Product code keeps them: there moc must know, say, that a QWidget* argument points
            # to a QObject.
            get_target_property(test_code ${target} PLINDO_TEST_CODE)
            if(test_code)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-lean-tests)
            else()
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-lean)
            endif()
            _plindo_moc_compilation_without_pch(${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _plindo_lean_moc_in(${subdir})
    endforeach()
endfunction()

# plindo_use_unity(target [BATCH n]): compiles the target's sources in unity batches. Files in one batch
# share a translation unit, so file-local names (anonymous namespaces, statics, namespace-scope constants)
# must not repeat across the files of one target and a .cpp undefines the macros it defines; the lint test
# lint_unity_file_locals checks both over whole targets, whatever the batch split.
function(plindo_use_unity target)
    cmake_parse_arguments(A "" "BATCH" "" ${ARGN})
    if(NOT PLINDO_UNITY)
        return()
    endif()
    if(NOT A_BATCH)
        set(A_BATCH ${PLINDO_UNITY_BATCH})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${A_BATCH}
                                               UNITY_BUILD_MODE BATCH)
    # In a batch every .cpp is an included file, so g++ takes a file-local type used by a coroutine frame
    # or a class for a header's and warns; the lint above is what keeps those names apart.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# One static build of the JUCE modules, shared by every plug-in, tool and test.
#
# The JUCE CMake module targets compile their sources into each target that links them, which
# would rebuild the whole framework once per plug-in. Instead the modules' unity sources are
# compiled here once, and consumers get only the include paths and definitions.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    freetype2 fontconfig alsa flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib gl)

set(VELMORA_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_devices juce_audio_processors juce_audio_utils
    juce_opengl)

set(velmora_juce_sources)
foreach(module IN LISTS VELMORA_JUCE_MODULES)
    list(APPEND velmora_juce_sources "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
endforeach()
# Hosting support is compiled in so the render tool and the plug-in tests can load our bundles;
# the plug-in wrappers take only the headers of the hosting code.
list(APPEND velmora_juce_sources
    "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp")

# A sanitizer build may leave some modules unchecked, compiled without any sanitizer or coverage
# (clang's -fno-sanitize=all): tools/fuzz.sh checks only the modules that read outside data, and
# the others, the bulk of the framework, then build several times faster. Names of module
# sources without ".cpp" (juce_gui_basics, juce_audio_processors_lv2_libs).
set(VELMORA_JUCE_UNCHECKED "" CACHE STRING "JUCE module sources compiled without sanitizers (clang)")
foreach(source IN LISTS velmora_juce_sources)
    get_filename_component(name "${source}" NAME_WE)
    if(name IN_LIST VELMORA_JUCE_UNCHECKED)
        set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
    endif()
endforeach()

add_library(velmora_juce STATIC ${velmora_juce_sources})
set_target_properties(velmora_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Options for the framework's sources alone: a sanitizer build's exceptions for checks that JUCE
# 7.0.5 fails harmlessly (tools/fuzz.sh says which).
set(VELMORA_JUCE_OPTIONS "" CACHE STRING "Compile options for the JUCE modules only")
target_compile_options(velmora_juce PRIVATE ${VELMORA_JUCE_OPTIONS})
if(VELMORA_JUCE_SANITIZER_IGNORELIST)
    file(RELATIVE_PATH juce_ignorelist_from_build "${CMAKE_BINARY_DIR}" "${VELMORA_JUCE_SANITIZER_IGNORELIST}")
    target_compile_options(velmora_juce PRIVATE "-fsanitize-ignorelist=${juce_ignorelist_from_build}")
endif()
target_compile_features(velmora_juce PUBLIC cxx_std_17)

set(velmora_juce_definitions
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>)
foreach(module IN LISTS VELMORA_JUCE_MODULES)
    list(APPEND velmora_juce_definitions JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(velmora_juce PUBLIC ${velmora_juce_definitions})
# Plug-in wrappers define this for themselves; the library is the same for all of them.
target_compile_definitions(velmora_juce PRIVATE JUCE_STANDALONE_APPLICATION=0)

set(velmora_lv2_sdk "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK")
target_include_directories(velmora_juce SYSTEM PUBLIC
    "${JUCE_MODULES_DIR}"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK"
    "${velmora_lv2_sdk}" "${velmora_lv2_sdk}/lv2" "${velmora_lv2_sdk}/serd" "${velmora_lv2_sdk}/sord"
    "${velmora_lv2_sdk}/sord/src" "${velmora_lv2_sdk}/sratom" "${velmora_lv2_sdk}/lilv"
    "${velmora_lv2_sdk}/lilv/src")
# Third-party code inside the modules is not ours to warn about.
target_compile_options(velmora_juce PRIVATE -w)
# JUCE 7.0.5's AudioPluginInstance declares a constructor template that cannot be instantiated
# (juce_AudioPluginInstance.h, `AudioProcessor (channelLayoutList)`). GCC never checks it since
# nothing uses it; clang 22 rejects it where it is defined, in every file that includes the
# module. Clang then parses templates where they are instantiated instead (the RealtimeSanitizer
# and fuzz builds use clang 22).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(velmora_juce PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-fdelayed-template-parsing>)
endif()

# Debian's JUCE takes FLAC, Ogg Vorbis, PNG, JPEG and zlib from the system; without these links a
# plug-in module loads with undefined symbols.
find_package(Threads REQUIRED)
target_link_libraries(velmora_juce PUBLIC
    PkgConfig::VELMORA_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS} rt)

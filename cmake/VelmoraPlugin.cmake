# velmora_add_plugin(<Name> CODE <4cc> DESCRIPTION <text> SOURCES <files...> LINK <targets...>)
#
# Adds one plug-in (VST3, LV2, Standalone) with the suite's common identity. The JUCE modules
# come precompiled from velmora_juce; only the format wrappers are compiled per plug-in.
# The AU/AAX/VST2 identity values live in frame/PluginIdentity.h for builds on other platforms.
set(VELMORA_LV2_URI_BASE "http://plugins.velmora.audio")

function(velmora_add_plugin name)
    cmake_parse_arguments(ARG "" "CODE;DESCRIPTION" "SOURCES;LINK" ${ARGN})
    string(TOLOWER "${name}" lower_name)
    set(lv2_uri "${VELMORA_LV2_URI_BASE}/${lower_name}")

    juce_add_plugin(${name}
        PRODUCT_NAME "${name}"
        COMPANY_NAME "Velmora"
        PLUGIN_NAME "${name}"
        DESCRIPTION "${ARG_DESCRIPTION}"
        VERSION 1.2.0
        PLUGIN_MANUFACTURER_CODE Vlmr
        PLUGIN_CODE ${ARG_CODE}
        BUNDLE_ID "com.Velmora.${name}"
        FORMATS VST3 LV2 Standalone
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Fx Spatial
        LV2URI "${lv2_uri}"
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${name} PRIVATE ${ARG_SOURCES})
    # This JUCE ignores the LV2URI argument, so the URI is defined here for the wrapper.
    target_compile_definitions(${name} PUBLIC
        JucePlugin_LV2URI="${lv2_uri}"
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=0)
    target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
    target_link_libraries(${name} PUBLIC velmora_frame velmora_juce ${ARG_LINK})
    set_property(GLOBAL APPEND PROPERTY VELMORA_PLUGIN_NAMES ${name})
    # The licences of what every editor embeds (the typeface); a plug-in adds its own beside them.
    velmora_add_bundle_folder(${name} ${PROJECT_SOURCE_DIR}/resources/licences Licences)
endfunction()

# velmora_add_bundle_folder(<Name> <source folder> <folder name> [DEPENDS <targets...>])
#
# Copies a folder into every bundle of a plug-in after it is built: the VST3 and LV2 bundles at
# Contents/Resources/<folder name>, the Standalone beside its executable. DEPENDS names targets
# that make the folder.
function(velmora_add_bundle_folder name source folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    set(destinations
        VST3 "$<TARGET_FILE_DIR:${name}_VST3>/../Resources/${folder}"
        LV2 "$<TARGET_FILE_DIR:${name}_LV2>/Contents/Resources/${folder}"
        Standalone "$<TARGET_FILE_DIR:${name}_Standalone>/${folder}")
    while(destinations)
        list(POP_FRONT destinations format destination)
        add_custom_command(TARGET ${name}_${format} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${source} "${destination}"
            VERBATIM)
        if(ARG_DEPENDS)
            add_dependencies(${name}_${format} ${ARG_DEPENDS})
        endif()
    endwhile()
endfunction()

# velmora_add_bundle_program(<Name> <program target>)
#
# Puts a helper program into every bundle of a plug-in, beside the plug-in's binary, where the
# plug-in finds it through velmora::getModuleFolder(): VST3 Contents/x86_64-linux/, the LV2
# bundle's folder, beside the Standalone's executable.
function(velmora_add_bundle_program name program)
    foreach(format VST3 LV2 Standalone)
        velmora_place_program_beside(${name}_${format} ${program})
    endforeach()
endfunction()

# velmora_place_program_beside(<target> <program target>)
#
# Copies a program into the folder of <target>'s binary after <target> is built (a plug-in
# bundle, or a test that runs a processor outside a bundle). <target> relinks when the program
# changed, so the copy is never stale.
function(velmora_place_program_beside target program)
    add_dependencies(${target} ${program})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:${program}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${program}>" "$<TARGET_FILE_DIR:${target}>"
        VERBATIM)
endfunction()

# The Vulkan device's built-in shader programs: each GLSL source compiles at build time to
# SPIR-V 1.6 for Vulkan 1.3, is checked by spirv-val (a module it refuses fails the build), and
# becomes a header of 32-bit words that the device compiles in.
find_program(TARVEX_GLSLANG glslangValidator)
if(NOT TARVEX_GLSLANG)
    message(FATAL_ERROR "glslangValidator not found: run scripts/setup (glslang-tools)")
endif()
find_program(TARVEX_SPIRV_VAL spirv-val)
if(NOT TARVEX_SPIRV_VAL)
    message(FATAL_ERROR "spirv-val not found: run scripts/setup (spirv-tools)")
endif()

#   tarvex_spirv_headers(TARGET OUTPUT_DIR SOURCE_DIR NAME SOURCE [NAME SOURCE ...])
# Each source (relative to SOURCE_DIR) becomes OUTPUT_DIR/NAME.spv and OUTPUT_DIR/NAME.h, whose
# array is named NAME; TARGET builds them before it compiles and finds the headers.
function(tarvex_spirv_headers target output_dir source_dir)
    set(headers)
    file(GLOB includes CONFIGURE_DEPENDS ${source_dir}/*.glsl)
    while(ARGN)
        list(POP_FRONT ARGN name source)
        set(spirv ${output_dir}/${name}.spv)
        set(header ${output_dir}/${name}.h)
        add_custom_command(OUTPUT ${spirv} ${header}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND ${TARVEX_GLSLANG} -V --target-env vulkan1.3 -o ${spirv} ${source_dir}/${source}
            COMMAND ${TARVEX_SPIRV_VAL} --target-env vulkan1.3 ${spirv}
            COMMAND ${TARVEX_GLSLANG} -V --target-env vulkan1.3 --vn ${name} -o ${header} ${source_dir}/${source}
            DEPENDS ${source_dir}/${source} ${includes}
            COMMENT "Compiling the shader ${source}"
            VERBATIM)
        list(APPEND headers ${header})
    endwhile()
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PRIVATE ${output_dir})
endfunction()

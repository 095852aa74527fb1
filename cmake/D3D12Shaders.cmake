# The Direct3D 12 device's built-in shader programs (Windows builds only): each HLSL source is
# compiled by the platform SDK's fxc to shader model 5.0 bytecode in a header of bytes that the
# Direct3D half compiles in. Other builds check the same sources through glslang's HLSL front
# end instead (tests/D3D12Drv/d3d12_compile_check.sh).
find_program(TARVEX_FXC fxc)
if(NOT TARVEX_FXC)
    message(FATAL_ERROR "fxc not found: the Windows SDK's fxc compiles the Direct3D 12 device's programs")
endif()

#   tarvex_d3d12_shaders(TARGET OUTPUT_DIR SOURCE_DIR)
# The four programs become OUTPUT_DIR/<Name>.h with a byte array <Name>; TARGET finds them.
function(tarvex_d3d12_shaders target output_dir source_dir)
    set(programs MainVertexBytecode VoMainVertex.hlsl vs_5_0 MainPixelBytecode VoMainPixel.hlsl ps_5_0
        PresentVertexBytecode VoPresentVertex.hlsl vs_5_0 PresentPixelBytecode VoPresentPixel.hlsl ps_5_0)
    set(headers)
    while(programs)
        list(POP_FRONT programs name source profile)
        set(header ${output_dir}/${name}.h)
        add_custom_command(OUTPUT ${header}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND ${TARVEX_FXC} /nologo /T ${profile} /E main /O3 /Vn ${name} /Fh ${header} ${source_dir}/${source}
            DEPENDS ${source_dir}/${source} ${source_dir}/VoSceneInterface.hlsli
            COMMENT "Compiling the shader ${source}"
            VERBATIM)
        list(APPEND headers ${header})
    endwhile()
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PRIVATE ${output_dir})
endfunction()

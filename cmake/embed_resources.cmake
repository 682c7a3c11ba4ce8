# ht_embed_resources(target function type files...): compiles the files
# into Target as program resources named after their base names (without
# extension) with the resource type Type, registered by
# "void ht::<function>()" (declared by the code that calls it). The source
# is written at configure time and again when a file changes.
function(ht_embed_resources target function type)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
  set(body "// Generated from the resource files by ht_embed_resources; do not edit.\n")
  string(APPEND body "#include \"document/htmldraw_global.h\"\n\nnamespace ht {\nnamespace {\n")
  set(calls "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    get_filename_component(name "${file}" NAME_WE)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND body "constexpr char kRes${index}[${size}] = {${bytes}};\n")
    string(APPEND calls "  HtRegisterResource(\"${name}\", \"${type}\", std::string_view(kRes${index}, ${size}));\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND body "}  // namespace\n\nvoid ${function}() {\n${calls}}\n\n}  // namespace ht\n")
  file(CONFIGURE OUTPUT "${out}" CONTENT "${body}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()

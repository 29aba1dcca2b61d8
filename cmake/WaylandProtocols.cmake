# Wayland protocol clients: wayland-scanner turns a protocol description into a C header and its
# glue code. The descriptions live in src/platform/linux/protocols/.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

# sonorix_wayland_protocol(TARGET XML): a static library with the client side of one protocol;
# include "<xml name>-client.h".
function(sonorix_wayland_protocol target xml)
  get_filename_component(name "${xml}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
  add_custom_command(
    OUTPUT "${out}/${name}-client.h" "${out}/${name}.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
    COMMAND ${WAYLAND_SCANNER} client-header "${xml}" "${out}/${name}-client.h"
    COMMAND ${WAYLAND_SCANNER} private-code "${xml}" "${out}/${name}.c"
    DEPENDS "${xml}"
    VERBATIM)
  add_library(${target} STATIC "${out}/${name}.c" "${out}/${name}-client.h")
  target_include_directories(${target} PUBLIC "${out}")
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND)
endfunction()

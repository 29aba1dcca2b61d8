/*
 * Builds, searches and exports xkb keymaps. keymap_for_keysyms writes keymap source text with one
 * key per keysym and has xkbcommon compile it, keycode_of finds the key for a keysym again, and
 * keymap_file turns a keymap into a memory file whose descriptor and size can be handed to the
 * compositor. Failures come back as readable messages, and the xkb objects are released by their
 * smart pointers.
 */
#include "platform/linux/wl_keymap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sonorix::platform::wl {
namespace {

struct FreeText {
  void operator()(char* text) const { std::free(text); }
};

std::string keysym_name(xkb_keysym_t keysym) {
  char name[64];
  const int length = xkb_keysym_get_name(keysym, name, sizeof name);
  return length > 0 ? std::string(name) : std::string();
}

// Repeats until everything is written, since write may take only part of the data or be
// interrupted by a signal. A result of zero is treated as a failure, so the loop cannot run
// forever.
std::expected<void, std::string> write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      return std::unexpected(std::string("cannot write the keymap: ") + std::strerror(errno));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace

std::expected<XkbContextPtr, std::string> make_xkb_context() {
  XkbContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::unexpected("cannot set up xkbcommon");
  return context;
}

std::expected<XkbKeymapPtr, std::string> usual_keymap(xkb_context* context) {
  XkbKeymapPtr keymap(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::unexpected("xkbcommon cannot compile the default keyboard layout");
  return keymap;
}

// The number of keysyms is not checked here. Counting from 9, 247 keysyms end at keycode 255,
// which is the limit the caller has to keep, for instance by splitting the text into runs.
// Repeated keysyms each get a key, of which keycode_of finds the first.
std::expected<XkbKeymapPtr, std::string> keymap_for_keysyms(xkb_context* context,
                                                            std::span<const xkb_keysym_t> keysyms) {
  std::string keycodes, symbols;
  xkb_keycode_t keycode = kFirstGeneratedKeycode;
  for (xkb_keysym_t keysym : keysyms) {
    // For the first keysym, a, this yields "<K9> = 9;" among the keycodes and "key <K9> { [ a ]
    // };" among the symbols. Both sections must use the same key name for the symbol to reach its
    // keycode.
    const std::string key = "<K" + std::to_string(keycode) + ">";
    keycodes += "    " + key + " = " + std::to_string(keycode) + ";\n";
    symbols += "    key " + key + " { [ " + keysym_name(keysym) + " ] };\n";
    ++keycode;
  }
  const std::string text = "xkb_keymap {\n  xkb_keycodes \"sonorix\" {\n    minimum = 8;\n" +
                           ("    maximum = " + std::to_string(std::max(keycode - 1, 9u)) + ";\n") +
                           keycodes +
                           "  };\n"
                           "  xkb_types \"sonorix\" { include \"complete\" };\n"
                           "  xkb_compatibility \"sonorix\" { include \"complete\" };\n"
                           "  xkb_symbols \"sonorix\" {\n" +
                           symbols + "  };\n};\n";
  XkbKeymapPtr keymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::unexpected("xkbcommon cannot compile a keymap for the text");
  return keymap;
}

xkb_keycode_t keycode_of(xkb_keymap* keymap, xkb_keysym_t keysym) {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
    const xkb_keysym_t* syms = nullptr;
    // Looks at the first layout and its unshifted level only. On a common US layout "a" is found
    // but "A" is not, as it needs Shift.
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms);
    for (int i = 0; i < count; ++i)
      if (syms[i] == keysym) return keycode;
  }
  return 0;
}

std::expected<KeymapFile, std::string> keymap_file(xkb_keymap* keymap) {
  std::unique_ptr<char, FreeText> text(xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1));
  if (!text) return std::unexpected("xkbcommon cannot write out the keymap");
  // Sealing has to be allowed at creation; otherwise the seals added below would be refused.
  KeymapFile file{UniqueFd(memfd_create("sonorix-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING))};
  if (file.fd.get() < 0)
    return std::unexpected(std::string("cannot make a keymap file: ") + std::strerror(errno));
  // The closing NUL is written and counted too, so a reader that maps the file finds a terminated
  // string. A text of 100 characters gives a size of 101.
  const std::size_t size = std::strlen(text.get()) + 1;
  if (auto written = write_all(file.fd.get(), text.get(), size); !written)
    return std::unexpected(written.error());
  // The compositor maps the file; sealed, it cannot change under the compositor's feet.
  fcntl(file.fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  file.size = static_cast<std::uint32_t>(size);
  return file;
}

}  // namespace sonorix::platform::wl

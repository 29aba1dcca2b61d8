/*
 * Loads shared libraries at run time and looks up their symbols, with the loader's message as the
 * error.
 */
#include <dlfcn.h>

#include "platform/shared_library.h"

namespace sonorix::platform {

std::expected<SharedLibrary, std::string> SharedLibrary::load(const char* file_name) {
  // RTLD_NOW makes unresolved functions fail here rather than at their first call.
  void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return std::unexpected(reason != nullptr ? std::string(reason)
                                             : std::string(file_name) + ": cannot be loaded");
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace sonorix::platform

#pragma once

#include <expected>
#include <string>

namespace sonorix::platform {

// A system library loaded while the app runs, when a feature first needs it, instead of at start.
// It stays loaded until the process ends.
class SharedLibrary {
 public:
  // Loads `file_name` (looked up the way the system looks up libraries), or says why it cannot.
  static std::expected<SharedLibrary, std::string> load(const char* file_name);

  // The address of `name` in the library, or null when it has no such symbol.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace sonorix::platform

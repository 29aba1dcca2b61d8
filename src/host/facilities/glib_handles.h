/*
 * Gives GLib objects an owner that frees them with the matching GLib function. ErrorOut joins such
 * an owner to C calls: it lends its own pointer and passes the result on when it is destroyed.
 */
#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace sonorix::host {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GKeyFileUnref {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using KeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileUnref>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Fills an ErrorPtr through the GError** out-parameter that GLib calls take.
class ErrorOut {
 public:
  explicit ErrorOut(ErrorPtr& owner) : owner_(owner) {}
  // For a temporary this runs at the end of the full expression, so an `if` body already sees the
  // error; a call that sets none clears the owner.
  ~ErrorOut() { owner_.reset(raw_); }
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  operator GError**() { return &raw_; }

 private:
  ErrorPtr& owner_;
  GError* raw_ = nullptr;
};

inline std::string error_text(const ErrorPtr& error) {
  return error ? std::string(error->message) : std::string("unknown error");
}

}  // namespace sonorix::host

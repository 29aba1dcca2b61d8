/*
 * Smart pointers for GLib objects, variants and errors, so that each early return releases what it
 * holds. They adopt the reference they are given without adding one; a borrowed pointer needs
 * g_object_ref first.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace sonorix::platform::linux_tray {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Owns one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value != nullptr) g_variant_unref(value);
  }
};

using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace sonorix::platform::linux_tray

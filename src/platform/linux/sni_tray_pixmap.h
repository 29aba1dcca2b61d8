#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/sni_gobject_ptr.h"

namespace sonorix::platform::linux_tray {

// Decodes a PNG image.
std::expected<GObjectPtr<GdkPixbuf>, std::string> decode_png(std::span<const unsigned char> png);

// The pixels as StatusNotifierItem wants them: ARGB32 in network byte order, not premultiplied.
std::vector<std::uint8_t> argb32_big_endian(GdkPixbuf* pixbuf);

// The "a(iiay)" value of an icon pixmap property holding one image.
GVariant* icon_pixmap_variant(GdkPixbuf* pixbuf);

}  // namespace sonorix::platform::linux_tray

/*
 * Turns PNG bytes into a pixbuf and a pixbuf into the D-Bus value of an icon property. Decoding
 * reports problems as text, while the conversions expect a valid pixbuf.
 */
#include "platform/linux/sni_tray_pixmap.h"

namespace sonorix::platform::linux_tray {

std::expected<GObjectPtr<GdkPixbuf>, std::string> decode_png(std::span<const unsigned char> png) {
  if (png.empty()) return std::unexpected(std::string("Failed to load the tray icon: no image"));
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::unexpected(std::string("Failed to load the tray icon: no PNG support"));
  GError* raw_error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw_error);
  GErrorPtr write_error(raw_error);
  // GLib requires a null error pointer on entry, and write_error already owns the earlier one.
  raw_error = nullptr;
  // Always close, even after a failed write: an open loader complains when it is finalized.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
  GErrorPtr close_error(raw_error);
  if (!written || !closed) {
    // The write error wins because it is the root cause; close gets no error slot after a failed
    // write.
    const GError* error = write_error ? write_error.get() : close_error.get();
    return std::unexpected("Failed to load the tray icon: " +
                           std::string(error ? error->message : "unreadable image"));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr)
    return std::unexpected(std::string("Failed to load the tray icon: empty image"));
  // The loader owns the pixbuf and is released on return, so the result needs a reference of its
  // own.
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// Moves alpha to the front: the RGBA bytes 10, 20, 30, 40 become 40, 10, 20, 30. Without an alpha
// channel the first byte is 255, fully opaque.
std::vector<std::uint8_t> argb32_big_endian(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    // Rows may be padded, so the step is the stride and not width times channels. With 3 channels
    // and a stride of 12, pixel x=1, y=2 starts at byte 2*12 + 1*3 = 27.
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guint8* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      out.push_back(alpha ? p[3] : 0xff);
      out.push_back(p[0]);
      out.push_back(p[1]);
      out.push_back(p[2]);
    }
  }
  return out;
}

GVariant* icon_pixmap_variant(GdkPixbuf* pixbuf) {
  const auto bytes = argb32_big_endian(pixbuf);
  // Copies the bytes, so the local vector may go when the function returns.
  GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add(&builder, "(ii@ay)", gdk_pixbuf_get_width(pixbuf),
                        gdk_pixbuf_get_height(pixbuf), data);
  return g_variant_builder_end(&builder);
}

}  // namespace sonorix::platform::linux_tray

#include "host/scheme_handler.h"

#include <libsoup/soup.h>

#include <string>

#include "core/app_config.h"
#include "host/bridge.h"

namespace sonorix::host {
namespace {

// The page runs only its own bundled script and reaches only its own origin (the bridge, its
// assets): no inline or evaluated script, no plug-ins, no forms, no framing. Text that comes from
// outside — transcripts, polish output, the history — can then never run as script, and a script
// slipped in some other way could send nothing elsewhere.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
    "media-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

}  // namespace

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_with_body(WebKitURISchemeRequest* request, guint status,
                      const std::string& content_type, std::string body) {
  auto* owned = new std::string(std::move(body));
  const auto size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer owner) { delete static_cast<std::string*>(owner); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Also as a header, so that fetch() sees the type (a blob of "/icon.png" is an image/png).
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

namespace {

bool on_bridge_path(std::string_view path) {
  return path.starts_with(Bridge::kBridgePath) &&
         path.substr(Bridge::kBridgePath.size()).starts_with('/');
}

void serve_asset(WebKitURISchemeRequest* request, const AssetCatalog& assets) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = assets.find(path);
  if (!asset) {
    finish_not_found(request, path);
    return;
  }
  finish_with_body(request, SOUP_STATUS_OK, asset->mime_type, std::move(asset->body));
}

}  // namespace

void AppScheme::serve(WebKitURISchemeRequest* request, gpointer self) {
  const auto& scheme = *static_cast<const AppScheme*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string origin = std::string(core::kAppOrigin) + "/";
  if (!std::string_view(uri).starts_with(origin)) return finish_not_found(request, path);
  if (!on_bridge_path(path)) return serve_asset(request, scheme.assets_);
  if (!scheme.bridge_) return finish_not_found(request, path);
  scheme.bridge_(request);
}

void AppScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, core::kAppScheme, serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, core::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, core::kAppScheme);
}

}  // namespace sonorix::host

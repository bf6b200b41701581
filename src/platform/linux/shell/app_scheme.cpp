#include "platform/linux/shell/app_scheme.hpp"

#include <fmt/core.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/shell/asset_names.hpp"
#include "platform/linux/shell/byte_range.hpp"

namespace skydrift::linux_shell {

using linux_common::adopt;

namespace {

// Pages may load only from the bundle (plus blobs and data they make themselves); inline
// scripts and styles of our own pages stay allowed.
constexpr const char* kContentPolicy =
    "default-src 'self' blob: data:; script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline'; connect-src 'self' blob: data:";

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void delete_owner(gpointer owner) {
  delete static_cast<std::shared_ptr<const void>*>(owner);
}

GBytes* slice_of(const Asset& asset, std::uint64_t first, std::uint64_t length) {
  auto* owner = new std::shared_ptr<const void>(asset.owner);
  return g_bytes_new_with_free_func(asset.bytes.data() + first, length, delete_owner, owner);
}

void answer(WebKitURISchemeRequest* request, const AssetLookup& lookup) {
  auto name = asset_name_of_url(webkit_uri_scheme_request_get_uri(request));
  if (!name) return fail(request, name.error());
  auto asset = lookup(*name);
  if (!asset) return fail(request, asset.error());

  const std::uint64_t size = asset->bytes.size();
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* range_header = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
  auto range = byte_range_of(range_header ? range_header : "", size);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "Content-Security-Policy", kContentPolicy);

  std::uint64_t first = 0;
  std::uint64_t length = size;
  guint status = 200;
  if (!range) {
    status = 416;
    length = 0;
    soup_message_headers_replace(headers, "Content-Range", fmt::format("bytes */{}", size).c_str());
  } else if (range->has_value()) {
    status = 206;
    first = (*range)->first;
    length = (*range)->last - first + 1;
    soup_message_headers_replace(
        headers, "Content-Range",
        fmt::format("bytes {}-{}/{}", first, (*range)->last, size).c_str());
  }
  soup_message_headers_replace(headers, "Content-Length", fmt::format("{}", length).c_str());

  GBytes* body = slice_of(*asset, first, length);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  answer(request, *static_cast<AssetLookup*>(data));
}

void delete_lookup(gpointer data) {
  delete static_cast<AssetLookup*>(data);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, AssetLookup lookup) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request,
                                         new AssetLookup(std::move(lookup)), delete_lookup);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kAppScheme);
}

}  // namespace skydrift::linux_shell

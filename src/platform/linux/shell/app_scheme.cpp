#include "platform/linux/shell/app_scheme.hpp"

#include <fmt/core.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/shell/asset_names.hpp"
#include "platform/web_assets/asset_response.hpp"

namespace skydrift::linux_shell {

using linux_common::adopt;

namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void delete_owner(gpointer owner) {
  delete static_cast<std::shared_ptr<const void>*>(owner);
}

GBytes* slice_of(const web_assets::AssetResponse& answered) {
  auto* owner = new std::shared_ptr<const void>(answered.owner);
  return g_bytes_new_with_free_func(answered.body.data(), answered.body.size(), delete_owner,
                                    owner);
}

void answer(WebKitURISchemeRequest* request, const AssetLookup& lookup) {
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* range_header = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
  const web_assets::AssetResponse answered =
      web_assets::answer_asset_request(webkit_uri_scheme_request_get_uri(request), kAppUrl,
                                       range_header ? range_header : "", lookup);
  // The engine takes a failed request as a missing resource; no page sees a 404 body.
  if (answered.status == 404) return fail(request, answered.why);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string content_type;
  for (const auto& [name, value] : answered.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") content_type = value;
  }
  GBytes* body = slice_of(answered);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  auto response = adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answered.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answered.status),
                                        nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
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

/*
 * Answers a request on the program's own scheme. It checks that the address is local, maps the
 * rest of the address to a path, and asks `serve` for the carried file. On success it sends the
 * body with status 200, an explicit Content-Type and an optional Content-Security-Policy header. A
 * foreign host or an unreadable file finishes the request with a not-found error instead.
 */
#include "scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "origin.hpp"

namespace shell {

void answer_scheme_request(WebKitURISchemeRequest* request, const CarriedFiles& files, std::string_view csp) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // Every refusal is a not-found error whose message is `why`; the error is freed once the request
  // has been finished with it.
  auto refuse = [request](const char* why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (!is_local_url(uri)) return refuse("unknown host");
  // `rest` is what follows the origin; a leading slash is added when missing, so "app.js" becomes
  // "/app.js" and an empty rest becomes "/".
  std::string rest = uri.substr(kLocalOrigin.size());
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  std::optional<ServedFile> served = serve(files, rest, csp);
  if (!served) return refuse("the carried file could not be read");
  ServedFile& file = *served;

  // `g_bytes_new` copies the body, so the stream does not depend on `file` outliving this call.
  GBytes* bytes = g_bytes_new(file.body.data(), file.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file.body.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file.content_type.c_str());
  // The header set replaces every header, Content-Type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file.content_type.c_str());
  if (file.csp) soup_message_headers_append(headers, "Content-Security-Policy", file.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's own references, which the three constructors above returned.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace shell

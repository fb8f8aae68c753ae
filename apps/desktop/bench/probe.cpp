// A GTK module for the benchmarks: loaded into a WebKitGTK program through
// GTK_MODULES, it waits for the first web view's load to finish, runs the
// body of the async function in the file LINTARA_BENCH_PROBE_SCRIPT names
// (page-report.js) in the page, and writes its answer as one line
// "lintara-probe <text>" to standard error.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool reported = false;

void on_report(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "lintara-probe {\"error\":\"%s\"}\n", error != nullptr ? error->message : "unknown");
    if (error != nullptr) g_error_free(error);
  } else {
    char* text = jsc_value_to_string(value);
    std::fprintf(stderr, "lintara-probe %s\n", text);
    g_free(text);
    g_object_unref(value);
  }
  std::fflush(stderr);
}

gboolean on_load_changed(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (reported || count < 2) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  const auto event = static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1]));
  if (event != WEBKIT_LOAD_FINISHED) return TRUE;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || g_str_has_prefix(uri, "about:")) return TRUE;
  reported = true;
  const char* path = std::getenv("LINTARA_BENCH_PROBE_SCRIPT");
  gchar* script = nullptr;
  if (path == nullptr || !g_file_get_contents(path, &script, nullptr, nullptr)) {
    std::fprintf(stderr, "lintara-probe {\"error\":\"LINTARA_BENCH_PROBE_SCRIPT unreadable\"}\n");
    return FALSE;
  }
  webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_report, nullptr);
  return FALSE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  const guint signal = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(signal, 0, on_load_changed, nullptr, nullptr);
}

// Owning pointers for GObject and GLib handles.
#pragma once

#include <glib-object.h>

#include <memory>

namespace shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};

/// Owns one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes a new reference (for borrowed pointers).
template <class T>
GObjectPtr<T> ref_object(T* p) {
  return GObjectPtr<T>(p != nullptr ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* p) const {
    if (p != nullptr) g_bytes_unref(p);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace shell

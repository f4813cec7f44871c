#pragma once

// Owners for the GLib, GTK and WebKit objects the host holds. Each one releases exactly the
// reference it was given: wrap a "transfer full" result straight away, and take an extra reference
// (g_object_ref) before wrapping an object that is only borrowed.

#include <glib-object.h>
#include <memory>

namespace brindle {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to a borrowed object; a floating reference is sunk.
template <typename T> GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Receives a GError through an out parameter: call(function(..., error.out())).
class ErrorSlot {
  public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;

    GError** out() { return &m_error; }
    const GError* get() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    const char* message() const { return m_error ? m_error->message : ""; }
    ~ErrorSlot() {
        if (m_error)
            g_error_free(m_error);
    }

  private:
    GError* m_error = nullptr;
};

} // namespace brindle

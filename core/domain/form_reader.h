#pragma once

#include "core/store/value.h"

#include <string>

namespace brindle {

// Reads the members of a form state sent by the page. A missing or null member reads as empty; a
// member of another kind than expected fails with the form's "could not be read" message.
class FormReader {
  public:
    explicit constexpr FormReader(const char* unreadable) : m_unreadable(unreadable) {}

    std::string text(const Json& object, const char* name) const;
    // A number input's value may arrive as a number; it counts as its text.
    std::string number_text(const Json& object, const char* name) const;
    int integer(const Json& object, const char* name, int fallback) const;
    const Json& object(const Json& object, const char* name) const;
    const Json& array(const Json& object, const char* name) const;
    // Fails unless `value` is an object.
    const Json& require_object(const Json& value) const;

    [[noreturn]] void fail() const;

  private:
    const char* m_unreadable;
};

} // namespace brindle

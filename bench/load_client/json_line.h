/*
 * Declares a chainable JSON line builder; the const char* overload keeps string literals from
 * converting to the bool overload, and the int overload keeps ints from being ambiguous between
 * long and double.
 */
#pragma once

#include <string>
#include <string_view>

namespace bench {

// Builds one JSON object on one line: {"a":1,"b":"x"}.
class JsonLine {
  public:
    JsonLine& add(std::string_view key, std::string_view value);
    JsonLine& add(std::string_view key, const char* value) {
        return add(key, std::string_view(value));
    }
    JsonLine& add(std::string_view key, double value);
    JsonLine& add(std::string_view key, long value);
    JsonLine& add(std::string_view key, int value) { return add(key, static_cast<long>(value)); }
    JsonLine& add(std::string_view key, bool value);
    std::string text() const { return text_ + "}"; }

  private:
    void key(std::string_view name);
    std::string text_ = "{";
};

}  // namespace bench

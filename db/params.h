#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace db {

// One parameter of a query: a name (empty for a plain "?") and a typed value,
// null until set.
class Param {
  public:
    explicit Param(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const Value& value() const { return value_; }
    bool isNull() const { return db::isNull(value_); }

    void setValue(Value value) { value_ = std::move(value); }
    void setNull() { value_ = {}; }
    void setAsInteger(std::int64_t value) { value_ = value; }
    void setAsFloat(double value) { value_ = value; }
    void setAsString(std::string value) { value_ = std::move(value); }
    void setAsDate(std::chrono::year_month_day value) { value_ = value; }
    void setAsBlob(std::string bytes) { value_ = Bytes{std::move(bytes)}; }

  private:
    std::string name_;
    Value value_;
};

// The parameters of a statement text: each name once (found without regard
// to case), and each plain "?" as a parameter of its own, in the order of
// their first appearance.
class Params {
  public:
    size_t count() const { return params_.size(); }
    Param& at(size_t index) { return params_.at(index); }
    const Param& at(size_t index) const { return params_.at(index); }
    // Throws DatabaseError "Parameter '<name>' nicht gefunden".
    Param& byName(std::string_view name);
    Param* find(std::string_view name);

    // Takes the placeholders of a new text; named parameters that stay keep
    // their values.
    void rebuild(const std::vector<std::string>& placeholders);
    // The value for each placeholder of the text, in order.
    std::vector<Value> values() const;

  private:
    std::vector<Param> params_;
    std::vector<size_t> slots_;  // parameter index of each placeholder
};

}  // namespace db

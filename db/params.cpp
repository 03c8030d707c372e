/*
 * Keeps a statement's parameters and maps each placeholder to one parameter. A repeated name
 * shares a single Param, while each plain "?" gets a Param of its own. values() then lists one
 * value per placeholder, in text order, for the statement call.
 */
#include "db/params.h"

#include "db/errors.h"
#include "db/names.h"

namespace db {

Param* Params::find(std::string_view name) {
    for (Param& param : params_)
        if (!param.name().empty() && sameName(param.name(), name)) return &param;
    return nullptr;
}

Param& Params::byName(std::string_view name) {
    if (Param* param = find(name)) return *param;
    throw DatabaseError("Parameter '" + std::string(name) + "' nicht gefunden");
}

void Params::rebuild(const std::vector<std::string>& placeholders) {
    // The old parameters are kept only so that named values can be carried over below.
    std::vector<Param> old = std::move(params_);
    params_.clear();
    slots_.clear();
    for (const std::string& name : placeholders) {
        if (!name.empty()) {
            if (Param* known = find(name)) {
                // For example, "A = :x OR B = :x AND C = ?" gives the parameters x and "" and the
                // slots 0, 0, 1.
                slots_.push_back(static_cast<size_t>(known - params_.data()));
                continue;
            }
        }
        Param param(name);
        if (!name.empty()) {
            for (const Param& before : old)
                if (sameName(before.name(), name)) param.setValue(before.value());
        }
        slots_.push_back(params_.size());
        params_.push_back(std::move(param));
    }
}

std::vector<Value> Params::values() const {
    std::vector<Value> values;
    values.reserve(slots_.size());
    // A parameter used in several places puts its value into each of them.
    for (size_t slot : slots_) values.push_back(params_[slot].value());
    return values;
}

}  // namespace db

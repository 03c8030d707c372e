/*
 * Ties a page to its session. The constructor takes the page number from the session, own
 * registers each control under its design name, and showForm passes a new page to the session.
 */
#include "web/page/form.h"

#include <stdexcept>

#include "web/page/control.h"
#include "web/page/session.h"

namespace web {

// The page is its own container, so Container gets a reference to this Form before the Form's
// members are set, and only stores it.
Form::Form(Session& session) : Container(*this), session_(session), id_(session.newFormId()) {}

Form::~Form() = default;

void Form::setDesignSize(int width, int height) {
    designWidth_ = width;
    designHeight_ = height;
}

Control* Form::findControl(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void Form::own(std::unique_ptr<Control> control) {
    const std::string& name = control->name();
    // Empty names, names starting with '_' and names already on the page are refused.
    if (name.empty() || name.front() == '_')
        throw std::logic_error("control name '" + name + "' is not a design name");
    if (!byName_.emplace(name, control.get()).second)
        throw std::logic_error("control name '" + name + "' is used twice on the page");
    controls_.push_back(std::move(control));
}

void Form::showForm(std::unique_ptr<Form> page) {
    session_.pushForm(std::move(page));
}

}  // namespace web

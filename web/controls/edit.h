#pragma once

#include <cstddef>
#include <string>

#include "web/page/control.h"
#include "web/page/event.h"

namespace web {

// A one-line text entry.
class Edit : public Control {
  public:
    Edit(Container& parent, std::string name);

    void setText(std::string text) {
        text_ = std::move(text);
        lengthRefused_ = false;
    }
    const std::string& text() const { return text_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    // Enter in the entry clicks this button (named by its id), as a form's
    // default button does.
    void setDefaultButton(const Control* button) { defaultButton_ = button; }
    // The most characters the entry takes (0: any number). The page asks
    // the browser to stop there; a longer posted value is not taken, the
    // entry keeps its text and lengthRefused() tells the page's handler.
    void setMaxLength(std::size_t characters) { maxLength_ = characters; }
    std::size_t maxLength() const { return maxLength_; }
    // Whether the last value posted was longer than maxLength().
    bool lengthRefused() const { return lengthRefused_; }

    // An address of this site that answers suggestions for what is typed
    // (JSON, see the page script): the page script then makes the entry a
    // combobox that offers them. Empty for none.
    void setSuggestionsAddress(std::string address) { suggestions_ = std::move(address); }

    // The first change the visitor makes tells the server at once, without
    // posting or redrawing the page.
    template <class T>
    void onAsyncChange(T* page, void (T::*handler)()) {
        asyncChange_.connect(page, handler);
    }

  protected:
    std::string elementTag() const override { return "input"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;
    bool fireAsyncChange() override;

    // The value written into the page.
    virtual std::string shownText() const { return text_; }

  private:
    std::string text_;
    bool readOnly_ = false;
    const Control* defaultButton_ = nullptr;
    std::size_t maxLength_ = 0;
    bool lengthRefused_ = false;
    std::string suggestions_;
    Event<> asyncChange_;
};

// A one-line entry whose input is masked. What it holds is never written
// back into the page.
class PasswordEdit : public Edit {
  public:
    using Edit::Edit;

  protected:
    void fill(HtmlElement& element) override;
    std::string shownText() const override { return {}; }
};

}  // namespace web

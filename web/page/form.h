#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/page/container.h"
#include "web/page/event.h"

namespace web {

class Session;

// Base of every page. A page is created for one session, builds its
// controls in its constructor and connects their events to its member
// functions. The framework runs its hooks: creation (once, before it is first
// shown), show (each time it becomes the visitor's current page), render
// (before every answer, after the event) and destruction (when it is freed).
class Form : public Container {
  public:
    explicit Form(Session& session);
    ~Form() override;

    Session& session() const { return session_; }
    // Number of the page within its session; changes with every new page.
    int id() const { return id_; }

    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }
    // The page's level-one heading: read by screen readers and other
    // assistive software, not shown (the layout has no place for it).
    void setHeading(std::string heading) { heading_ = std::move(heading); }
    const std::string& heading() const { return heading_; }
    // The size the page was designed for: the page never shrinks below it.
    void setDesignSize(int width, int height);
    int designWidth() const override { return designWidth_; }
    int designHeight() const { return designHeight_; }
    void setColor(std::string color) { color_ = std::move(color); }
    const std::string& color() const { return color_; }

    template <class T>
    void onCreate(T* page, void (T::*handler)()) {
        create_.connect(page, handler);
    }
    template <class T>
    void onShow(T* page, void (T::*handler)()) {
        show_.connect(page, handler);
    }
    template <class T>
    void onRender(T* page, void (T::*handler)()) {
        render_.connect(page, handler);
    }
    template <class T>
    void onDestroy(T* page, void (T::*handler)()) {
        destroy_.connect(page, handler);
    }

    // Creates a page of type F for this session and shows it: after its
    // creation hook it becomes the visitor's current page and the answer to
    // the request.
    template <class F, class... Args>
    F& showNew(Args&&... args) {
        auto page = std::make_unique<F>(session_, std::forward<Args>(args)...);
        F& ref = *page;
        showForm(std::move(page));
        return ref;
    }

    // The release operation: once the running handler returns, the page is
    // freed and the page beneath it becomes current again and runs its show
    // step. The first page of a session is never released.
    void release() { released_ = true; }
    bool released() const { return released_; }

    Control* findControl(std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  private:
    friend class Container;
    friend class PageDriver;
    friend class Session;

    void showForm(std::unique_ptr<Form> page);
    void own(std::unique_ptr<Control> control);

    Session& session_;
    int id_;
    std::string title_;
    std::string heading_;
    std::string color_;
    int designWidth_ = 0;
    int designHeight_ = 0;
    bool released_ = false;
    Event<> create_, show_, render_, destroy_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<std::string, Control*, std::less<>> byName_;
};

}  // namespace web

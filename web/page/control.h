#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

class Container;
class Form;
class HtmlElement;

// How a control takes its place in its container: at its own position, or
// stuck to one edge (top, bottom, left, right) or filling what is left.
enum class Align { None, Top, Bottom, Left, Right, Client };

// Where a control is drawn, in pixels within its container; computed by the
// container from the control's position, size, alignment and anchors.
struct Box {
    std::optional<int> left, top, right, bottom, width, height;
};

// Base of every control: a design name unique within its page, position and
// size, alignment, visibility, enabled state and hint. Controls are owned by
// their page; pages keep plain pointers to them.
class Control {
  public:
    Control(Container& parent, std::string name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Container& parent() const { return parent_; }
    Form& form() const;

    void setBounds(int left, int top, int width, int height);
    void setLeft(int left) { left_ = left; }
    void setTop(int top) { top_ = top; }
    void setWidth(int width) { width_ = width; }
    void setHeight(int height) { height_ = height; }
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setAlign(Align align) { align_ = align; }
    Align align() const { return align_; }
    // The control keeps its distance to the right edge of its container
    // instead of its distance to the left edge.
    void setAnchorRight(bool anchorRight) { anchorRight_ = anchorRight; }
    bool anchorRight() const { return anchorRight_; }

    void setVisible(bool visible) { visible_ = visible; }
    bool visible() const { return visible_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    // Enabled itself and inside enabled regions only.
    bool effectivelyEnabled() const;

    // Shown by the browser as a tooltip.
    void setHint(std::string hint) { hint_ = std::move(hint); }
    const std::string& hint() const { return hint_; }

    // Below 800 CSS pixels the page drops the placed layout and stacks its
    // controls in one column, each container's in the order of this number
    // (equal numbers in the order they were added); wider screens ignore it.
    void setNarrowOrder(int order) { narrowOrder_ = order; }
    int narrowOrder() const { return narrowOrder_; }
    // Shown on narrow screens only; on wider ones it takes no room and only
    // assistive software finds it (a label the placed layout has no room for).
    void setNarrowOnly(bool narrowOnly) { narrowOnly_ = narrowOnly; }
    bool narrowOnly() const { return narrowOnly_; }
    // On narrow screens hidden behind the fold button before it in its
    // container (see FoldButton) until the visitor opens the fold.
    void setNarrowFolded(bool folded) { narrowFolded_ = folded; }
    bool narrowFolded() const { return narrowFolded_; }
    // The height a picture takes on narrow screens, its width following
    // (0: as wide as the column allows).
    void setNarrowHeight(int height) { narrowHeight_ = height; }
    int narrowHeight() const { return narrowHeight_; }

  protected:
    // Which element the control is drawn as, and how it fills that element;
    // the base class has already set its id, position, size and hint.
    virtual std::string elementTag() const = 0;
    virtual void fill(HtmlElement& element) = 0;

    // First phase of a post: the value the browser sent for this control.
    // Called only for a control that was drawn and is enabled.
    virtual void applyPostedValue(std::string_view /*value*/) {}

    // Second phase: runs the handler of the posted event. Returns false when
    // the control offers no such event (or not with this argument).
    virtual bool fireEvent(std::string_view /*argument*/) { return false; }
    // The asynchronous change event: runs without redrawing the page.
    virtual bool fireAsyncChange() { return false; }

    // False for a control whose size is left to the browser.
    virtual bool writesSize() const { return true; }

    // True when the control was drawn in the page's last answer.
    bool wasRendered() const { return rendered_; }

  private:
    friend class Container;
    friend class PageDriver;

    void render(HtmlElement& element, const Box& box);

    Container& parent_;
    std::string name_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    Align align_ = Align::None;
    bool anchorRight_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    bool rendered_ = false;
    bool narrowOnly_ = false;
    bool narrowFolded_ = false;
    int narrowOrder_ = 0;
    int narrowHeight_ = 0;
    std::string hint_;
};

}  // namespace web

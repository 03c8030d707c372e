/*
 * Places a container's controls and draws them. adopt hands each new control to the page, which
 * owns it, and keeps a plain pointer in child order. renderChildren turns each visible child's
 * alignment, or its own bounds, into a Box and then draws the child into a new element of its tag.
 */
#include "web/page/container.h"

#include <algorithm>

#include "web/page/control.h"
#include "web/page/form.h"
#include "web/page/html_element.h"

namespace web {

void Container::adopt(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    // The page takes ownership first. If it rejects the name it throws, the pointer is never
    // added, and children_ is left holding no pointer to a freed control.
    form_.own(std::move(control));
    children_.push_back(raw);
}

int Container::renderChildren(HtmlElement& element) {
    struct {
        int top = 0, bottom = 0, left = 0, right = 0;
    } used;
    int minHeight = 0;
    std::vector<Box> boxes(children_.size());

    // The bands run in this order so that left and right controls see the final top and bottom
    // heights, and a fill control gets what all four leave. Example: tops of 30 and 20 and a
    // bottom of 40 make used.top 50 and used.bottom 40; a fill control of height 100 then gives
    // minHeight 190.
    for (Align band : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const Control& c = *children_[i];
            if (!c.visible() || c.align() != band) continue;
            Box& box = boxes[i];
            switch (band) {
                case Align::Top:
                    box.left = 0, box.right = 0, box.top = used.top, box.height = c.height();
                    used.top += c.height();
                    break;
                case Align::Bottom:
                    box.left = 0, box.right = 0, box.bottom = used.bottom, box.height = c.height();
                    used.bottom += c.height();
                    break;
                case Align::Left:
                    box.left = used.left, box.top = used.top, box.bottom = used.bottom,
                    box.width = c.width();
                    used.left += c.width();
                    break;
                case Align::Right:
                    box.right = used.right, box.top = used.top, box.bottom = used.bottom,
                    box.width = c.width();
                    used.right += c.width();
                    break;
                default:
                    box.left = used.left, box.right = used.right, box.top = used.top,
                    box.bottom = used.bottom;
                    minHeight = std::max(minHeight, used.top + used.bottom + c.height());
            }
        }
    }
    // When no fill control is visible, this still covers the top and bottom bands.
    minHeight = std::max(minHeight, used.top + used.bottom);

    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control& c = *children_[i];
        if (!c.visible()) continue;
        Box& box = boxes[i];
        if (c.align() == Align::None) {
            box.top = c.top();
            // Example: with a design width of 800, a left of 700 and a width of 80, right becomes
            // 20.
            if (c.anchorRight())
                box.right = designWidth() - c.left() - c.width();
            else
                box.left = c.left();
            // A zero size leaves that side of the box unset.
            if (c.width() > 0) box.width = c.width();
            if (c.height() > 0) box.height = c.height();
        }
        // Children are drawn in the order they were added, not in band order.
        c.render(element.add(c.elementTag()), box);
    }
    return minHeight;
}

}  // namespace web

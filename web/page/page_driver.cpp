/*
 * Drives one request's page cycle over a session's active form. isCurrent matches a post to the
 * latest render, applyValues fills controls, fireEvent or fireAsyncChange runs a handler,
 * settlePages frees released pages and shows the next one, and renderPage writes the whole
 * document. renderPage clears every control's rendered_ flag before drawing, and the post methods
 * skip any control whose flag is unset. Each page step runs through guarded, which turns a throw
 * into a session error report. The search link text is shared by all sessions.
 */
#include "web/page/page_driver.h"

#include <algorithm>

#include "web/page/client_assets.h"
#include "web/page/control.h"
#include "web/page/form.h"
#include "web/page/form_values.h"
#include "web/page/html_element.h"
#include "web/page/html_escape.h"
#include "web/page/page_texts.h"
#include "web/page/session.h"

namespace web {
namespace {

// Returns nullptr when the name matches no control, or when the control is hidden or not
// effectively enabled; callers add the rendered_ check.
Control* eventTarget(Form& form, std::string_view name) {
    Control* control = form.findControl(name);
    if (!control || !control->visible() || !control->effectivelyEnabled()) return nullptr;
    return control;
}

// The head link of the OpenSearch description; written once before serving.
std::string searchDescriptionLink;

}  // namespace

// Clearing first makes this call replace any earlier links instead of adding to them.
void PageDriver::setSearchDescription(std::string address, std::string title) {
    searchDescriptionLink.clear();
    addSearchDescription(std::move(address), std::move(title));
}

void PageDriver::addSearchDescription(std::string address, std::string title) {
    // An empty address adds nothing, so a title alone never makes a link; both values sit in
    // double quotes and are escaped as attributes.
    if (address.empty()) return;
    searchDescriptionLink +=
        "<link rel=\"search\" type=\"application/opensearchdescription+xml\" href=\"";
    html::escapeInto(searchDescriptionLink, address, html::Rule::Attribute);
    searchDescriptionLink += "\" title=\"";
    html::escapeInto(searchDescriptionLink, title, html::Rule::Attribute);
    searchDescriptionLink += "\">";
}

// The post must name the active form, the form last rendered and the session's current render
// count, so a post from render 4 when the count is 5, or from a page since replaced, does not
// match.
bool PageDriver::isCurrent(const Session& session, int formId, int renderNumber) {
    const Form* active = session.activeForm();
    return active && active->id() == formId && session.renderedFormId() == formId &&
           session.renderCount() == renderNumber;
}

void PageDriver::applyValues(Form& form, const FormValues& values) {
    for (const auto& control : form.controls()) {
        // A value posted for a control that is not flagged as drawn, not visible or not enabled is
        // dropped; a control with no posted value is left unchanged.
        if (!control->rendered_ || !control->visible() || !control->effectivelyEnabled()) continue;
        if (const std::string* value = values.find(control->name()))
            control->applyPostedValue(*value);
    }
}

bool PageDriver::fireEvent(Form& form, std::string_view name, std::string_view argument) {
    Control* control = eventTarget(form, name);
    return control && control->rendered_ && control->fireEvent(argument);
}

bool PageDriver::fireAsyncChange(Form& form, std::string_view name) {
    Control* control = eventTarget(form, name);
    return control && control->rendered_ && control->fireAsyncChange();
}

// A std::exception is reported as it is; anything else thrown is reported as a runtime_error
// carrying the configured unknown-error text.
bool PageDriver::guarded(Session& session, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        session.reportError(error);
    } catch (...) {
        session.reportError(std::runtime_error(pageTexts().unknownError));
    }
    return false;
}

void PageDriver::settlePages(Session& session) {
    // A show step may itself open or release a page; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        while (std::unique_ptr<Form> released = session.takeReleasedForm())
            guarded(session, [&] { released->destroy_(); });
        Form* active = session.takeFormToShow();
        if (!active) return;
        guarded(session, [&] { active->show_(); });
    }
}

std::string PageDriver::renderPage(Session& session) {
    Form& form = *session.activeForm();
    // A failing render step is reported, but the page is still written from the form's current
    // state.
    guarded(session, [&] { form.render_(); });

    // Cleared before drawing, so only controls the drawing below flags again count as drawn for
    // the next post.
    for (const auto& control : form.controls()) control->rendered_ = false;
    // The number goes into the hidden _render field, which lets isCurrent match the next post to
    // this render.
    int renderNumber = session.countRender(form.id());

    HtmlElement page("form");
    page.attr("id", "tx-form");
    page.attr("method", "post");
    page.attr("action", "/");
    page.attr("autocomplete", "off");
    auto hidden = [&page](const char* name, const std::string& value) {
        page.add("input").attr("type", "hidden").attr("name", name).attr("value", value);
    };
    hidden("_page", std::to_string(form.id()));
    hidden("_render", std::to_string(renderNumber));
    hidden("_ev", "");
    hidden("_arg", "");
    // The first submit button is the one Enter would press in a text entry:
    // a disabled one makes Enter post nothing.
    page.add("button")
        .attr("type", "submit")
        .flag("disabled")
        .flag("hidden")
        .attr("tabindex", "-1");

    // The page is the document's main landmark; its heading, if the page
    // names one, is for assistive software only.
    HtmlElement& area = page.add("main");
    area.addClass("tx-page");
    if (!form.heading().empty()) area.add("h1").addClass("tx-hidden").text(form.heading());
    if (!form.color().empty()) area.style("background", form.color());
    if (form.designWidth() > 0) area.stylePx("min-width", form.designWidth());
    // The larger of the children's height and the design height wins: children needing 480 against
    // a design height of 600 give 600px.
    int minHeight = form.renderChildren(area);
    area.stylePx("min-height", std::max(minHeight, form.designHeight()));

    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    html::escapeInto(html, pageTexts().language, html::Rule::Attribute);
    html +=
        "\" class=\"tx-busy\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
    // An empty title becomes one space, so the title element always has text.
    html::escapeInto(html, form.title().empty() ? " " : form.title());
    html += "</title>";
    html += searchDescriptionLink;
    html += "<link rel=\"stylesheet\" href=\"";
    html += clientStyle().url;
    html += "\"><script src=\"";
    html += clientScript().url;
    html += "\" defer></script></head><body>";
    page.writeTo(html);

    // Messages are taken from the session only here; each becomes a hidden entry whose data-kind
    // marks a box or a note.
    if (std::vector<Session::Message> messages = session.takeMessages(); !messages.empty()) {
        HtmlElement queue("div");
        const PageTexts& texts = pageTexts();
        queue.attr("id", "tx-queue")
            .flag("hidden")
            .attr("data-button", texts.messageBoxButton)
            .attr("data-label", texts.messageBoxLabel);
        for (const auto& message : messages)
            queue.add("div")
                .attr("data-kind", message.modal ? "box" : "note")
                .textWithBreaks(message.text);
        queue.writeTo(html);
    }
    html += "<div id=\"tx-lock\"></div></body></html>\n";
    return html;
}

}  // namespace web

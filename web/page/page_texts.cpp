#include "web/page/page_texts.h"

#include <atomic>
#include <list>
#include <mutex>

#include "web/page/html_escape.h"

namespace web {
namespace {

struct TextStore {
    std::mutex mutex;
    // Every set of texts handed over stays alive, so that a reference a
    // request still holds never dangles; they are few (one per start).
    std::list<PageTexts> kept{PageTexts{}};
    std::atomic<const PageTexts*> current{&kept.front()};
};

TextStore& store() {
    static TextStore instance;
    return instance;
}

}  // namespace

void usePageTexts(const PageTexts& texts) {
    TextStore& s = store();
    std::lock_guard guard(s.mutex);
    for (const PageTexts& kept : s.kept)
        if (kept == texts) {
            s.current.store(&kept);
            return;
        }
    s.current.store(&s.kept.emplace_back(texts));
}

const PageTexts& pageTexts() {
    return *store().current.load();
}

std::string ownPageStart(std::string_view title) {
    std::string start = "<!DOCTYPE html>\n<html lang=\"";
    html::escapeInto(start, pageTexts().language, html::Rule::Attribute);
    start += "\"><head><meta charset=\"utf-8\"><title>";
    html::escapeInto(start, title);
    start += "</title></head><body>";
    return start;
}

}  // namespace web

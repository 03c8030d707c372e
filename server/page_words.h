#pragma once

#include "web/page/page_texts.h"

namespace server {

// The catalogue's German words for what the framework shows on its own
// (the busy and cross-site pages, the language of every page, its error
// texts). The server controller hands them to the framework at start.
web::PageTexts germanPageTexts();

}  // namespace server

// Every text goes into a page through one escaping module; the small
// helpers around requests (form data, gzip negotiation) are checked here too.
#include <gtest/gtest.h>

#include "web/http/gzip.h"
#include "web/page/form_values.h"
#include "web/page/html_element.h"
#include "web/page/html_escape.h"

namespace {

using web::html::Rule;

TEST(HtmlEscape, EachRuleEscapesWhatItMust) {
    struct Case {
        const char* text;
        Rule rule;
        const char* expected;
    };
    // Text escapes <, > and &; Attribute also escapes both kinds of quote. TextWithBreaks turns
    // each CR LF, LF CR, lone CR or lone LF into one <br>, so \n\n gives two. An existing entity
    // is escaped again, and non-ASCII UTF-8 passes through unchanged.
    const Case cases[] = {
        {"a < b & c > d", Rule::Text, "a &lt; b &amp; c &gt; d"},
        {"\"quoted\" 'single'", Rule::Text, "\"quoted\" 'single'"},
        {"\"quoted\" 'single'", Rule::Attribute, "&quot;quoted&quot; &#39;single&#39;"},
        {"<script>alert(1)</script>", Rule::Attribute, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"&amp;", Rule::Text, "&amp;amp;"},
        {"line\nline", Rule::Text, "line\nline"},
        {"a\nb", Rule::TextWithBreaks, "a<br>b"},
        {"a\r\nb", Rule::TextWithBreaks, "a<br>b"},
        {"a\n\rb", Rule::TextWithBreaks, "a<br>b"},
        {"a\rb", Rule::TextWithBreaks, "a<br>b"},
        {"a\n\nb", Rule::TextWithBreaks, "a<br><br>b"},
        {"\n\r<x>\n\r", Rule::TextWithBreaks, "<br>&lt;x&gt;<br>"},
        {"Müller ß €", Rule::Attribute, "Müller ß €"},
        {"", Rule::Text, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(web::html::escape(c.text, c.rule), c.expected) << c.text;
    // A NUL byte becomes the UTF-8 replacement character under the default rule. The literal is
    // split because \xBD followed by b would be read as one longer hex escape.
    EXPECT_EQ(web::html::escape(std::string_view("a\0b", 3)),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(HtmlElement, EscapesAttributesAndTextButNotMarkup) {
    web::HtmlElement element("div");
    // attr, style and addClass return the element, so the calls chain.
    element.attr("title", "\"><script>").style("left", "1px").addClass("x");
    element.text("<b>").markup("<i>ok</i>");
    element.add("input").attr("value", "a&b");
    // class is written before the other attributes whatever the call order, and style entries are
    // gathered into one attribute. Text is escaped, markup is not, and the input has no closing
    // tag.
    EXPECT_EQ(
        element.str(),
        "<div class=\"x\" title=\"&quot;&gt;&lt;script&gt;\" style=\"left:1px;\">&lt;b&gt;<i>ok</i>"
        "<input value=\"a&amp;b\"></div>");
}

TEST(FormValues, DecodesFieldsAndRefusesBrokenOnes) {
    // Plus becomes a space and %26 becomes &. A repeated name keeps its last value, a name without
    // '=' still counts as present, and %C3%BC decodes to ü.
    web::FormValues values = web::FormValues::parse("a=1&b=x+y%26z&c=&d&a=2&e=%C3%BC");
    EXPECT_EQ(values.get("a"), "2");
    EXPECT_EQ(values.get("b"), "x y&z");
    EXPECT_EQ(values.get("c"), "");
    EXPECT_NE(values.find("d"), nullptr);
    EXPECT_EQ(values.get("e"), "\u00fc");
    EXPECT_EQ(values.find("f"), nullptr);
    EXPECT_EQ(values.getInt("a", -1), 2);
    // A value that is not a number gives back the default.
    EXPECT_EQ(values.getInt("b", -1), -1);
    // A lone %, a short escape, a non-hex escape and a byte that is not valid UTF-8 each throw
    // BadRequest.
    for (const char* broken : {"a=%", "a=%4", "a=%zz", "a=%ff"})
        EXPECT_THROW(web::FormValues::parse(broken), web::BadRequest) << broken;
}

TEST(Gzip, NegotiatesByAcceptEncoding) {
    struct Case {
        const char* header;
        bool gzip;
    };
    // gzip counts unless its q is zero, however many zeros are written. * accepts it, and x-gzip
    // or other codings do not.
    const Case cases[] = {{"gzip", true},
                          {"gzip, deflate, br", true},
                          {"br;q=1.0, gzip;q=0.8", true},
                          {"deflate", false},
                          {"", false},
                          {"gzip;q=0", false},
                          {"gzip;q=0.000", false},
                          {"*", true},
                          {"x-gzip", false}};
    for (const Case& c : cases) EXPECT_EQ(web::acceptsGzip(c.header), c.gzip) << c.header;
    // 1f 8b is the gzip magic number at the start of every gzip stream.
    EXPECT_EQ(web::gzipCompress("hello").substr(0, 2), "\x1f\x8b");
}

}  // namespace

#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// No changed fields: a default that is no temporary (see fieldsOf).
extern const FormFields kNoChanges;

// What a browser would post from the page's form: hidden fields, enabled
// text and password entries, text areas and the selected item of each
// drop-down list, in page order. Attribute values are unescaped.
FormFields formFields(std::string_view html);

// Fields from name/value pairs. A plain function on purpose: g++ 12 cannot
// keep a braced list's array alive across a co_await.
FormFields fieldsOf(std::string name, std::string value);
FormFields fieldsOf(std::string name, std::string value, std::string name2, std::string value2);

// Sets a field, adding it when the page has none of that name.
void setField(FormFields& fields, std::string_view name, std::string value);

// application/x-www-form-urlencoded text of the fields.
std::string urlEncoded(const FormFields& fields);

// The data-arg values of the elements whose click posts event control
// (the title links of a grid: "c0:<ID>"), in page order.
std::vector<std::string> clickArguments(std::string_view html, std::string_view control);

// The texts of the message boxes and notifications queued on the page.
std::vector<std::string> queuedMessages(std::string_view html);

// Text with the page's five character references resolved.
std::string unescapeHtml(std::string_view text);

}  // namespace bench

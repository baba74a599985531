// Reading the login banner's page as text, free of any widget: the login
// window shows the banner only when the page carries its marker element.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether some tag of the HTML text has an id or name attribute equal to
// `name` (attribute names in any case; the value quoted or not).
bool HtmlHasNamedElement(std::string_view html, std::string_view name);

// The src attributes of the page's img tags, in order, as written.
std::vector<std::string> HtmlImageSources(std::string_view html);

// The character set a page declares in its Content-Type header value or, when
// that has none, in a meta tag; empty when neither says.
std::string HtmlCharset(std::string_view contentType, std::string_view html);

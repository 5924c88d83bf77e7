#pragma once
// Markup cleaning with HTML Tidy: any HTML in, XHTML out.
#include <string>

namespace epub {

// One Tidy run with the fixed options; UTF-8 in, XHTML (UTF-8) out. Never raises for bad markup.
std::string cleanMarkup(const std::string& text);

}  // namespace epub

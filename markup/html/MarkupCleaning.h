#pragma once
// Markup cleaning with HTML Tidy: any HTML in, XHTML out.
#include <string>
#include <string_view>
#include <tidy/tidy.h>

namespace epub {

// What the names of the classes begin with that the cleaning makes from style attributes.
extern const std::u16string_view tidyClassPrefix;

// Gives a Tidy document the fixed options of the cleaning.
void setTidyOptions(TidyDoc doc);

// One Tidy run with the fixed options, on the text within the markup limits (limitMarkup); UTF-8
// in, XHTML (UTF-8) out. Never raises for bad markup. The count of elements that lost attributes
// to the limits goes into `elementsCut` when it is given. Safe on any thread: the runs of the
// process take turns, as this Tidy cannot run two at once.
std::string cleanMarkup(const std::string& text, std::size_t* elementsCut = nullptr);

}  // namespace epub

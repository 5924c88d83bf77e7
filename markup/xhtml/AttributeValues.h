#pragma once
// The values an attribute of the table may take, and the repair of those it may not.
#include <optional>
#include <string>

#include "markup/xhtml/XhtmlElementTable.h"

namespace epub {

// The value as the attribute may carry it: the value itself when it is valid, else a repair of
// it (an enumerated value in lower case, a language tag with "-" for "_", the name tokens among
// other text); none when nothing valid can be made of it, and for a URI that runs a script. Ids and id references are left to
// makeIdsUnique and come back as they are.
std::optional<std::u16string> validAttributeValue(const XhtmlAttributeRule& rule, const std::u16string& value);

// A reference as a page of the book carries it: a remote one as the web page it was saved from
// loaded it (platform::ResolvedReference::url: "//host/path" names no file of the book, and gets
// platform::kWebScheme), any other as it is.
std::u16string loadedReference(const std::u16string& value);

}  // namespace epub

#pragma once
// The references of a style sheet: the targets of its @import rules and url() values, found and
// replaced without touching the rest of its text.
#include <functional>
#include <string>

namespace epub {

// What to do with one reference of a style sheet.
struct CssRewrite {
    enum class Action {
        Keep,     // the reference stays as it is
        Replace,  // the reference becomes `url`
        Drop,     // an @import rule goes entirely, a url() value becomes "none"
    };
    Action action = Action::Keep;
    std::string url;
};

// The text with each reference handed to `rewrite` (its URL with the CSS escapes and quotes
// taken off, and whether it is the target of an @import) and replaced as it answers. Comments
// and the text of strings that are not references are passed over, so a reference inside them
// is not one. A replaced reference is written as url("...").
std::string rewriteCssReferences(
    const std::string& css, const std::function<CssRewrite(const std::string& url, bool isImport)>& rewrite);

}  // namespace epub

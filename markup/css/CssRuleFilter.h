#pragma once
// Style rules that CSS cannot parse, dropped as browsers drop them.
#include <string>

namespace epub {

// The style sheet without the rules whose selectors name a class or an id that starts with a
// digit ("ol.1", "#2col"): CSS does not allow such a name, so a browser ignores the whole rule,
// selector list and block, and a checker reports the sheet as broken. Everything else (comments,
// strings, at-rules and the rules inside @media and @supports) stays as it is written.
std::string dropRulesWithDigitNames(const std::string& css);

}  // namespace epub

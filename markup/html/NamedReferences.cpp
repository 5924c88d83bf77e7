// The named character references of HTML ("&check;", "&NotEqual;"), all of them.
#include "markup/html/NamedReferences.h"

#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "markup/xml/XhtmlEntities.h"

namespace epub {

namespace {

// A hexadecimal character reference to each code point of the reference, each begun with
// `opening` ("&#x", or "&#38;#x" for one that is itself the text of an entity).
void appendHexReferences(std::string& out, const NamedReference& reference, std::string_view opening) {
    for (const char32_t c : {reference.first, reference.second}) {
        if (!c) continue;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(c));
        out.append(opening).append(digits).push_back(';');
    }
}

}  // namespace

std::string numericReferences(const NamedReference& reference) {
    std::string out;
    appendHexReferences(out, reference, "&#x");
    return out;
}

const std::string& namedReferenceDeclarations() {
    static const std::string declarations = [] {
        const std::unordered_set<std::string_view> declared(xhtmlEntityNames, xhtmlEntityNames + xhtmlEntityCount);
        std::string out;
        for (const NamedReference* reference = namedReferencesBegin(); reference != namedReferencesEnd(); ++reference) {
            if (declared.count(reference->name)) continue;
            // "&#38;#x3C;": the replacement text is itself a reference, so that "<" and "&"
            // stand for characters, not for markup.
            out += "<!ENTITY ";
            out += reference->name;
            out += " \"";
            appendHexReferences(out, *reference, "&#38;#x");
            out += "\">\r\n";
        }
        return out;
    }();
    return declarations;
}

}  // namespace epub

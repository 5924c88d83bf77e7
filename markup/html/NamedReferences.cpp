// The named character references of HTML ("&check;", "&NotEqual;"), all of them.
#include "markup/html/NamedReferences.h"

#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "markup/xml/XhtmlEntities.h"

namespace epub {

namespace {

void appendHex(std::string& out, char32_t c) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(c));
    out += digits;
}

}  // namespace

std::string numericReferences(const NamedReference& reference) {
    std::string out;
    for (const char32_t c : {reference.first, reference.second}) {
        if (!c) continue;
        out += "&#x";
        appendHex(out, c);
        out += ';';
    }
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
            for (const char32_t c : {reference->first, reference->second}) {
                if (!c) continue;
                out += "&#38;#x";
                appendHex(out, c);
                out += ';';
            }
            out += "\">\r\n";
        }
        return out;
    }();
    return declarations;
}

}  // namespace epub

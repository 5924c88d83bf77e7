// What a relative URL found in a file names: another place on the net, the same document, or a
// local file, by its absolute path.
#include "platform/LocalReference.h"

#include "platform/FileIdentity.h"
#include "platform/Strings.h"
#include "platform/UrlUnescape.h"

namespace platform {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool isAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":", before any "/", "?" or "#".
bool hasScheme(const std::u16string& reference) {
    if (reference.empty() || !isAlpha(reference[0])) return false;
    for (char16_t c : reference) {
        if (c == u':') return true;
        if (!(isAlpha(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return false;
}

}  // namespace

LocalReference resolveLocalReference(const std::u16string& reference, const std::u16string& folder) {
    size_t begin = 0, end = reference.size();
    while (begin < end && isSpace(reference[begin])) ++begin;
    while (end > begin && isSpace(reference[end - 1])) --end;
    const std::u16string text = reference.substr(begin, end - begin);

    LocalReference result;
    if (hasScheme(text) || text.compare(0, 2, u"//") == 0) return result;
    const size_t hash = text.find(u'#');
    if (hash != std::u16string::npos) {
        result.hasFragment = true;
        result.fragment = text.substr(hash + 1);
    }
    const std::u16string beforeFragment = text.substr(0, hash);
    const std::u16string path = beforeFragment.substr(0, beforeFragment.find(u'?'));
    if (path.empty()) {
        result.kind = LocalReference::Kind::SameDocument;
        return result;
    }
    const std::u16string decoded = fromUtf8(urlUnescape(toUtf8(path)));
    result.kind = LocalReference::Kind::File;
    // Not UTF-8 once decoded: the reference names no file, and its path stays empty.
    if (decoded.empty()) return result;
    result.path = lexicallyAbsolute(decoded.front() == u'/' ? decoded : folder + u"/" + decoded);
    return result;
}

}  // namespace platform

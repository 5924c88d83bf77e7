// What a reference found in a file names, read as a browser reads it against the file: URL of
// that file (and a host without a scheme as on the web page the file was saved from): another
// place, a script, a data: URI, the same document, or a local file with its fragment.
#include "platform/ResolvedReference.h"

#include <vector>

#include "platform/FileIdentity.h"
#include "platform/PercentDecoding.h"
#include "platform/Strings.h"

namespace platform {

namespace {

using Kind = ResolvedReference::Kind;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSlash(char c) { return c == '/' || c == '\\'; }

// What browsers strip around a URL (C0 controls and space) and remove inside it (tab, LF, CR).
std::string cleaned(std::string_view reference) {
    std::size_t begin = 0, end = reference.size();
    while (begin < end && static_cast<unsigned char>(reference[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(reference[end - 1]) <= 0x20) --end;
    std::string text;
    text.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (reference[i] != '\t' && reference[i] != '\n' && reference[i] != '\r') text.push_back(reference[i]);
    return text;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) before the first ":"; empty when none.
std::string schemeOf(const std::string& text) {
    if (text.empty() || !isAlpha(text[0])) return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return asciiLower(text.substr(0, i));
        if (!(isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return {};
    }
    return {};
}

// The schemes whose URLs are code that a browser runs when they are followed or loaded.
bool isScriptScheme(const std::string& scheme) {
    return scheme == "javascript" || scheme == "vbscript" || scheme == "livescript";
}

// Whether a data: URI (without its fragment) carries a page, which runs its scripts where it is
// shown: its media type, as browsers read it (before the first "," and ";", without white space,
// in any case), is HTML's or XHTML's.
bool carriesPage(std::string_view uri) {
    const std::size_t comma = uri.find(',');
    if (comma == std::string_view::npos) return false;  // no data: URI, which nothing loads
    std::string_view type = uri.substr(5, comma - 5);
    type = type.substr(0, type.find(';'));
    while (!type.empty() && static_cast<unsigned char>(type.front()) <= 0x20) type.remove_prefix(1);
    while (!type.empty() && static_cast<unsigned char>(type.back()) <= 0x20) type.remove_suffix(1);
    const std::string lower = asciiLower(std::string(type));
    return lower == "text/html" || lower == "application/xhtml+xml";
}

// "C:" or "C|", as Windows and the file: URLs written on it begin a path.
bool isDriveLetter(std::string_view segment) {
    return segment.size() == 2 && isAlpha(segment[0]) && (segment[1] == ':' || segment[1] == '|');
}

bool startsWithDrive(std::string_view path) {
    return path.size() >= 2 && isDriveLetter(path.substr(0, 2)) && (path.size() == 2 || isSlash(path[2]));
}

bool isSingleDot(const std::string& segment) { return segment == "." || asciiLower(segment) == "%2e"; }

bool isDoubleDot(const std::string& segment) {
    const std::string lower = asciiLower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

std::vector<std::string> segmentsOf(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSlash(path[i])) {
            segments.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return segments;
}

ResolvedReference unusable(ResolvedReference result, const char* problem) {
    result.kind = Kind::Unusable;
    result.path.clear();
    result.problem = problem;
    return result;
}

// Joins the path part of a reference (without query and fragment) to the folder and decodes it.
ResolvedReference filePath(ResolvedReference result, std::string_view path, std::string_view folder) {
    if (isSlash(path.empty() ? '\0' : path[0]) ? startsWithDrive(path.substr(1)) : startsWithDrive(path))
        return unusable(std::move(result), "a Windows drive path, which names no file here");
    std::vector<std::string> parts;
    // "sub/", "sub/." and "sub/..": the path names a folder, and keeps its last "/" to say so.
    bool folderPath = false;
    if (path.empty() || !isSlash(path[0]))
        for (std::string& segment : segmentsOf(lexicallyAbsolute(std::string(folder))))
            if (!segment.empty()) parts.push_back(std::move(segment));
    for (const std::string& segment : segmentsOf(path)) {
        folderPath = segment.empty() || isSingleDot(segment) || isDoubleDot(segment);
        if (segment.empty() || isSingleDot(segment)) continue;
        if (isDoubleDot(segment)) {
            if (parts.empty())
                result.climbedAboveRoot = true;
            else
                parts.pop_back();
            continue;
        }
        std::string decoded = percentDecoded(segment);
        if (decoded.find('\0') != std::string::npos)
            return unusable(std::move(result), "an escaped NUL character, which no file name holds");
        if (decoded.find('/') != std::string::npos)
            return unusable(std::move(result), "an escaped \"/\" inside a file name");
        if (fromUtf8(decoded).empty())
            return unusable(std::move(result), "a file name that is no UTF-8 text once decoded");
        parts.push_back(std::move(decoded));
    }
    result.kind = Kind::File;
    for (const std::string& part : parts) result.path += "/" + part;
    if (result.path.empty() || folderPath) result.path += "/";
    return result;
}

// "//host/path" (`path`, without its query and fragment) as the web page it stood in loaded it.
std::string onTheWeb(const std::string& path, const ResolvedReference& parts) {
    std::string url(kWebScheme);
    for (char c : path) url.push_back(isSlash(c) ? '/' : c);
    if (parts.hasQuery) url += "?" + parts.query;
    if (parts.hasFragment) url += "#" + parts.fragment;
    return url;
}

}  // namespace

ResolvedReference resolveReference(std::string_view reference, std::string_view folder) {
    std::string text = cleaned(reference);
    ResolvedReference result;
    result.scheme = schemeOf(text);

    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) {
        result.hasFragment = true;
        result.fragment = text.substr(hash + 1);
        text.erase(hash);
    }
    if (result.scheme == "data") {
        result.kind = carriesPage(text) ? Kind::Script : Kind::Data;
        result.path = std::move(text);
        return result;
    }
    if (isScriptScheme(result.scheme)) {
        result.kind = Kind::Script;
        return result;
    }
    const std::size_t question = text.find('?');
    if (question != std::string::npos) {
        result.hasQuery = true;
        result.query = text.substr(question + 1);
        text.erase(question);
    }

    std::string_view rest = text;
    if (result.scheme.size() == 1)
        return unusable(std::move(result), "a Windows drive path, which names no file here");
    if (!result.scheme.empty() && result.scheme != "file") {
        result.kind = Kind::Remote;
        result.url = reference;
        return result;
    }
    if (!result.scheme.empty()) rest.remove_prefix(result.scheme.size() + 1);

    // "//host/path": a file on another machine, unless the host is empty or this machine.
    if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
        rest.remove_prefix(2);
        std::size_t end = 0;
        while (end < rest.size() && !isSlash(rest[end])) ++end;
        const std::string host = asciiLower(std::string(rest.substr(0, end)));
        if (isDriveLetter(host)) return unusable(std::move(result), "a Windows drive path, which names no file here");
        if (!host.empty() && host != "localhost") {
            result.kind = Kind::Remote;
            result.url = result.scheme.empty() ? onTheWeb(text, result) : std::string(reference);
            return result;
        }
        rest.remove_prefix(end);
        if (rest.empty()) rest = "/";
    }
    if (rest.empty() && result.scheme.empty()) {
        result.kind = Kind::SameDocument;
        return result;
    }
    return filePath(std::move(result), rest, folder);
}

}  // namespace platform

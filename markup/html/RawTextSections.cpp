// The text of a page's style sheets and scripts made safe for the CDATA sections Tidy puts it in.
#include "markup/html/RawTextSections.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "markup/html/ElementKinds.h"

namespace epub {

namespace {

constexpr std::string_view kSectionStart = "<![CDATA[";
constexpr std::string_view kSectionEnd = "]]>";
// What a "]]>" of the text becomes: the end of one section, the ">" in the next.
constexpr std::string_view kSplitSectionEnd = "]]]]><![CDATA[>";
constexpr std::size_t npos = std::string_view::npos;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

std::size_t past(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == npos ? text.size() : found + end.size();
}

// One past the ">" of the tag whose attributes start at pos, and whether it closes itself with
// "/>"; a quote opens a value only after "=".
std::pair<std::size_t, bool> tagEnd(std::string_view text, std::size_t pos) {
    bool afterEquals = false;
    char last = '\0';
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '>') return {pos + 1, last == '/'};
        if (isSpace(c)) continue;
        if ((c == '"' || c == '\'') && afterEquals) {
            pos = text.find(c, pos + 1);
            if (pos == npos) return {text.size(), false};
        }
        afterEquals = c == '=';
        last = c;
    }
    return {text.size(), false};
}

// Where the end tag of the raw-text element `name` (lower case) starts, from pos on; the end of
// the text when there is none, as HTML reads it.
std::size_t endTagOf(std::string_view text, std::string_view name, std::size_t pos) {
    for (pos = text.find("</", pos); pos != npos; pos = text.find("</", pos + 2)) {
        const std::size_t after = pos + 2 + name.size();
        if (after > text.size()) break;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = asciiLower(text[pos + 2 + i]) == name[i];
        if (same && (after == text.size() || endsName(text[after]))) return pos;
    }
    return text.size();
}

// Whether XML reads the text back as it is once Tidy has written it: wrapped in Tidy's own
// section when it holds no "<![CDATA[", else as it stands, text and the author's sections.
bool readsBack(std::string_view text) {
    if (text.find(kSectionStart) == npos) return text.find(kSectionEnd) == npos;
    for (std::size_t pos = 0;;) {
        const std::size_t start = text.find(kSectionStart, pos);
        const std::string_view outside = text.substr(pos, start == npos ? npos : start - pos);
        if (outside.find('<') != npos || outside.find(kSectionEnd) != npos) return false;
        if (start == npos) return true;
        const std::size_t end = text.find(kSectionEnd, start + kSectionStart.size());
        if (end == npos) return false;
        pos = end + kSectionEnd.size();
    }
}

void appendSection(std::string& out, std::string_view text) {
    out += kSectionStart;
    for (std::size_t end = text.find(kSectionEnd); end != npos; end = text.find(kSectionEnd)) {
        out.append(text.substr(0, end)).append(kSplitSectionEnd);
        text.remove_prefix(end + kSectionEnd.size());
    }
    out.append(text).append(kSectionEnd);
}

}  // namespace

std::optional<std::string> protectRawText(std::string_view markup) {
    static const std::vector<std::string_view> rawText = elementsOfKind(ElementKind::RawText);
    std::string out;
    std::size_t copied = 0;
    bool changed = false;
    std::string name;
    std::size_t pos = 0;
    while ((pos = markup.find('<', pos)) != npos) {
        if (markup.compare(pos, 4, "<!--") == 0) {
            pos = past(markup, pos + 4, "-->");
            continue;
        }
        if (markup.compare(pos, kSectionStart.size(), kSectionStart) == 0) {
            pos = past(markup, pos + kSectionStart.size(), kSectionEnd);
            continue;
        }
        const char next = pos + 1 < markup.size() ? markup[pos + 1] : '\0';
        if (next == '!' || next == '?' || next == '/') {
            pos = past(markup, pos + 2, ">");
            continue;
        }
        if (!isAsciiLetter(next)) {
            ++pos;
            continue;
        }
        std::size_t at = pos + 1;
        name.clear();
        while (at < markup.size() && !endsName(markup[at])) name += asciiLower(markup[at++]);
        const auto [end, selfClosed] = tagEnd(markup, at);
        pos = end;
        // Tidy reads "<script src=\"a.js\"/>", as the pages are serialized, as an element that
        // holds nothing.
        if (selfClosed || std::find(rawText.begin(), rawText.end(), name) == rawText.end()) continue;
        const std::size_t close = endTagOf(markup, name, pos);
        const std::string_view text = markup.substr(pos, close - pos);
        if (!readsBack(text)) {
            if (!changed) out.reserve(markup.size() + markup.size() / 16);
            changed = true;
            out.append(markup.substr(copied, pos - copied));
            appendSection(out, text);
            copied = close;
        }
        pos = close;
    }
    if (!changed) return std::nullopt;
    out.append(markup.substr(copied));
    return out;
}

}  // namespace epub

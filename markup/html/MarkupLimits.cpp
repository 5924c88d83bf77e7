// Bounding how deep the elements of a page nest and how many attributes they carry, before Tidy
// reads it.
#include "markup/html/MarkupLimits.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markup/html/ElementKinds.h"
#include "markup/html/HtmlTags.h"

namespace epub {

namespace {

// What an element's name says about the nesting around it, after HTML's parsing rules. Void and
// raw text come from the table of element kinds; the rest are categories of the parsing rules.
enum Trait : unsigned {
    kVoid = 1u << 0,      // never has content: nothing opens
    kRawText = 1u << 1,   // its content is text up to its own end tag
    kSpecial = 1u << 2,   // the parsing rules' special category: an inline end tag does not close it
    kScope = 1u << 3,     // no implied end and no end tag of a block reaches past it
    kListStop = 1u << 4,  // a new list item or definition does not close an item past it
    kClosesP = 1u << 5,   // its start tag ends an open paragraph
};

// The trait kinds that have a stack of their own, so that the nearest open one is known at once.
constexpr Trait kStackedTraits[] = {kSpecial, kScope, kListStop};
constexpr std::size_t kStackedTraitCount = sizeof kStackedTraits / sizeof kStackedTraits[0];

constexpr unsigned kStopping = kSpecial | kListStop;
constexpr unsigned kStarter = kStopping | kClosesP;

// The parsing rules' categories of the elements that have one.
const std::unordered_map<std::string_view, unsigned>& categoriesByName() {
    static const std::unordered_map<std::string_view, unsigned> categories = {
        {"hr", kClosesP},
        {"script", kStopping}, {"style", kStopping},
        {"html", kStopping | kScope}, {"applet", kStopping | kScope}, {"caption", kStopping | kScope},
        {"marquee", kStopping | kScope}, {"object", kStopping | kScope}, {"table", kStarter | kScope},
        {"td", kStopping | kScope}, {"th", kStopping | kScope}, {"template", kStopping | kScope},
        {"button", kStopping | kScope},
        {"address", kSpecial | kClosesP}, {"div", kSpecial | kClosesP}, {"p", kSpecial | kClosesP},
        {"article", kStarter}, {"aside", kStarter}, {"blockquote", kStarter}, {"center", kStarter},
        {"details", kStarter}, {"dialog", kStarter}, {"dir", kStarter}, {"dl", kStarter},
        {"fieldset", kStarter}, {"figcaption", kStarter}, {"figure", kStarter}, {"footer", kStarter},
        {"form", kStarter}, {"h1", kStarter}, {"h2", kStarter}, {"h3", kStarter}, {"h4", kStarter},
        {"h5", kStarter}, {"h6", kStarter}, {"header", kStarter}, {"hgroup", kStarter},
        {"main", kStarter}, {"menu", kStarter}, {"nav", kStarter}, {"ol", kStarter}, {"ul", kStarter},
        {"pre", kStarter}, {"listing", kStarter}, {"xmp", kStarter}, {"plaintext", kStarter},
        {"section", kStarter}, {"summary", kStarter}, {"li", kStarter}, {"dd", kStarter},
        {"dt", kStarter},
        {"body", kStopping}, {"head", kStopping}, {"colgroup", kStopping}, {"frameset", kStopping},
        {"iframe", kStopping}, {"noembed", kStopping}, {"noframes", kStopping}, {"noscript", kStopping},
        {"select", kStopping}, {"tbody", kStopping}, {"tfoot", kStopping}, {"thead", kStopping},
        {"tr", kStopping}, {"textarea", kStopping}, {"title", kStopping},
    };
    return categories;
}

unsigned traitsOf(std::string_view lowerName) {
    const auto category = categoriesByName().find(lowerName);
    const unsigned kinds = elementKinds(lowerName);
    return (category == categoriesByName().end() ? 0u : category->second) |
           ((kinds & static_cast<unsigned>(ElementKind::Void)) ? kVoid : 0u) |
           ((kinds & static_cast<unsigned>(ElementKind::RawText)) ? kRawText : 0u);
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
char asciiLower(char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || isAsciiUpper(c); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// The position of `what` (lower case) in `text` from `from` on, in any ASCII case.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    for (std::size_t pos = text.find('<', from); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        if (text.size() - pos < what.size()) return std::string_view::npos;
        std::size_t i = 1;
        while (i < what.size() && asciiLower(text[pos + i]) == what[i]) ++i;
        if (i == what.size()) return pos;
    }
    return std::string_view::npos;
}

class MarkupLimiter {
public:
    MarkupLimiter(std::string_view markup, std::size_t maxDepth, std::size_t maxAttributes)
        : in_(markup), maxDepth_(maxDepth), maxAttributes_(maxAttributes) {
        p_ = intern("p");
        li_ = intern("li");
        dd_ = intern("dd");
        dt_ = intern("dt");
        td_ = intern("td");
        th_ = intern("th");
        tr_ = intern("tr");
        tbody_ = intern("tbody");
        thead_ = intern("thead");
        tfoot_ = intern("tfoot");
        table_ = intern("table");
        option_ = intern("option");
        optgroup_ = intern("optgroup");
        select_ = intern("select");
        a_ = intern("a");
        html_ = intern("html");
        head_ = intern("head");
        body_ = intern("body");
    }

    LimitedMarkup run() {
        std::size_t pos = 0;
        while ((pos = in_.find('<', pos)) != std::string_view::npos) pos = readMarkup(pos);
        if (!changed_) return {std::nullopt, elementsCut_};
        out_.append(in_, copied_, std::string_view::npos);
        return {std::move(out_), elementsCut_};
    }

private:
    struct Name {
        std::string text;
        unsigned traits;
        std::vector<std::size_t> open;  // indices on the stack of the open elements of this name
    };
    struct Element {
        std::uint32_t name;
        bool written;  // false once closed early: its end tag is dropped
    };

    std::uint32_t intern(std::string_view lowerName) {
        const auto [it, added] = ids_.try_emplace(std::string(lowerName), static_cast<std::uint32_t>(names_.size()));
        if (added) {
            names_.push_back({std::string(lowerName), traitsOf(lowerName), {}});
        }
        return it->second;
    }

    // The markup that starts with the "<" at pos; returns where reading goes on.
    std::size_t readMarkup(std::size_t pos) {
        if (in_.compare(pos, 4, "<!--") == 0) return skipPast(pos + 4, "-->");
        if (in_.compare(pos, 9, "<![CDATA[") == 0) return skipPast(pos + 9, "]]>");
        const char next = pos + 1 < in_.size() ? in_[pos + 1] : '\0';
        if (next == '!' || next == '?') return skipPast(pos + 2, ">");
        if (next == '/' && pos + 2 < in_.size() && isAsciiLetter(in_[pos + 2])) return readEndTag(pos);
        if (isAsciiLetter(next)) return readStartTag(pos);
        return pos + 1;
    }

    std::size_t skipPast(std::size_t from, std::string_view end) const {
        const std::size_t found = in_.find(end, from);
        return found == std::string_view::npos ? in_.size() : found + end.size();
    }

    // The lower-case name of the tag whose name starts at pos; pos moves past it.
    std::uint32_t readName(std::size_t& pos) {
        scratch_.clear();
        while (pos < in_.size() && !endsName(in_[pos])) scratch_.push_back(asciiLower(in_[pos++]));
        return intern(scratch_);
    }

    void applyDrops() {
        for (const auto& [from, to] : tag_.leftOut) drop(from, to);
    }

    std::size_t readStartTag(std::size_t start) {
        readHtmlTag(in_, start, tag_, true, maxAttributes_);
        if (tag_.cut) ++elementsCut_;
        const std::size_t next =
            placeStartTag(intern(tag_.name), start, tag_.next, tag_.selfClosingSlash != std::string_view::npos);
        // The nesting's end tags go before the tag, the attributes' drops inside it.
        applyDrops();
        return next;
    }

    // Where reading goes on after the start tag of `name` from start to end.
    std::size_t placeStartTag(std::uint32_t name, std::size_t start, std::size_t end, bool selfClosed) {
        const unsigned traits = names_[name].traits;
        if (traits & kVoid) return end;
        if ((name == html_ || name == head_ || name == body_) && !names_[name].open.empty()) return end;
        closeImplied(name, traits, start);
        if (selfClosed) return end;
        open(name, start);
        if (!(traits & kRawText)) return end;
        const std::size_t close = findNoCase(in_, "</" + names_[name].text, end);
        return close == std::string_view::npos ? in_.size() : close;
    }

    std::size_t readEndTag(std::size_t start) {
        std::size_t pos = start + 2;
        const std::uint32_t name = readName(pos);
        const std::size_t end = skipPast(pos, ">");
        // The parsers carry on in the body after its end tag or the page's.
        if (name == html_ || name == body_ || names_[name].open.empty()) return end;
        const std::size_t target = names_[name].open.back();
        if (!reachable(name, target)) return end;
        const bool written = stack_[target].written;
        closeFrom(target + 1, start);
        pop();
        if (!written) drop(start, end);
        return end;
    }

    // Whether the end tag of this name closes its open element at target: the end tag of a
    // table's part closes the cells inside it, that of another block stops at a table cell
    // (and the like), that of an inline element at any block.
    bool reachable(std::uint32_t name, std::size_t target) const {
        const bool tablePart = name == table_ || name == tbody_ || name == thead_ || name == tfoot_ ||
                               name == tr_ || name == td_ || name == th_;
        if (tablePart) return names_[table_].open.empty() || names_[table_].open.back() <= target;
        return noneAbove((names_[name].traits & kSpecial) ? kScope : kSpecial, target);
    }

    // Start tags that end open elements without their end tags.
    void closeImplied(std::uint32_t name, unsigned traits, std::size_t at) {
        if (traits & kClosesP) closeNearest({p_}, kScope, at);
        if (name == li_) closeNearest({li_}, kListStop, at);
        if (name == dd_ || name == dt_) closeNearest({dd_, dt_}, kListStop, at);
        const bool rowGroup = name == tbody_ || name == thead_ || name == tfoot_;
        if (name == td_ || name == th_ || name == tr_ || rowGroup) closeNearestBelow({td_, th_}, table_, at);
        if (name == tr_ || rowGroup) closeNearestBelow({tr_}, table_, at);
        if (rowGroup) closeNearestBelow({tbody_, thead_, tfoot_}, table_, at);
        if (name == option_ || name == optgroup_) closeNearestBelow({option_}, select_, at);
        if (name == optgroup_) closeNearestBelow({optgroup_}, select_, at);
        if (name == a_) closeNearest({a_}, kScope, at);
        if (name == body_) closeNearestBelow({head_}, html_, at);
    }

    // The index of the innermost open element of these names; npos when none is open.
    std::size_t nearest(std::initializer_list<std::uint32_t> names) const {
        std::size_t found = std::string_view::npos;
        for (std::uint32_t name : names)
            if (!names_[name].open.empty() && (found == std::string_view::npos || names_[name].open.back() > found))
                found = names_[name].open.back();
        return found;
    }

    bool noneAbove(Trait trait, std::size_t index) const {
        const std::vector<std::size_t>& open = traitStack(trait);
        return open.empty() || open.back() <= index;
    }

    void closeNearest(std::initializer_list<std::uint32_t> names, Trait barrier, std::size_t at) {
        const std::size_t target = nearest(names);
        if (target != std::string_view::npos && noneAbove(barrier, target)) closeFrom(target, at);
    }

    void closeNearestBelow(std::initializer_list<std::uint32_t> names, std::uint32_t barrier, std::size_t at) {
        const std::size_t target = nearest(names);
        if (target == std::string_view::npos) return;
        if (names_[barrier].open.empty() || names_[barrier].open.back() < target) closeFrom(target, at);
    }

    // Pops the elements from index on. Of the elements moved up to the limit only the last one
    // is still open, at the top; it gets its end tag at `at`, which does not depend on how the
    // parser would have closed it.
    void closeFrom(std::size_t index, std::size_t at) {
        while (stack_.size() > index) {
            if (stack_.back().written && stack_.size() > maxDepth_) writeEndTag(stack_.back().name, at);
            pop();
        }
    }

    // An element that would open deeper than the limit is written where the one at the limit
    // (the top of the stack, when written) ends: that one is closed first.
    void open(std::uint32_t name, std::size_t at) {
        if (stack_.size() >= maxDepth_ && stack_.back().written) {
            writeEndTag(stack_.back().name, at);
            stack_.back().written = false;
        }
        const std::size_t index = stack_.size();
        stack_.push_back({name, true});
        names_[name].open.push_back(index);
        for (std::size_t t = 0; t < kStackedTraitCount; ++t)
            if (names_[name].traits & kStackedTraits[t]) traitStacks_[t].push_back(index);
    }

    void pop() {
        const std::uint32_t name = stack_.back().name;
        stack_.pop_back();
        names_[name].open.pop_back();
        for (std::size_t t = 0; t < kStackedTraitCount; ++t)
            if (names_[name].traits & kStackedTraits[t]) traitStacks_[t].pop_back();
    }

    const std::vector<std::size_t>& traitStack(Trait trait) const {
        for (std::size_t t = 0; t < kStackedTraitCount; ++t)
            if (kStackedTraits[t] == trait) return traitStacks_[t];
        return traitStacks_[0];
    }

    void copyUpTo(std::size_t pos) {
        if (!changed_) {
            out_.reserve(in_.size() + in_.size() / 8);
            changed_ = true;
        }
        out_.append(in_, copied_, pos - copied_);
        copied_ = pos;
    }

    void writeEndTag(std::uint32_t name, std::size_t at) {
        copyUpTo(at);
        out_.append("</").append(names_[name].text).append(">");
    }

    void drop(std::size_t from, std::size_t to) {
        copyUpTo(from);
        copied_ = to;
    }

    std::string_view in_;
    std::size_t maxDepth_;
    std::size_t maxAttributes_;
    std::size_t elementsCut_ = 0;
    HtmlTag tag_;  // the start tag being read
    std::string out_;
    std::size_t copied_ = 0;
    bool changed_ = false;
    std::string scratch_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<Name> names_;
    std::vector<Element> stack_;
    std::vector<std::size_t> traitStacks_[kStackedTraitCount];
    std::uint32_t p_, li_, dd_, dt_, td_, th_, tr_, tbody_, thead_, tfoot_, table_, option_, optgroup_,
        select_, a_, html_, head_, body_;
};

}  // namespace

LimitedMarkup limitMarkup(std::string_view markup, std::size_t maxDepth, std::size_t maxAttributes) {
    return MarkupLimiter(markup, std::max<std::size_t>(maxDepth, 1), maxAttributes).run();
}

}  // namespace epub

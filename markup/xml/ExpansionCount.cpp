// What the entities and attribute defaults a document declares would add to it, counted from the
// declarations and the document's text before anything is expanded.
#include "markup/xml/ExpansionCount.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Strings.h"

namespace epub {

namespace {

// Compares before adding, so the sum cannot wrap, and testing `a` first keeps `cap - a` from
// wrapping too. With a cap of 10, 7 and 2 give 9, while 7 and 5 give 10, which then means "10 or
// more".
std::size_t saturatedSum(std::size_t a, std::size_t b, std::size_t cap) { return a >= cap || b >= cap - a ? cap : a + b; }

bool endsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// The end of the section that starts at pos and ends with `close`, or the end of the text.
std::size_t pastSection(std::string_view text, std::size_t pos, std::string_view close) {
    // `pos` lies past the opening marker, so the marker's own characters cannot close the section.
    // An unclosed section takes the rest of the text.
    const std::size_t end = text.find(close, pos);
    return end == std::string_view::npos ? text.size() : end + close.size();
}

}  // namespace

void ExpansionCount::declareEntity(std::u16string_view name, std::u16string_view value) {
    // Keys are UTF-8 because expandedSize looks names up as they stand in the UTF-8 document.
    const auto [it, added] = entities_.try_emplace(platform::toUtf8(name));
    if (!added) return;
    Entity& entity = it->second;
    for (std::size_t pos = 0; pos < value.size(); ++pos) {
        // An ampersand with no semicolon after it, or with one directly after it, counts as plain
        // text. "x&a;y&a;" comes to two plain characters and two references to a.
        const std::size_t semicolon = value[pos] == u'&' ? value.find(u';', pos) : std::u16string_view::npos;
        if (semicolon == std::u16string_view::npos || semicolon == pos + 1) {
            ++entity.plain;
        } else if (value[pos + 1] == u'#') {
            ++entity.plain;  // a character reference is one character
            pos = semicolon;
        } else {
            entity.references.push_back(platform::toUtf8(value.substr(pos + 1, semicolon - pos - 1)));
            pos = semicolon;
        }
    }
}

void ExpansionCount::declareDefault(std::u16string_view element, std::size_t valueLength) {
    std::size_t& total = defaults_[platform::toUtf8(element)];
    // Defaults of one element add up, each with one extra: lengths 5 and 8 make 15 per start tag.
    total += valueLength + 1;
}

std::unordered_map<std::string, std::size_t> ExpansionCount::expansions(std::size_t cap) const {
    struct Frame {
        // Both pointers, like the views in `open`, refer into entities_, which this const method
        // leaves unchanged.
        const std::string* name;
        const Entity* entity;
        std::size_t next;   // the reference to follow next
        std::size_t total;  // what the entity has come to so far
    };
    std::unordered_map<std::string, std::size_t> done;
    std::unordered_set<std::string_view> open;
    for (const auto& [name, entity] : entities_) {
        // Each entity is worked out once and then looked up, so the work follows the number of
        // declared references, not the size they expand to. If a has 10 characters and b is two
        // references to a, b comes to 11 + 11 = 22.
        if (done.count(name)) continue;
        std::vector<Frame> stack{{&name, &entity, 0, std::min(entity.plain, cap)}};
        open.insert(name);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // Once the total is at the cap, the remaining references cannot change it.
            if (frame.next == frame.entity->references.size() || frame.total == cap) {
                // Copied out because popping the stack ends the life of `frame`.
                const std::size_t total = frame.total;
                done.emplace(*frame.name, total);
                open.erase(*frame.name);
                stack.pop_back();
                if (!stack.empty()) stack.back().total = saturatedSum(stack.back().total, 1 + total, cap);
                continue;
            }
            // Advanced before any push, so the entity resumes at its following reference when the
            // nested one is finished. The push may move the frames, so `frame` is not used after
            // it.
            const std::string& reference = frame.entity->references[frame.next++];
            if (const auto known = done.find(reference); known != done.end()) {
                frame.total = saturatedSum(frame.total, 1 + known->second, cap);
            } else if (open.count(reference)) {
                frame.total = cap;  // an entity that contains itself never ends
            } else if (const auto declared = entities_.find(reference); declared != entities_.end()) {
                open.insert(declared->first);
                stack.push_back({&declared->first, &declared->second, 0, std::min(declared->second.plain, cap)});
            } else {
                frame.total = saturatedSum(frame.total, 1, cap);
            }
        }
    }
    return done;
}

std::size_t ExpansionCount::expandedSize(std::string_view document, std::size_t limit) const {
    if (entities_.empty() && defaults_.empty()) return 0;
    // One above the limit tells "exactly the limit" from "more": with a limit of 100, a result of
    // 101 means any larger size.
    const std::size_t cap = limit + 1;
    const std::unordered_map<std::string, std::size_t> expanded = expansions(cap);
    std::size_t total = 0;
    std::string name;
    for (std::size_t pos = 0; pos < document.size() && total < cap;) {
        const char c = document[pos];
        if (c == '&') {
            // Another ampersand or a "<" before the semicolon means this one starts no reference.
            // Moving on by a single character still finds "&c;" in "a & b &c;".
            const std::size_t semicolon = document.find_first_of(";<&", pos + 1);
            if (semicolon == std::string_view::npos || document[semicolon] != ';') {
                ++pos;
                continue;
            }
            name.assign(document.substr(pos + 1, semicolon - pos - 1));
            if (const auto found = expanded.find(name); found != expanded.end())
                total = saturatedSum(total, 1 + found->second, cap);
            pos = semicolon + 1;
        } else if (c == '<') {
            // These sections are tested before tags, so that nothing inside them is counted.
            if (document.compare(pos, 4, "<!--") == 0) {
                pos = pastSection(document, pos + 4, "-->");
            } else if (document.compare(pos, 9, "<![CDATA[") == 0) {
                pos = pastSection(document, pos + 9, "]]>");
            } else if (document.compare(pos, 2, "<?") == 0) {
                pos = pastSection(document, pos + 2, "?>");
            } else {
                // In an end tag the slash ends the name at once, leaving it empty, so only start
                // tags take defaults.
                std::size_t end = ++pos;
                while (end < document.size() && !endsName(document[end])) ++end;
                if (!defaults_.empty() && end > pos) {
                    name.assign(document.substr(pos, end - pos));
                    // Whether the tag writes the attribute itself is not looked at, so the count
                    // may come out high, not low, for such tags.
                    if (const auto found = defaults_.find(name); found != defaults_.end())
                        total = saturatedSum(total, found->second, cap);
                }
                // Scanning goes on right after the name, so references in attribute values are
                // counted as well.
                pos = end;
            }
        } else {
            pos = document.find_first_of("&<", pos);
            if (pos == std::string_view::npos) break;
        }
    }
    return total;
}

}  // namespace epub

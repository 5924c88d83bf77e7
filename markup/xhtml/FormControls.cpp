// What the form controls of a page show, for a page that may hold no forms.
#include "markup/xhtml/FormControls.h"

#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

// The input types that show no text of the page's: their box, dots or nothing at all.
const std::u16string_view kTextlessInputs[] = {
    u"hidden", u"password", u"checkbox", u"radio", u"file", u"color", u"range",
};
const std::u16string_view kFormElements[] = {
    u"button", u"datalist", u"fieldset", u"form", u"label", u"legend", u"optgroup", u"option", u"output",
};

std::u16string_view localName(const DOMNode& node) {
    const XMLCh* name = node.getLocalName();
    return name ? std::u16string_view(name) : std::u16string_view(node.getNodeName());
}

std::u16string attribute(const DOMElement& element, const char16_t* name) {
    return fromXml(element.getAttribute(name));
}

std::u16string inputText(const DOMElement& input) {
    const std::u16string type = platform::asciiLower(attribute(input, u"type"));
    if (std::find(std::begin(kTextlessInputs), std::end(kTextlessInputs), type) != std::end(kTextlessInputs)) return {};
    // The grey hint of an empty field and the label a browser gives a button without a value
    // are the browser's, not the page's.
    return attribute(input, type == u"image" ? u"alt" : u"value");
}

// An option's label as a browser shows it: white space collapsed, none around it.
std::u16string optionLabel(const DOMElement& option) {
    return platform::collapsedWhiteSpace(fromXml(option.getTextContent()));
}

// The option a select shows: the first chosen one, else the first.
std::u16string selectText(const DOMElement& select) {
    const DOMElement* first = nullptr;
    std::vector<const DOMElement*> pending{&select};
    while (!pending.empty()) {
        const DOMElement* element = pending.back();
        pending.pop_back();
        if (localName(*element) == u"option") {
            if (element->hasAttribute(u"selected")) return optionLabel(*element);
            if (!first) first = element;
            continue;
        }
        for (const DOMElement* child = element->getLastElementChild(); child; child = child->getPreviousElementSibling())
            pending.push_back(child);
    }
    return first ? optionLabel(*first) : std::u16string();
}

std::u16string textareaText(const DOMElement& textarea) {
    std::u16string text = fromXml(textarea.getTextContent());
    // HTML drops the line break right after the start tag, as it does in a pre.
    if (!text.empty() && text.front() == u'\n') text.erase(0, 1);
    return text;
}

}  // namespace

std::optional<std::u16string> formControlText(const DOMElement& control) {
    const std::u16string_view name = localName(control);
    if (name == u"input") return inputText(control);
    if (name == u"select") return selectText(control);
    if (name == u"textarea") return textareaText(control);
    return std::nullopt;
}

bool keepsWhiteSpace(std::u16string_view controlName) { return controlName == u"textarea"; }

bool isFormControl(std::u16string_view name) {
    return name == u"input" || name == u"select" || name == u"textarea" || name == u"button";
}

bool isFormElement(std::u16string_view name) {
    return std::find(std::begin(kFormElements), std::end(kFormElements), name) != std::end(kFormElements);
}

}  // namespace epub

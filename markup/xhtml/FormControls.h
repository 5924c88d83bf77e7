#pragma once
// What the form controls of a page show, for a page that may hold no forms.
#include <optional>
#include <string>
#include <string_view>
#include <xercesc/dom/DOMElement.hpp>

namespace epub {

// The text a browser shows in a control that holds no markup of its own (input, select,
// textarea): an input's value (an image button's alt text), the chosen option of a select, the
// text of a textarea. Empty for a control that shows no text (hidden,
// password, check boxes); none for an element that is no such control.
std::optional<std::u16string> formControlText(const xercesc::DOMElement& control);

// Whether the control's text keeps its white space and line breaks, as a textarea shows them.
bool keepsWhiteSpace(std::u16string_view controlName);

// Whether the element (a local name) is a control a browser draws as a box of its own: those
// above and buttons.
bool isFormControl(std::u16string_view name);

// Whether the element (a local name) is one of the other parts of a form (form, fieldset,
// legend, label, button, ...), whose content a browser shows.
bool isFormElement(std::u16string_view name);

}  // namespace epub

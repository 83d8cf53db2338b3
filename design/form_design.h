// The design of a window as data: every control with its contract name, kind,
// container, position and size in twips, caption, font, tab index and initial
// state. The front ends build their controls from these tables, so that the
// Linux and the Windows windows cannot drift apart; they convert twips to
// their own units (15 twips to a pixel at 96 dots per inch).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace torvane {

struct TwipRect {
    float left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

enum class ControlKind {
    frame,           // a group box; a caption of "" draws no caption
    checkBox,        // ticked or cleared
    label,           // static text, left and top aligned
    textBox,         // one line
    passwordBox,     // one line, each character shown as "*"
    listBox,         // single selection, not sized to whole lines; `caption` is its accessible name
    grid,            // the group grid; `caption` is its accessible name
    button,          // a push button with a caption
    pictureButton,   // a push button showing a picture, with `caption` as its accessible name
    progressBar,     // 0 to 100 percent done; `caption` is its accessible name
    dateTimePicker,  // a date and a time of day, typed or picked from a calendar
    menu,            // a menu of the menu bar
    menuItem,        // an item of a menu
    separator,       // a line between menu items
};

// A font other than the default; null family means the default font.
struct FontDesign {
    const char* family = nullptr;  // "MS Sans Serif"
    float points = 0;
    bool bold = false;
    bool underline = false;
};

inline constexpr FontDesign kDefaultFont{};
// The captions of the main window's frames.
inline constexpr FontDesign kFrameCaptionFont{"MS Sans Serif", 8.25f, true, false};

template <class Id>
struct ControlDesign {
    Id id;
    const char* name;  // the contract name, "chkNetwork"
    ControlKind kind;
    Id container;         // Id::window for the form itself
    TwipRect rect;        // relative to the container's client area; empty for menus
    const char* caption;  // UTF-8; "&" marks the access key; "" for none
    int tabIndex;         // -1 for menus
    bool ticked = false;  // check boxes: the initial state
    FontDesign font = kDefaultFont;
    // Menu items: the letter that with Ctrl is the item's shortcut, or 0.
    char ctrlKey = 0;
};

struct FormDesign {
    const char* name;     // "frmTorvane"
    const char* caption;  // the window's title
    float clientWidth;    // twips
    float clientHeight;   // twips
    bool sizable;         // a sizable frame
    bool minMaxButtons;   // minimise and maximise buttons
};

// Whether a control of this kind is a stop of the Tab key.
constexpr bool takesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::checkBox:
        case ControlKind::textBox:
        case ControlKind::passwordBox:
        case ControlKind::listBox:
        case ControlKind::grid:
        case ControlKind::button:
        case ControlKind::pictureButton:
        case ControlKind::dateTimePicker:
            return true;
        default:
            return false;
    }
}

// The controls of a table that take focus, in the order of their tab indexes.
template <class Id, std::size_t N>
std::vector<Id> tabOrder(const std::array<ControlDesign<Id>, N>& table) {
    std::vector<const ControlDesign<Id>*> stops;
    for (const auto& c : table)
        if (takesFocus(c.kind)) stops.push_back(&c);
    std::stable_sort(stops.begin(), stops.end(),
                     [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
    std::vector<Id> order;
    for (const auto* c : stops) order.push_back(c->id);
    return order;
}

// The design of one control of a table, found by its id.
template <class Id, std::size_t N>
constexpr const ControlDesign<Id>& designOf(const std::array<ControlDesign<Id>, N>& table, Id id) {
    for (const auto& c : table)
        if (c.id == id) return c;
    throw std::out_of_range("no such control in the design");
}

}  // namespace torvane

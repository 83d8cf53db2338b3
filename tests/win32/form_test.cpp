// A form built from a design table under Wine: each control made at its
// place in twips, with its font and initial state, and the children in the
// order of their tab indexes with each label right before the box it names.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "winui/form.h"

namespace torvane::winui {
namespace {

enum class TestControl { window, fraBox, chkB, chkA, lblName, txtName, cmdGo };
using K = ControlKind;

constexpr FontDesign kBold{"MS Sans Serif", 8.25f, true, false};
const FormDesign kTestForm{"frmTest", "Form test", 6000, 3000, false, false};
// In table order; tab indexes and containers deliberately out of it.
const std::array<ControlDesign<TestControl>, 6> kTestDesign{{
    {TestControl::fraBox,
     "fraBox",
     K::frame,
     TestControl::window,
     {100, 100, 3000, 2000},
     "Box",
     0},
    {TestControl::chkB,
     "chkB",
     K::checkBox,
     TestControl::fraBox,
     {120, 240, 1500, 300},
     "B",
     3,
     true},
    {TestControl::chkA, "chkA", K::checkBox, TestControl::fraBox, {120, 600, 1500, 300}, "A", 2},
    {TestControl::lblName,
     "lblName",
     K::label,
     TestControl::window,
     {3300, 100, 1200, 300},
     "Name:",
     5},
    {TestControl::txtName,
     "txtName",
     K::textBox,
     TestControl::window,
     {3300, 450, 2000, 300},
     "",
     1},
    {TestControl::cmdGo,
     "cmdGo",
     K::button,
     TestControl::window,
     {3300, 900, 1200, 405},
     "Go",
     4,
     false,
     kBold},
}};

class TestForm final : public Form {
  public:
    TestForm() {
        createWindow(kTestForm, nullptr);
        buildFrom(kTestDesign);
    }
    HWND at(TestControl c) const { return control(static_cast<int>(c)); }
};

// A child's rectangle in its parent's client coordinates.
RECT placeOf(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HFONT fontOf(HWND w) {
    return reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
}

TEST(Form, ControlsAreMadeAtTheirPlaceInTabOrderWithTheirFonts) {
    TestForm form;
    ASSERT_NE(form.hwnd(), nullptr) << "no window: is there a display?";
    ASSERT_EQ(form.dpi(), 96u);
    using C = TestControl;

    // By tab index, the label moved right before the box it names.
    std::vector<HWND> children;
    for (HWND c = GetWindow(form.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    EXPECT_EQ(children,
              (std::vector<HWND>{form.at(C::fraBox), form.at(C::lblName), form.at(C::txtName),
                                 form.at(C::chkA), form.at(C::chkB), form.at(C::cmdGo)}));
    EXPECT_EQ(GetNextDlgTabItem(form.hwnd(), form.at(C::txtName), FALSE), form.at(C::chkA));

    // Twips at 96 DPI, inside the frame for its check boxes.
    struct Case {
        C id;
        RECT pixels;
    };
    const Case cases[] = {
        {C::fraBox, {7, 7, 7 + 200, 7 + 133}},    {C::chkB, {15, 23, 15 + 100, 23 + 20}},
        {C::chkA, {15, 47, 15 + 100, 47 + 20}},   {C::txtName, {220, 30, 220 + 133, 30 + 20}},
        {C::cmdGo, {220, 60, 220 + 80, 60 + 27}},
    };
    for (const Case& c : cases) {
        const RECT r = placeOf(form.at(c.id));
        EXPECT_EQ(r.left, c.pixels.left) << static_cast<int>(c.id);
        EXPECT_EQ(r.top, c.pixels.top) << static_cast<int>(c.id);
        EXPECT_EQ(r.right, c.pixels.right) << static_cast<int>(c.id);
        EXPECT_EQ(r.bottom, c.pixels.bottom) << static_cast<int>(c.id);
    }

    // One default font shared, the design's own font where it names one.
    const HFONT standard = fontOf(form.at(C::chkA));
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(fontOf(form.at(C::txtName)), standard);
    EXPECT_EQ(fontOf(form.at(C::lblName)), standard);
    const HFONT bold = fontOf(form.at(C::cmdGo));
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold, standard);
    LOGFONTW f{};
    GetObjectW(bold, sizeof f, &f);
    EXPECT_EQ(f.lfWeight, FW_BOLD);

    EXPECT_EQ(SendMessageW(form.at(C::chkB), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(form.at(C::chkA), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    RECT client{};
    GetClientRect(form.hwnd(), &client);
    EXPECT_EQ(client.right, 400);  // 6000 x 3000 twips
    EXPECT_EQ(client.bottom, 200);
}

}  // namespace
}  // namespace torvane::winui

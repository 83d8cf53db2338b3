// A top-level window of the program built from its design table: the window
// with its caption, frame and client size, every control at its place in
// twips converted at the window's DPI (and again when the window moves to a
// monitor of another DPI), the fonts, the tab order, the menus and their
// Ctrl shortcuts. The window's own class handles its messages (onMessage).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/form_design.h"
#include "winui/controls.h"

namespace torvane::winui {

// Control identifiers are the design's ids from here on; 1 and 2 stay the
// system's IDOK and IDCANCEL, which the dialog keys send.
inline constexpr int kFirstControlId = 100;

class Form {
  public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND hwnd() const { return window_.get(); }
    UINT dpi() const { return windowDpi(hwnd()); }
    // The window of a control by its design id, null for none.
    HWND control(int designId) const;
    // The menu item shortcuts, for the message loop.
    HACCEL accelerators() const { return accelerators_; }

    // The outer size of the window in twips, frame, caption and menu included.
    double outerWidthTwips() const;
    double outerHeightTwips() const;
    void setOuterSizeTwips(double width, double height) const;
    // Every control placed `twips` lower than its design says, or back at
    // it for 0: room for a strip above the design's controls, whose own
    // controls the design puts above its origin.
    void setTopInsetTwips(double twips);
    double topInsetTwips() const { return topInset_; }
    // Menu items by design id.
    void setMenuEnabled(int id, bool enabled) const;
    bool menuEnabled(int id) const;
    HMENU menuBar() const { return menuBar_; }

  protected:
    // Creates the window, hidden; `owner` for a window that belongs to another.
    void createWindow(const FormDesign& design, HWND owner, bool fixedDialogFrame = false);

    // One control of a design table; `absolute` is relative to the window's
    // client area.
    struct ControlEntry {
        int id;
        ControlKind kind;
        const char* caption;
        TwipRect absolute;
        int tabIndex;
        bool ticked;
        FontDesign font;
    };
    // Makes the controls, each at its place with its font, in the order of
    // their tab indexes (each label that the design puts before a box right
    // before it): the order of the children is the tab order, and the
    // windows are made in it so that nothing is moved or reordered after.
    void addControls(const std::vector<ControlEntry>& entries, const GridData* grid);
    void addMenuEntry(int id, ControlKind kind, int container, const char* caption, char ctrlKey);
    // After the last entry: menus attached, shortcuts made, the window sized.
    void finishControls();
    // The client area of the design, at the current DPI, menu bar outside it.
    void sizeToDesign();

    template <class Id, std::size_t N>
    void buildFrom(const std::array<ControlDesign<Id>, N>& table, const GridData* grid = nullptr) {
        std::vector<ControlEntry> entries;
        entries.reserve(N);
        for (const auto& c : table) {
            const int id = static_cast<int>(c.id);
            if (c.kind == ControlKind::menu || c.kind == ControlKind::menuItem ||
                c.kind == ControlKind::separator) {
                addMenuEntry(id, c.kind, static_cast<int>(c.container), c.caption, c.ctrlKey);
                continue;
            }
            TwipRect absolute = c.rect;
            for (Id up = c.container; up != Id::window;) {
                const ControlDesign<Id>* parent = nullptr;
                for (const auto& p : table)
                    if (p.id == up) parent = &p;
                if (!parent) break;
                absolute.left += parent->rect.left;
                absolute.top += parent->rect.top;
                up = parent->container;
            }
            entries.push_back({id, c.kind, c.caption, absolute, c.tabIndex, c.ticked, c.font});
        }
        addControls(entries, grid);
        finishControls();
    }

    // The window's messages; the default does what the system does.
    virtual LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp);
    LRESULT defaultMessage(UINT message, WPARAM wp, LPARAM lp);
    // Places the control again at its design size (the resize rule may then
    // change it).
    void placeAtDesign(int id) const;
    // Resizes a control to twips, at the window's DPI.
    void resizeControl(int id, double width, double height) const;
    // Called after the controls were placed again at a new DPI.
    virtual void onDpiChanged() {}

    // Wrappers by id.
    CheckboxCtrl checkbox(int id) const { return CheckboxCtrl::of(control(id)); }
    EditCtrl edit(int id) const { return EditCtrl::of(control(id)); }
    ListBoxCtrl listBox(int id) const { return ListBoxCtrl::of(control(id)); }
    Control any(int id) const { return Control::of(control(id)); }

    ListViewCtrl* listView_ = nullptr;  // the one grid, when the design has one

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    void makeFonts();
    // The font of a control of the design, made once per DPI and shared.
    HFONT fontFor(const FontDesign& font);
    void addControl(const ControlEntry& entry, const GridData* grid);
    void placeAll();
    TwipRect shifted(const TwipRect& r) const;

    struct Placed {
        HWND hwnd;
        ControlKind kind;
        TwipRect rect;
        FontDesign font;
        int tabIndex;
    };
    WindowOwner window_;
    FormDesign design_{};
    double topInset_ = 0;
    std::map<int, Placed> controls_;
    std::map<int, HMENU> menus_;
    HMENU menuBar_ = nullptr;
    std::vector<ACCEL> shortcuts_;
    HACCEL accelerators_ = nullptr;
    FontOwner defaultFont_;
    std::map<std::string, FontOwner> fonts_;
    std::vector<std::unique_ptr<ListViewCtrl>> lists_;
    // The export button's picture, as loaded and as shown while disabled.
    BitmapOwner picture_;
    BitmapOwner greyedPicture_;
};

// The program's icon and pictures, from the program's resources.
inline constexpr int kProgramIconResource = 1;
inline constexpr const wchar_t* kExportPictureResource = L"EXPORT_PICTURE";

// Registers the window class all forms use (once per process).
void registerFormClass();

}  // namespace torvane::winui

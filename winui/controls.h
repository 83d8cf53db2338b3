// Thin wrappers over the Windows controls the program's windows are made of,
// one small class each, and the conversions they need: UTF-8 to the system's
// wide text and back, and twips to pixels at a window's DPI. A wrapper does
// not own its control: a child window ends with its parent. Top-level windows
// and GDI objects are owned (WindowOwner, FontOwner, BitmapOwner).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_data.h"
#include "design/form_design.h"

namespace torvane::winui {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view text);

// 1440 twips to the inch; a window's DPI says how many pixels an inch takes.
int twipsToPixels(double twips, UINT dpi);
double pixelsToTwips(int pixels, UINT dpi);
// The DPI of the monitor the window is on (96 where the system cannot say).
UINT windowDpi(HWND window);

// Destroys a top-level window with its owner.
class WindowOwner {
  public:
    WindowOwner() = default;
    explicit WindowOwner(HWND window) : window_(window) {}
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() { reset(); }
    void reset(HWND window = nullptr) {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        window_ = window;
    }
    // For a window that destroyed itself: forget it without a second destroy.
    void release() { window_ = nullptr; }
    HWND get() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// Deletes a GDI object (a font, a bitmap) with its owner.
template <class Handle>
class GdiObjectOwner {
  public:
    GdiObjectOwner() = default;
    explicit GdiObjectOwner(Handle object) : object_(object) {}
    GdiObjectOwner(const GdiObjectOwner&) = delete;
    GdiObjectOwner& operator=(const GdiObjectOwner&) = delete;
    ~GdiObjectOwner() { reset(); }
    void reset(Handle object = nullptr) {
        if (object_) DeleteObject(object_);
        object_ = object;
    }
    Handle get() const { return object_; }

  private:
    Handle object_ = nullptr;
};
using FontOwner = GdiObjectOwner<HFONT>;
using BitmapOwner = GdiObjectOwner<HBITMAP>;

// A font of `points` at `dpi`, by face name; `bold`, `underline` as asked.
HFONT createFont(const wchar_t* face, double points, UINT dpi, bool bold, bool underline);
// The system's message-box font at `dpi`: the default font of every control.
HFONT createDefaultFont(UINT dpi);

// What every control has: its window, text, state, place and font.
class Control {
  public:
    static Control of(HWND window) { return wrap<Control>(window); }
    HWND hwnd() const { return hwnd_; }
    int id() const { return GetDlgCtrlID(hwnd_); }
    std::string text() const;
    void setText(std::string_view utf8) const;
    bool enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void setEnabled(bool on) const { EnableWindow(hwnd_, on ? TRUE : FALSE); }
    void setFont(HFONT font) const;
    // Position and size in twips within the client area of the parent,
    // converted at the parent's DPI.
    void place(const TwipRect& r) const;
    void resizeTwips(double width, double height) const;
    // The size in twips, at the parent's DPI.
    double widthTwips() const;
    double heightTwips() const;
    // Where the next create() puts the control, in pixels of the parent's
    // client area; without it the control is made empty at the origin.
    void createAt(const RECT& pixels) { createAt_ = pixels; }

  protected:
    // A wrapper of the given kind around a window that already exists.
    template <class Ctrl>
    static Ctrl wrap(HWND window) {
        Ctrl c;
        c.hwnd_ = window;
        return c;
    }
    HWND create(const wchar_t* cls, HWND parent, int id, std::string_view text, DWORD style,
                DWORD exStyle = 0);
    HWND hwnd_ = nullptr;
    RECT createAt_{};
};

class LabelCtrl : public Control {
  public:
    static LabelCtrl of(HWND window) { return wrap<LabelCtrl>(window); }
    void create(HWND parent, int id, std::string_view caption);
};

// A frame: a group box with a caption around other controls. The controls
// are the parent's, placed inside the frame's rectangle.
class FrameCtrl : public Control {
  public:
    static FrameCtrl of(HWND window) { return wrap<FrameCtrl>(window); }
    void create(HWND parent, int id, std::string_view caption);
};

class CheckboxCtrl : public Control {
  public:
    static CheckboxCtrl of(HWND window) { return wrap<CheckboxCtrl>(window); }
    void create(HWND parent, int id, std::string_view caption);
    bool checked() const;
    void setChecked(bool on) const;
};

class EditCtrl : public Control {
  public:
    static EditCtrl of(HWND window) { return wrap<EditCtrl>(window); }
    // A one-line box; with `password` it shows `*` for every character.
    void create(HWND parent, int id, bool password = false);
};

class ButtonCtrl : public Control {
  public:
    static ButtonCtrl of(HWND window) { return wrap<ButtonCtrl>(window); }
    void create(HWND parent, int id, std::string_view caption);
    // A graphical button, drawn by its parent with drawPictureButton: the
    // picture in place of a caption; `caption` stays its text, the name
    // screen readers say.
    void createPicture(HWND parent, int id, std::string_view caption);
};

// The system's Date and Time Picker: a date and a time of day, each field
// typed or stepped with the arrow keys, the date also picked from the
// calendar of its drop-down button. Its times are the local ones of a
// SYSTEMTIME; the program's format shows them to the minute.
class DateTimePickerCtrl : public Control {
  public:
    static DateTimePickerCtrl of(HWND window) { return wrap<DateTimePickerCtrl>(window); }
    void create(HWND parent, int id);
    // The moments it accepts; a time outside them is refused.
    void setRange(const SYSTEMTIME& earliest, const SYSTEMTIME& latest) const;
    bool setTime(const SYSTEMTIME& time) const;
    SYSTEMTIME time() const;
};

// A progress bar from 0 to 100; the window text is its accessible name.
class ProgressCtrl : public Control {
  public:
    static ProgressCtrl of(HWND window) { return wrap<ProgressCtrl>(window); }
    void create(HWND parent, int id, std::string_view accessibleName);
    void setPercent(int percent) const;
    int percent() const;
};
// The picture as a disabled button shows it: every pixel that is not the
// button face made grey and brought halfway to the face, so that picture and
// lettering stay readable, dimmed (the system's own disabled bitmap keeps
// only the dark outlines, and on a picture of small lettering nothing is left).
HBITMAP greyedPicture(HBITMAP picture);
// Paints a picture button for its parent's WM_DRAWITEM: the face and frame
// (pushed when pressed), the picture centred (`greyed` when disabled) and the
// focus rectangle.
void drawPictureButton(const DRAWITEMSTRUCT& item, HBITMAP picture, HBITMAP greyed);

class ListBoxCtrl : public Control {
  public:
    static ListBoxCtrl of(HWND window) { return wrap<ListBoxCtrl>(window); }
    // Single selection, rows not sized to whole lines.
    void create(HWND parent, int id, std::string_view accessibleName);
    void clear() const;
    void add(std::string_view item) const;
    // Many rows at once, with one repaint.
    void assign(const std::vector<std::string>& items) const;
    int count() const;
    // -1 when no item is current.
    int currentIndex() const;
    void setCurrentIndex(int index) const;
    std::string itemText(int index) const;
};

// A list-view in report mode over a grid store, with owner data: the rows
// are never copied into the control, which asks for each cell as it draws
// it, so a hundred thousand rows show at once. Row 0 of the store is the
// header; the other rows are the list's items.
class ListViewCtrl : public Control {
  public:
    void create(HWND parent, int id, std::string_view accessibleName, const GridData* cells);
    // Column widths in twips; 0 hides a column (the user cannot drag it open).
    void setColumnWidth(int col, double twips);
    double columnWidth(int col) const;
    // Shows the store as it now is: the headers, the number of rows, the cells.
    void refresh();
    // The parent forwards its WM_NOTIFY here; true when it was the list's.
    // A header click calls `onHeaderClick` with the column.
    bool handleNotify(const NMHDR& header, LRESULT& result);
    std::function<void(int col)> onHeaderClick;
    // A click on a data row (row numbered as in the store) or beside every
    // row (-1).
    std::function<void(int row, int col)> onCellClick;
    // The row and column under the mouse at the last click: row 0 is the header.
    int mouseRow() const { return mouseRow_; }
    int mouseCol() const { return mouseCol_; }
    // The data row (numbered as in the store) at a point of the list's client
    // area; -1 off the data rows.
    int rowAt(POINT client) const;

    // Row tips: once the mouse rests on a data row for the system's hover
    // time, a tip shows what `tipOf(row)` says of it (nothing when that is
    // empty). Another row starts the wait afresh; leaving the list, a button,
    // the wheel or a key takes the tip away. Lines end with "\n".
    void enableRowTips(std::function<std::string(int row)> tipOf);
    // The tip's window, for tests; null until the mouse first moved over
    // the list after enableRowTips.
    HWND tipWindow() const { return tip_.get(); }

    // The parent forwards WM_CONTEXTMENU whose window is the list. By mouse it
    // is the row under the pointer; by keyboard the focused row, with the menu
    // at its lower left corner. `onContextMenu` gets a data row and where to
    // put the menu, in screen coordinates. The list takes Shift+F10 and the
    // menu key itself once `onContextMenu` is set and enableRowTips has run.
    void handleContextMenu(LPARAM at);
    std::function<void(int row, POINT screen)> onContextMenu;

  private:
    // The list's procedure once row tips are on, before the list's own.
    static LRESULT CALLBACK rowTipProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    void mouseMoved(POINT client);
    void makeTip();
    void showTip();
    // Hides the tip and stops the wait for one.
    void cancelTip();
    void hideTip() const;
    void applyWidths();
    const GridData* cells_ = nullptr;
    std::vector<double> widths_;
    int shownColumns_ = 0;
    std::wstring buffer_;
    int mouseRow_ = 0;
    int mouseCol_ = 0;
    std::function<std::string(int row)> tipOf_;
    WindowOwner tip_;
    WNDPROC listProc_ = nullptr;
    HWND header_ = nullptr;
    int tipRow_ = -1;
    POINT tipAt_{};
    bool trackingLeave_ = false;
};

// A context menu of `items` at `screen`, run until the user picks one or
// dismisses it: the index picked, or -1.
int popupMenu(HWND owner, POINT screen, const std::vector<std::string>& items);

}  // namespace torvane::winui

/*
 * Wraps native Windows controls in small classes that take UTF-8 text and twips and convert both
 * to UTF-16 and pixels at the window's DPI. The control classes build their window through
 * Control::create and then send messages to hwnd_. The list-view stores no cell text: it reads a
 * GridData it points to, so refresh has to follow a change of the grid's shape or titles, and the
 * parent's notifications have to reach handleNotify. Row tips pass from a mouse move through a
 * timer to a tooltip, inside a replaced window procedure. Free functions paint picture buttons and
 * run popup menus.
 */
#include "winui/controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "text/unicode.h"

namespace torvane::winui {

std::wstring wide(std::string_view utf8) {
    // A plain copy of the UTF-16 units is enough, as wchar_t has 16 bits on Windows; a surrogate
    // pair passes as two units.
    const std::u16string text = torvane::text::utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view text) {
    return torvane::text::utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

int twipsToPixels(double twips, UINT dpi) {
    // An inch has 1440 twips. At 96 DPI 15 twips make one pixel, so 100 twips are 6.67 and round
    // to 7.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

double pixelsToTwips(int pixels, UINT dpi) {
    return pixels * 1440.0 / dpi;
}

UINT windowDpi(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    // The fallback covers a null window and a failed query, and keeps pixelsToTwips from dividing
    // by zero.
    return dpi ? dpi : 96;
}

// The caller owns the font and deletes it once no control uses it: setFont passes only the handle,
// and a control does not free it.
HFONT createFont(const wchar_t* face, double points, UINT dpi, bool bold, bool underline) {
    LOGFONTW f{};
    // A negative height asks for the height of the characters without internal leading, which is
    // what a point size means. 8 points at 96 DPI are 10.67 pixels, so the field becomes -11.
    f.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    f.lfUnderline = underline ? TRUE : FALSE;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = DEFAULT_QUALITY;
    // Copies at most LF_FACESIZE - 1 characters and ends the name with a null; a longer name is
    // cut.
    lstrcpynW(f.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&f);
}

HFONT createDefaultFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Asks for the message box font already scaled to the given DPI, so it needs no scaling here.
    // The fixed face below serves only when the query fails. Either way the caller owns the
    // result.
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    return createFont(L"MS Shell Dlg", 8.0, dpi, false, false);
}

// ------------------------------------------------------------------ Control

HWND Control::create(const wchar_t* cls, HWND parent, int id, std::string_view text, DWORD style,
                     DWORD exStyle) {
    // createAt_ holds edges in pixels, from which width and height are taken. For a child window
    // the menu argument carries the control's id. On failure hwnd_ becomes null, and so does the
    // result.
    hwnd_ = CreateWindowExW(
        exStyle, cls, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, createAt_.left,
        createAt_.top, createAt_.right - createAt_.left, createAt_.bottom - createAt_.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    return hwnd_;
}

std::string Control::text() const {
    // The reported length may exceed the real one, so it only sizes the buffer, with one more unit
    // for the ending null. The count GetWindowTextW returns then sets the final length.
    const int n = GetWindowTextLengthW(hwnd_);
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd_, buffer.data(), n + 1);
    buffer.resize(static_cast<size_t>(std::max(got, 0)));
    return narrow(buffer);
}

void Control::setText(std::string_view utf8) const {
    SetWindowTextW(hwnd_, wide(utf8).c_str());
}

void Control::setFont(HFONT font) const {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Control::place(const TwipRect& r) const {
    // The scale comes from the parent here and in the size methods below, so that placing and
    // measuring a control agree.
    const UINT dpi = windowDpi(GetParent(hwnd_));
    MoveWindow(hwnd_, twipsToPixels(r.left, dpi), twipsToPixels(r.top, dpi),
               twipsToPixels(r.width, dpi), twipsToPixels(r.height, dpi), TRUE);
}

void Control::resizeTwips(double width, double height) const {
    const UINT dpi = windowDpi(GetParent(hwnd_));
    // Negative sizes become 0. The flags keep position, stacking order and activation as they are,
    // so the two zeros for the position are ignored.
    SetWindowPos(hwnd_, nullptr, 0, 0, std::max(0, twipsToPixels(width, dpi)),
                 std::max(0, twipsToPixels(height, dpi)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measures the whole window, borders included, in whole pixels. A width set earlier may therefore
// come back rounded: at 96 DPI 100 twips become 7 pixels, which read back as 105.
double Control::widthTwips() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return pixelsToTwips(r.right - r.left, windowDpi(GetParent(hwnd_)));
}

double Control::heightTwips() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return pixelsToTwips(r.bottom - r.top, windowDpi(GetParent(hwnd_)));
}

// ------------------------------------------------------------ simple controls

void LabelCtrl::create(HWND parent, int id, std::string_view caption) {
    Control::create(WC_STATICW, parent, id, caption, SS_LEFT);
}

void FrameCtrl::create(HWND parent, int id, std::string_view caption) {
    Control::create(WC_BUTTONW, parent, id, caption, BS_GROUPBOX);
}

void CheckboxCtrl::create(HWND parent, int id, std::string_view caption) {
    // An automatic check box flips its own mark on a click, so checked() gives the new state
    // without a click handler having to set it.
    Control::create(WC_BUTTONW, parent, id, caption, BS_AUTOCHECKBOX | WS_TABSTOP);
}

bool CheckboxCtrl::checked() const {
    return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckboxCtrl::setChecked(bool on) const {
    SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void EditCtrl::create(HWND parent, int id, bool password) {
    Control::create(WC_EDITW, parent, id, "",
                    ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | (password ? ES_PASSWORD : 0),
                    WS_EX_CLIENTEDGE);
    // Sets the mask explicitly, since the default mask character depends on the version of the
    // common controls.
    if (password) SendMessageW(hwnd_, EM_SETPASSWORDCHAR, L'*', 0);
}

void ButtonCtrl::create(HWND parent, int id, std::string_view caption) {
    Control::create(WC_BUTTONW, parent, id, caption, BS_PUSHBUTTON | WS_TABSTOP);
}

void ButtonCtrl::createPicture(HWND parent, int id, std::string_view caption) {
    // An owner-drawn button paints nothing itself: its parent gets WM_DRAWITEM, whose structure
    // drawPictureButton takes. The caption is not painted there but remains the window's text.
    Control::create(WC_BUTTONW, parent, id, caption, BS_OWNERDRAW | WS_TABSTOP);
}

namespace {

// A device context of the screen's kind with one bitmap selected, both
// released however the caller leaves.
class BitmapDc {
  public:
    explicit BitmapDc(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
        // Keeps the bitmap selected before, because the destructor has to put it back: a bitmap
        // cannot be deleted while it is selected into a device context.
        if (dc_) old_ = SelectObject(dc_, bitmap);
    }
    ~BitmapDc() {
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
    }
    // A copy would release the same device context a second time.
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

// Returns a new bitmap that the caller has to delete and leaves the given one unchanged. The
// result is null for a null picture, a failed read or a failed creation.
HBITMAP greyedPicture(HBITMAP picture) {
    BITMAP info{};
    if (!picture || !GetObjectW(picture, sizeof info, &info)) return nullptr;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = info.bmWidth;
    format.bmiHeader.biHeight = -info.bmHeight;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height entries hold the picture
    // exactly.
    std::vector<RGBQUAD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    {
        // GetDIBits needs a device context but requires that the picture is not selected into one,
        // so this one selects no bitmap.
        BitmapDc screen(nullptr);
        if (!GetDIBits(screen.get(), picture, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                       &format, DIB_RGB_COLORS))
            return nullptr;
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int faceGrey =
        (GetRValue(face) * 299 + GetGValue(face) * 587 + GetBValue(face) * 114) / 1000;
    for (RGBQUAD& p : pixels) {
        // Pixels of exactly the button's colour stay as they are, so a background painted in that
        // colour still merges with the button even when the colour has a tint.
        if (RGB(p.rgbRed, p.rgbGreen, p.rgbBlue) == face) continue;
        const int grey = (p.rgbRed * 299 + p.rgbGreen * 587 + p.rgbBlue * 114) / 1000;
        // Moves the pixel's grey halfway to the button's grey, which lowers the contrast. With a
        // button grey of 240, black becomes 120 and white (255) becomes 247.
        const auto dimmed = static_cast<BYTE>((grey + faceGrey) / 2);
        p.rgbRed = p.rgbGreen = p.rgbBlue = dimmed;
    }
    void* bits = nullptr;
    HBITMAP greyed = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The section was made with the same format as the buffer, so row order and row length match
    // and one copy fills it. bits is set only when the creation succeeded.
    if (greyed) std::memcpy(bits, pixels.data(), pixels.size() * sizeof(RGBQUAD));
    return greyed;
}

void drawPictureButton(const DRAWITEMSTRUCT& item, HBITMAP picture, HBITMAP greyed) {
    RECT face = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    // DFCS_ADJUSTRECT shrinks face to the area inside the drawn edge; the clipping and the focus
    // rectangle below depend on that smaller rectangle.
    DrawFrameControl(item.hDC, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? DFCS_PUSHED : 0));
    // Without a greyed picture a disabled button shows the normal one.
    HBITMAP shown = disabled && greyed ? greyed : picture;
    BITMAP info{};
    if (shown && GetObjectW(shown, sizeof info, &info)) {
        const int shift = pushed ? 1 : 0;
        // Centres the picture in the whole button and moves it one pixel right and down while
        // pushed. On a button from 0 to 100 a picture 32 wide starts at 34, or at 35 when pushed.
        const int x = (item.rcItem.left + item.rcItem.right - info.bmWidth) / 2 + shift;
        const int y = (item.rcItem.top + item.rcItem.bottom - info.bmHeight) / 2 + shift;
        BitmapDc source(shown);
        // Inside the frame only, on a button smaller than its picture.
        const int saved = SaveDC(item.hDC);
        IntersectClipRect(item.hDC, face.left, face.top, face.right, face.bottom);
        BitBlt(item.hDC, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
        // Lifts the clipping again, so that it does not affect later drawing in a device context
        // that belongs to the caller.
        RestoreDC(item.hDC, saved);
    }
    // ODS_NOFOCUSRECT is set while Windows hides the keyboard cues, so a focused button may show
    // no rectangle.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = face;
        InflateRect(&focus, -1, -1);
        // DrawFocusRect inverts pixels, so a second call on the same place would erase the
        // rectangle. Here the frame has just been painted afresh beneath it.
        DrawFocusRect(item.hDC, &focus);
    }
}

void ProgressCtrl::create(HWND parent, int id, std::string_view accessibleName) {
    // The class is registered on first use, whatever the program registered.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)registered;
    Control::create(PROGRESS_CLASSW, parent, id, accessibleName, PBS_SMOOTH);
    // With this range a position is a percentage, and the control limits values outside it to the
    // nearer end.
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
}

void ProgressCtrl::setPercent(int percent) const {
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

int ProgressCtrl::percent() const {
    return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0));
}

// ------------------------------------------------------------------ list box

void ListBoxCtrl::create(HWND parent, int id, std::string_view accessibleName) {
    // LBS_SORT is left out, so items stay in the order they were added and an index into the
    // vector given to assign is also the index in the box. LBS_NOTIFY makes the box report
    // selection changes to its parent.
    Control::create(WC_LISTBOXW, parent, id, accessibleName,
                    LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

void ListBoxCtrl::clear() const {
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
}

void ListBoxCtrl::add(std::string_view item) const {
    SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
}

void ListBoxCtrl::assign(const std::vector<std::string>& items) const {
    // Painting is off while the box is filled, so a long list does not repaint for each item. It
    // has to be turned on again below, or the box would stay unpainted.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    clear();
    // Reserves memory in advance, at 64 bytes of text an item, which is 32 UTF-16 units. It is an
    // estimate and not a limit: longer items still fit.
    SendMessageW(hwnd_, LB_INITSTORAGE, items.size(), items.size() * 64);
    for (const auto& item : items)
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on does not by itself paint what changed meanwhile, so the whole box is
    // marked for painting.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBoxCtrl::count() const {
    return static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0));
}

int ListBoxCtrl::currentIndex() const {
    const LRESULT at = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
    return at == LB_ERR ? -1 : static_cast<int>(at);
}

void ListBoxCtrl::setCurrentIndex(int index) const {
    // An index of -1 clears the selection. A selection set by message sends the parent no
    // LBN_SELCHANGE, so a caller that relies on that handler has to do its work itself.
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string ListBoxCtrl::itemText(int index) const {
    // An index outside the list gives LB_ERR and so an empty text. A valid length may be larger
    // than the text, hence the second trim after the read.
    const LRESULT n = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR) return {};
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    const LRESULT got = SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return narrow(buffer);
}

// ----------------------------------------------------------------- list-view

namespace {
// The list-view runs timers of its own on the same window; rowTipProc uses this id to pick out the
// tip's timer and passes the others on.
constexpr UINT_PTR kRowTipTimer = 0x7457;
constexpr UINT_PTR kRowTipTool = 1;

TTTOOLINFOW rowTipTool(HWND list) {
    // The size of the oldest form every version of the control takes.
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_TRACK makes the tip appear and vanish only on request, and TTF_ABSOLUTE puts it exactly
    // at the position sent. The window and id set below identify the tool together, so each
    // message about it has to carry this same pair.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = list;
    tool.uId = kRowTipTool;
    return tool;
}
}  // namespace

void ListViewCtrl::create(HWND parent, int id, std::string_view accessibleName,
                          const GridData* cells) {
    // With LVS_OWNERDATA the list knows only its number of items and asks for the text of cells it
    // paints through LVN_GETDISPINFOW, which handleNotify answers.
    Control::create(WC_LISTVIEWW, parent, id, accessibleName,
                    LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                    WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Only the pointer is kept, so the grid has to outlive its use by this control. A null pointer
    // gives an empty list.
    cells_ = cells;
    refresh();
}

void ListViewCtrl::setColumnWidth(int col, double twips) {
    if (col < 0) return;
    // The width is kept in twips even for a column the list does not show yet; refresh applies it
    // once the column exists. Columns skipped by the growth get width 0.
    if (static_cast<size_t>(col) >= widths_.size()) widths_.resize(static_cast<size_t>(col) + 1, 0);
    widths_[static_cast<size_t>(col)] = twips;
    // One column, and only when its width changes: on a list-view on screen
    // each change lays out and paints the header again.
    if (col >= shownColumns_) return;
    const int pixels = twipsToPixels(twips, windowDpi(hwnd_));
    if (ListView_GetColumnWidth(hwnd_, col) != pixels) ListView_SetColumnWidth(hwnd_, col, pixels);
}

// A column without a stored width counts as 0 wide, which handleNotify treats as hidden.
double ListViewCtrl::columnWidth(int col) const {
    return col >= 0 && static_cast<size_t>(col) < widths_.size() ? widths_[static_cast<size_t>(col)]
                                                                 : 0;
}

void ListViewCtrl::applyWidths() {
    // Only where a width changes: each setting lays the header out again.
    const UINT dpi = windowDpi(hwnd_);
    for (int c = 0; c < shownColumns_; ++c) {
        const int pixels = twipsToPixels(columnWidth(c), dpi);
        if (ListView_GetColumnWidth(hwnd_, c) != pixels) ListView_SetColumnWidth(hwnd_, c, pixels);
    }
}

void ListViewCtrl::refresh() {
    // A tip speaks of a row that may now hold another group.
    cancelTip();
    // Forgetting the row lets the next mouse move start a new tip even when the pointer is still
    // on the same row.
    tipRow_ = -1;
    const int cols = cells_ ? cells_->Cols() : 0;
    const int fixed = cells_ ? cells_->FixedRows() : 0;
    // The widths only grow in number: when the grid loses columns theirs are kept, and they apply
    // again if the columns return.
    if (static_cast<size_t>(cols) > widths_.size()) widths_.resize(static_cast<size_t>(cols), 0);
    while (shownColumns_ > cols) ListView_DeleteColumn(hwnd_, --shownColumns_);
    for (int c = 0; c < cols; ++c) {
        // Grid row 0 supplies the titles when the grid has fixed rows; otherwise the titles stay
        // blank.
        std::wstring title = fixed > 0 ? wide(cells_->TextMatrix(0, c)) : std::wstring();
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.pszText = title.data();
        column.iSubItem = c;
        if (c < shownColumns_) {
            // A column that already shows this title, aligned left, is left
            // alone: the list lays its header out again for each setting.
            wchar_t shown[256] = {};
            LVCOLUMNW current{};
            current.mask = LVCF_TEXT | LVCF_FMT;
            current.pszText = shown;
            current.cchTextMax = 256;
            if (!ListView_GetColumn(hwnd_, c, &current) ||
                (current.fmt & LVCFMT_JUSTIFYMASK) != LVCFMT_LEFT || title != shown)
                ListView_SetColumn(hwnd_, c, &column);
        } else {
            column.mask |= LVCF_WIDTH;
            // A new column starts with width 0 and gets its real width from applyWidths after the
            // loop, which reaches it because shownColumns_ has been raised.
            column.cx = 0;
            ListView_InsertColumn(hwnd_, c, &column);
            ++shownColumns_;
        }
    }
    applyWidths();
    // Fixed rows are not items of the list. With one fixed row, ten grid rows give nine items, and
    // item 4 is grid row 5; the other methods add FixedRows() to get from item to row.
    const int items = cells_ ? std::max(0, cells_->Rows() - fixed) : 0;
    if (ListView_GetItemCount(hwnd_) != items)
        ListView_SetItemCountEx(hwnd_, items, LVSICF_NOSCROLL);
    // Cells may have changed while the count stayed equal, so the list is repainted in each case.
    // Its background is not erased first, which limits flicker.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// Takes a point in the list's client area and returns a grid row, fixed rows counted, or -1 off
// the items.
int ListViewCtrl::rowAt(POINT client) const {
    LVHITTESTINFO hit{};
    hit.pt = client;
    const int item = ListView_SubItemHitTest(hwnd_, &hit);
    if (item < 0 || !(hit.flags & LVHT_ONITEM) || !cells_) return -1;
    const int row = item + cells_->FixedRows();
    // The grid may have lost rows since the last refresh, while the list still shows its old
    // count.
    return row < cells_->Rows() ? row : -1;
}

void ListViewCtrl::enableRowTips(std::function<std::string(int row)> tipOf) {
    tipOf_ = std::move(tipOf);
    // A later call only exchanges the function. Replacing the procedure again would store
    // rowTipProc as its own predecessor, and it would then call itself without end.
    if (listProc_) return;
    // The list's own procedure is replaced rather than subclassed through
    // the common controls: their subclass data is a window property, which
    // Wine fetches from its server on every message the list gets, a
    // round trip for each cell painted.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The object's address is stored before this step because rowTipProc reads it on each message.
    // The window therefore has to exist already, and this object has to stay at its address while
    // the procedure is in place.
    listProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListViewCtrl::rowTipProc)));
}

void ListViewCtrl::makeTip() {
    // Made when the mouse first comes onto the list, not with the window:
    // a window of its own, which start-up need not wait for.
    tip_.reset(CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(hwnd_, GA_ROOT),
        nullptr, GetModuleHandleW(nullptr), nullptr));
    // If the creation failed, tip_ stays empty and the next mouse move tries again.
    if (!tip_.get()) return;
    TTTOOLINFOW tool = rowTipTool(hwnd_);
    wchar_t none[] = L"";
    tool.lpszText = none;
    SendMessageW(tip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A width makes the tip break its lines at line ends; a route line is
    // rarely longer than five inches.
    SendMessageW(tip_.get(), TTM_SETMAXTIPWIDTH, 0, twipsToPixels(5 * 1440, windowDpi(hwnd_)));
}

LRESULT CALLBACK ListViewCtrl::rowTipProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ListViewCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Copied because WM_NCDESTROY clears the member, while the call at the end still has to reach
    // the list's own procedure.
    const WNDPROC listProc = self->listProc_;
    switch (message) {
        case WM_MOUSEMOVE:
            self->mouseMoved(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            break;
        case WM_MOUSELEAVE:
            // Windows ends the tracking once it has reported the leave, so the next mouse move has
            // to ask for it anew.
            self->trackingLeave_ = false;
            self->tipRow_ = -1;
            self->cancelTip();
            break;
        case WM_TIMER:
            if (wp == kRowTipTimer) {
                // A window timer repeats until it is killed; stopping it here makes it fire once
                // for a row.
                KillTimer(window, kRowTipTimer);
                self->showTip();
                return 0;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // The menu key and Shift+F10 open the row's menu here, down and
            // up alike taken, so that no default handling of either key
            // opens it a second time or enters the menu bar.
            if (self->onContextMenu &&
                (wp == VK_APPS || (wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)))) {
                // Only the key going down opens the menu. The point (-1, -1) is what
                // WM_CONTEXTMENU also carries for the keyboard, and handleContextMenu then places
                // the menu by the row.
                if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
                    self->handleContextMenu(MAKELPARAM(-1, -1));
                return 0;
            }
            // Releasing a key leaves the tip alone; pressing one cancels it.
            if (message == WM_KEYUP || message == WM_SYSKEYUP) break;
            self->cancelTip();
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_KILLFOCUS:
            // The row stays the tip's: it comes back on another row only.
            self->cancelTip();
            break;
        // This is the last message the window gets: the timer goes, and procedure and user data
        // are put back before the list's own procedure ends its work.
        case WM_NCDESTROY:
            KillTimer(window, kRowTipTimer);
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->listProc_ = nullptr;
            break;
        default:
            break;
    }
    return CallWindowProcW(listProc, window, message, wp, lp);
}

void ListViewCtrl::mouseMoved(POINT client) {
    if (!tip_.get()) makeTip();
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd_;
        // When the request fails the flag stays false, and the next move asks again.
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
    }
    // Stored before the row is compared, so that the tip opens where the pointer is when the timer
    // fires and not where it entered the row.
    tipAt_ = client;
    const int row = rowAt(client);
    // Moves within a row neither restart its timer nor bring back a tip that was cancelled there.
    if (row == tipRow_) return;
    tipRow_ = row;
    cancelTip();
    // The tip asks the database: only once the mouse rests.
    if (row >= 0) SetTimer(hwnd_, kRowTipTimer, GetDoubleClickTime(), nullptr);
}

void ListViewCtrl::showTip() {
    if (tipRow_ < 0 || !tipOf_ || !tip_.get()) return;
    const std::string text = tipOf_(tipRow_);
    if (text.empty()) return;
    std::wstring lines;
    for (wchar_t c : wide(text)) {
        // Line ends become carriage return and line feed, so "a\nb" is shown from "a\r\nb".
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    TTTOOLINFOW tool = rowTipTool(hwnd_);
    tool.lpszText = lines.data();
    SendMessageW(tip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Below the pointer, where it hides nothing of the row it speaks of.
    POINT at = tipAt_;
    ClientToScreen(hwnd_, &at);
    // Goes down by half the cursor's height and 4 pixels more: a cursor 32 high gives 20 pixels.
    at.y += GetSystemMetricsForDpi(SM_CYCURSOR, windowDpi(hwnd_)) / 2 + 4;
    // The position is sent before the activation, so that the tip does not first appear at its
    // former place.
    SendMessageW(tip_.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(tip_.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void ListViewCtrl::cancelTip() {
    // Stops a tip still waiting as well as one on show. Without a window KillTimer would look
    // among the thread's own timers, hence the test.
    if (hwnd_) KillTimer(hwnd_, kRowTipTimer);
    hideTip();
}

void ListViewCtrl::hideTip() const {
    if (!tip_.get()) return;
    TTTOOLINFOW tool = rowTipTool(hwnd_);
    SendMessageW(tip_.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void ListViewCtrl::handleContextMenu(LPARAM at) {
    hideTip();
    POINT screen{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    int row = -1;
    // The keyboard gives no position, so the focused row is used, or else the selected one; with
    // neither, no menu opens.
    if (screen.x == -1 && screen.y == -1) {
        int item = ListView_GetNextItem(hwnd_, -1, LVNI_FOCUSED);
        if (item < 0) item = ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED);
        if (item < 0 || !cells_) return;
        // The row is scrolled into view before its rectangle is read, since the menu opens at its
        // lower left corner.
        ListView_EnsureVisible(hwnd_, item, FALSE);
        RECT r{};
        ListView_GetItemRect(hwnd_, item, &r, LVIR_BOUNDS);
        screen = POINT{r.left, r.bottom};
        ClientToScreen(hwnd_, &screen);
        row = item + cells_->FixedRows();
    } else {
        POINT client = screen;
        ScreenToClient(hwnd_, &client);
        row = rowAt(client);
    }
    // A click off the rows leaves row at -1 and opens nothing.
    if (row >= 0 && onContextMenu) onContextMenu(row, screen);
}

// Returns true when the notification was dealt with here; only then is result the answer for
// Windows.
bool ListViewCtrl::handleNotify(const NMHDR& header, LRESULT& result) {
    // The header is made with the list and lives as long as it.
    if (!header_) header_ = ListView_GetHeader(hwnd_);
    const HWND columnHeader = header_;
    if (header.hwndFrom == columnHeader) {
        // A hidden column stays hidden: its divider cannot be dragged open.
        if (header.code == HDN_BEGINTRACKW || header.code == HDN_BEGINTRACKA ||
            header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
            const auto& h = reinterpret_cast<const NMHEADERW&>(header);
            if (columnWidth(h.iItem) <= 0) {
                // A result of TRUE to the begin of tracking refuses the drag. Columns with a width
                // fall through to false and keep the default handling.
                result = TRUE;
                return true;
            }
        }
        return false;
    }
    if (header.hwndFrom != hwnd_) return false;
    result = 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            // The notification is answered by writing into its own structure, so the const has to
            // be cast away.
            auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
            if (!(info.item.mask & LVIF_TEXT) || !cells_) return true;
            const int row = info.item.iItem + cells_->FixedRows();
            const int col = info.item.iSubItem;
            // The list can ask for a row or column the grid no longer has, until refresh has told
            // it the new size. Such a cell is left without text.
            if (row >= cells_->Rows() || col >= cells_->Cols() || info.item.cchTextMax <= 0)
                return true;
            buffer_ = wide(cells_->TextMatrix(row, col));
            // cchTextMax counts the ending null, so a buffer of 260 takes at most 259 characters
            // and a longer cell text is cut.
            const size_t n =
                std::min(buffer_.size(), static_cast<size_t>(info.item.cchTextMax - 1));
            std::copy_n(buffer_.data(), n, info.item.pszText);
            info.item.pszText[n] = L'\0';
            return true;
        }
        case LVN_COLUMNCLICK: {
            const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
            // A click on the header counts as grid row 0. Row and column are stored before the
            // callback, so that code it runs already finds the new values.
            mouseRow_ = 0;
            mouseCol_ = click.iSubItem;
            if (onHeaderClick) onHeaderClick(click.iSubItem);
            return true;
        }
        case NM_CLICK: {
            const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
            // Item 4 with one fixed row is stored as row 5; a click below the last item gives -1,
            // and the callback still runs with it.
            mouseRow_ = click.iItem < 0 ? -1 : click.iItem + (cells_ ? cells_->FixedRows() : 0);
            mouseCol_ = click.iSubItem;
            if (onCellClick) onCellClick(mouseRow_, mouseCol_);
            return true;
        }
        default:
            return false;
    }
}

// Waits until the menu closes and returns the index of the chosen item, or -1 when nothing was
// chosen or the menu could not be made.
int popupMenu(HWND owner, POINT screen, const std::vector<std::string>& items) {
    struct MenuOwner {
        HMENU menu = CreatePopupMenu();
        ~MenuOwner() {
            if (menu) DestroyMenu(menu);
        }
    } popup;
    if (!popup.menu) return -1;
    // Command ids start at 1 because TrackPopupMenuEx returns 0 for no choice. The first item thus
    // comes back as 1 and yields index 0, and a cancelled menu yields -1.
    for (size_t i = 0; i < items.size(); ++i)
        AppendMenuW(popup.menu, MF_STRING, i + 1, wide(items[i]).c_str());
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // TPM_RETURNCMD brings the choice back as the return value, and TPM_NONOTIFY keeps the menu
    // from sending its messages to the owner as well.
    const int chosen = static_cast<int>(
        TrackPopupMenuEx(popup.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY | align,
                         screen.x, screen.y, owner, nullptr));
    return chosen - 1;
}

}  // namespace torvane::winui

#include "winui/controls.h"

#include <algorithm>
#include <cmath>

#include "text/unicode.h"

namespace torvane::winui {

std::wstring wide(std::string_view utf8) {
    const std::u16string text = torvane::text::utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view text) {
    return torvane::text::utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

int twipsToPixels(double twips, UINT dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

double pixelsToTwips(int pixels, UINT dpi) {
    return pixels * 1440.0 / dpi;
}

UINT windowDpi(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : 96;
}

HFONT createFont(const wchar_t* face, double points, UINT dpi, bool bold, bool underline) {
    LOGFONTW f{};
    f.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    f.lfUnderline = underline ? TRUE : FALSE;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(f.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&f);
}

HFONT createDefaultFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    return createFont(L"MS Shell Dlg", 8.0, dpi, false, false);
}

// ------------------------------------------------------------------ Control

HWND Control::create(const wchar_t* cls, HWND parent, int id, std::string_view text, DWORD style,
                     DWORD exStyle) {
    hwnd_ = CreateWindowExW(exStyle, cls, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                            0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    return hwnd_;
}

std::string Control::text() const {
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
    const UINT dpi = windowDpi(GetParent(hwnd_));
    MoveWindow(hwnd_, twipsToPixels(r.left, dpi), twipsToPixels(r.top, dpi),
               twipsToPixels(r.width, dpi), twipsToPixels(r.height, dpi), TRUE);
}

void Control::resizeTwips(double width, double height) const {
    const UINT dpi = windowDpi(GetParent(hwnd_));
    SetWindowPos(hwnd_, nullptr, 0, 0, std::max(0, twipsToPixels(width, dpi)),
                 std::max(0, twipsToPixels(height, dpi)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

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
    if (password) SendMessageW(hwnd_, EM_SETPASSWORDCHAR, L'*', 0);
}

void ButtonCtrl::create(HWND parent, int id, std::string_view caption) {
    Control::create(WC_BUTTONW, parent, id, caption, BS_PUSHBUTTON | WS_TABSTOP);
}

void ButtonCtrl::setPicture(HBITMAP picture) const {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, GetWindowLongPtrW(hwnd_, GWL_STYLE) | BS_BITMAP);
    SendMessageW(hwnd_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

// ------------------------------------------------------------------ list box

void ListBoxCtrl::create(HWND parent, int id, std::string_view accessibleName) {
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
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    clear();
    SendMessageW(hwnd_, LB_INITSTORAGE, items.size(), items.size() * 64);
    for (const auto& item : items)
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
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
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string ListBoxCtrl::itemText(int index) const {
    const LRESULT n = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR) return {};
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    const LRESULT got = SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return narrow(buffer);
}

// ----------------------------------------------------------------- list-view

void ListViewCtrl::create(HWND parent, int id, std::string_view accessibleName,
                          const GridData* cells) {
    Control::create(WC_LISTVIEWW, parent, id, accessibleName,
                    LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                    WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    cells_ = cells;
    refresh();
}

void ListViewCtrl::setColumnWidth(int col, double twips) {
    if (col < 0) return;
    if (static_cast<size_t>(col) >= widths_.size()) widths_.resize(static_cast<size_t>(col) + 1, 0);
    widths_[static_cast<size_t>(col)] = twips;
    applyWidths();
}

double ListViewCtrl::columnWidth(int col) const {
    return col >= 0 && static_cast<size_t>(col) < widths_.size() ? widths_[static_cast<size_t>(col)]
                                                                 : 0;
}

void ListViewCtrl::applyWidths() {
    const UINT dpi = windowDpi(hwnd_);
    for (int c = 0; c < shownColumns_; ++c)
        ListView_SetColumnWidth(hwnd_, c, twipsToPixels(columnWidth(c), dpi));
}

void ListViewCtrl::refresh() {
    const int cols = cells_ ? cells_->Cols() : 0;
    const int fixed = cells_ ? cells_->FixedRows() : 0;
    if (static_cast<size_t>(cols) > widths_.size()) widths_.resize(static_cast<size_t>(cols), 0);
    while (shownColumns_ > cols) ListView_DeleteColumn(hwnd_, --shownColumns_);
    for (int c = 0; c < cols; ++c) {
        std::wstring title = fixed > 0 ? wide(cells_->TextMatrix(0, c)) : std::wstring();
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.pszText = title.data();
        column.iSubItem = c;
        if (c < shownColumns_) {
            ListView_SetColumn(hwnd_, c, &column);
        } else {
            column.mask |= LVCF_WIDTH;
            column.cx = 0;
            ListView_InsertColumn(hwnd_, c, &column);
            ++shownColumns_;
        }
    }
    applyWidths();
    const int items = cells_ ? std::max(0, cells_->Rows() - fixed) : 0;
    ListView_SetItemCountEx(hwnd_, items, LVSICF_NOSCROLL);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

bool ListViewCtrl::handleNotify(const NMHDR& header, LRESULT& result) {
    const HWND columnHeader = ListView_GetHeader(hwnd_);
    if (header.hwndFrom == columnHeader) {
        // A hidden column stays hidden: its divider cannot be dragged open.
        if (header.code == HDN_BEGINTRACKW || header.code == HDN_BEGINTRACKA ||
            header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
            const auto& h = reinterpret_cast<const NMHEADERW&>(header);
            if (columnWidth(h.iItem) <= 0) {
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
            auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
            if (!(info.item.mask & LVIF_TEXT) || !cells_) return true;
            const int row = info.item.iItem + cells_->FixedRows();
            const int col = info.item.iSubItem;
            if (row >= cells_->Rows() || col >= cells_->Cols() || info.item.cchTextMax <= 0)
                return true;
            buffer_ = wide(cells_->TextMatrix(row, col));
            const size_t n =
                std::min(buffer_.size(), static_cast<size_t>(info.item.cchTextMax - 1));
            std::copy_n(buffer_.data(), n, info.item.pszText);
            info.item.pszText[n] = L'\0';
            return true;
        }
        case LVN_COLUMNCLICK: {
            const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
            mouseRow_ = 0;
            mouseCol_ = click.iSubItem;
            if (onHeaderClick) onHeaderClick(click.iSubItem);
            return true;
        }
        case NM_CLICK: {
            const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
            mouseRow_ = click.iItem < 0 ? -1 : click.iItem + (cells_ ? cells_->FixedRows() : 0);
            mouseCol_ = click.iSubItem;
            if (onCellClick) onCellClick(mouseRow_, mouseCol_);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace torvane::winui

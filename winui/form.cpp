/*
 * Turns a design table into a live window and keeps it right when the window's DPI changes.
 * createWindow comes first, because fonts and pixel positions need the DPI of an existing window;
 * the controls and menu entries follow, and finishControls attaches the menus and sizes the
 * window. controls_ keeps each control's design rectangle and font beside its handle, and placeAll
 * and placeAtDesign compute from those, not from pixels on screen, so rounding does not build up.
 * Messages find their Form through a pointer in the window's user data: windowProc reads it and
 * calls the virtual onMessage.
 */
#include "winui/form.h"

#include <algorithm>

namespace torvane::winui {

namespace {

constexpr const wchar_t* kFormClass = L"TorvaneForm";

// WS_VISIBLE is left out, so the window is made hidden. A fixed dialog frame wins over a design
// that says sizable.
DWORD formStyle(const FormDesign& d, bool fixedDialogFrame) {
    // No WS_CLIPCHILDREN: a frame paints only its border and caption, and the
    // window paints the face inside it.
    DWORD style = WS_CAPTION | WS_SYSMENU;
    if (d.sizable && !fixedDialogFrame) style |= WS_THICKFRAME;
    if (d.minMaxButtons) style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return style;
}

// Two designs with the same key share one font, so whatever createFont is given must show in the
// key. The family must not be null here; fontFor deals with that case before it asks for a key.
std::string fontKey(const FontDesign& f) {
    return std::string(f.family) + "/" + std::to_string(f.points) + (f.bold ? "b" : "") +
           (f.underline ? "u" : "");
}

}  // namespace

void registerFormClass() {
    // Once, whichever thread makes the first form: the progress window is
    // made on a thread of its own while the main window is.
    static const bool registered = [] {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        // The system's procedure serves only while the window is being created; createWindow then
        // puts Form::windowProc in its place, window by window.
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hIcon =
            static_cast<HICON>(LoadImageW(cls.hInstance, MAKEINTRESOURCEW(kProgramIconResource),
                                          IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
        cls.hIconSm =
            static_cast<HICON>(LoadImageW(cls.hInstance, MAKEINTRESOURCEW(kProgramIconResource),
                                          IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class brush may be a system colour number plus one; the one keeps colour 0 apart from
        // "no brush".
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        cls.lpszClassName = kFormClass;
        RegisterClassExW(&cls);
        return true;
    }();
    (void)registered;
}

Form::Form() {
    registerFormClass();
}

// The window goes first, while the members are still alive, because DestroyWindow sends its
// messages straight into windowProc. By now the derived part is gone, so they reach
// Form::onMessage and no override. A class that must act on its window's end has to destroy the
// window before this point.
Form::~Form() {
    window_.reset();
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

HWND Form::control(int designId) const {
    auto it = controls_.find(designId);
    return it == controls_.end() ? nullptr : it->second.hwnd;
}

// The form's procedure is installed only after CreateWindowExW returns, so onMessage does not see
// WM_NCCREATE or WM_CREATE; set-up work belongs after this call. If creation fails, hwnd() stays
// null and neither fonts nor size are set.
void Form::createWindow(const FormDesign& design, HWND owner, bool fixedDialogFrame) {
    design_ = design;
    HWND window = CreateWindowExW(0, kFormClass, wide(design.caption).c_str(),
                                  formStyle(design, fixedDialogFrame), CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // Stored before makeFonts and sizeToDesign, which both reach the window and its DPI through
    // hwnd().
    window_.reset(window);
    if (!window) return;
    // The pointer goes in before the procedure that reads it, so that windowProc has its form from
    // its first message on.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::windowProc));
    makeFonts();
    sizeToDesign();
}

// Converts the client size and adds the frame around it: 5760 twips are 384 pixels at 96 DPI and
// 576 at 144. AdjustWindowRectExForDpi moves left and top below zero, hence the differences. The
// menu bar counts only once menuBar_ exists, so finishControls calls this again. The top inset
// takes no part.
void Form::sizeToDesign() {
    const UINT d = dpi();
    RECT r{0, 0, twipsToPixels(design_.clientWidth, d), twipsToPixels(design_.clientHeight, d)};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE));
    AdjustWindowRectExForDpi(&r, style, menuBar_ != nullptr, 0, d);
    SetWindowPos(hwnd(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Form::windowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wp, lp);
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message. The pointer is cleared first so that nothing later
        // finds the form, but window_ is released only after onMessage, because defaultMessage
        // still needs the handle. An override must not delete the form while handling this
        // message, as window_ is touched afterwards.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        const LRESULT result = form->onMessage(message, wp, lp);
        form->window_.release();
        return result;
    }
    return form->onMessage(message, wp, lp);
}

LRESULT Form::defaultMessage(UINT message, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd(), message, wp, lp);
}

// A case that breaks ends in defaultMessage; one that returns has dealt with the message. An
// override should pass on what it does not handle, or the grid, the picture button and DPI changes
// stop working.
LRESULT Form::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_NOTIFY:
            if (listView_) {
                LRESULT result = 0;
                if (listView_->handleNotify(*reinterpret_cast<NMHDR*>(lp), result)) return result;
            }
            break;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // Undoes the offset addControl put on the identifier: control 107 is design id 7.
            auto it = controls_.find(static_cast<int>(item.CtlID) - kFirstControlId);
            if (item.CtlType == ODT_BUTTON && it != controls_.end() &&
                it->second.kind == ControlKind::pictureButton) {
                drawPictureButton(item, picture_.get(), greyedPicture_.get());
                return TRUE;
            }
            break;
        }
        case WM_CONTEXTMENU:
            if (listView_ && reinterpret_cast<HWND>(wp) == listView_->hwnd()) {
                listView_->handleContextMenu(lp);
                return 0;
            }
            break;
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lp);
            // Fonts and places come first, at the new DPI. The window takes the suggested
            // rectangle after that, so a resize rule run by its WM_SIZE starts from controls at
            // their design sizes. onDpiChanged comes last, when all of it is in place.
            makeFonts();
            placeAll();
            SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            onDpiChanged();
            return 0;
        }
        default:
            break;
    }
    return defaultMessage(message, wp, lp);
}

// A null family means the default font. Otherwise the map gives the shared font, made when its
// owner is still empty, either on first use or after makeFonts emptied it. The form keeps
// ownership, so callers must not delete the handle.
HFONT Form::fontFor(const FontDesign& design) {
    if (!design.family) return defaultFont_.get();
    FontOwner& owned = fonts_[fontKey(design)];
    if (!owned.get())
        owned.reset(createFont(wide(design.family).c_str(), design.points, dpi(), design.bold,
                               design.underline));
    return owned.get();
}

// Empties the shared fonts but keeps their keys; fontFor makes each again at the current DPI when
// a control asks for it. Controls hold the deleted handles until the last loop gives them new
// ones, so nothing may paint in between.
void Form::makeFonts() {
    defaultFont_.reset(createDefaultFont(dpi()));
    for (auto& [key, font] : fonts_) font.reset();
    for (auto& [id, placed] : controls_) Control::of(placed.hwnd).setFont(fontFor(placed.font));
}

// With an inset of 600 twips, a strip control designed at top -450 lands at 150, and one designed
// at 120 lands at 720.
TwipRect Form::shifted(const TwipRect& r) const {
    TwipRect moved = r;
    moved.top += static_cast<float>(topInset_);
    return moved;
}

void Form::placeAll() {
    // At the design's sizes: the window's resize rule runs afterwards.
    for (const auto& [id, placed] : controls_) Control::of(placed.hwnd).place(shifted(placed.rect));
    if (listView_) listView_->refresh();
}

// The inset replaces the earlier one and does not add to it. Every control returns to its design
// size too, so sizes set with resizeControl must be set again. The window keeps its own size.
void Form::setTopInsetTwips(double twips) {
    topInset_ = twips;
    placeAll();
}

void Form::placeAtDesign(int id) const {
    auto it = controls_.find(id);
    if (it != controls_.end()) Control::of(it->second.hwnd).place(shifted(it->second.rect));
}

// The stored design rectangle is left alone, so the next placeAll or placeAtDesign undoes this
// size. An unknown id is ignored.
void Form::resizeControl(int id, double width, double height) const {
    if (HWND c = control(id)) Control::of(c).resizeTwips(width, height);
}

void Form::addControls(const std::vector<ControlEntry>& entries, const GridData* grid) {
    // By tab index, the design's order among equals.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indexes are sorted and not the entries themselves, because the label pass below needs to
    // know which entries were neighbours in the design.
    std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        return entries[a].tabIndex < entries[b].tabIndex;
    });
    // A screen reader names a box by the label just before it: each label
    // that the design puts before a box goes right before it.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const ControlEntry& label = entries[i];
        const ControlEntry& box = entries[i + 1];
        if (label.kind != ControlKind::label ||
            (box.kind != ControlKind::textBox && box.kind != ControlKind::passwordBox &&
             box.kind != ControlKind::dateTimePicker))
            continue;
        // Say the design lists label 0 (tab 5), box 1 (tab 1) and button 2 (tab 0). Sorting gives
        // 2, 1, 0; taking out the label leaves 2, 1, and putting it before the box gives 2, 0, 1.
        // The box is looked up after the erase, which shifts positions.
        order.erase(std::find(order.begin(), order.end(), i));
        order.insert(std::find(order.begin(), order.end(), i + 1), i);
    }
    for (size_t i : order) addControl(entries[i], grid);
}

// The wrappers made here are temporary, but the child windows outlast them and are found again
// through controls_. The grid is the exception, since its wrapper holds state of its own.
void Form::addControl(const ControlEntry& entry, const GridData* grid) {
    const int id = entry.id;
    const ControlKind kind = entry.kind;
    const char* caption = entry.caption;
    const int cid = kFirstControlId + id;
    const UINT d = dpi();
    const TwipRect at = shifted(entry.absolute);
    // Width and height are converted apart from the position, so controls of equal size get equal
    // pixels wherever they stand; converting the right edge instead could differ by a pixel.
    const RECT pixels{twipsToPixels(at.left, d), twipsToPixels(at.top, d),
                      twipsToPixels(at.left, d) + twipsToPixels(at.width, d),
                      twipsToPixels(at.top, d) + twipsToPixels(at.height, d)};
    HWND made = nullptr;
    switch (kind) {
        case ControlKind::frame: {
            FrameCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::checkBox: {
            CheckboxCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, caption);
            c.setChecked(entry.ticked);
            made = c.hwnd();
            break;
        }
        case ControlKind::label: {
            LabelCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::textBox:
        case ControlKind::passwordBox: {
            EditCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, kind == ControlKind::passwordBox);
            made = c.hwnd();
            break;
        }
        case ControlKind::listBox: {
            ListBoxCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::grid: {
            // Kept on the heap because listView_ points at it: moving the unique_ptr into lists_
            // leaves the object where it is. The list reads the cells from the caller's store,
            // which must outlive it.
            auto list = std::make_unique<ListViewCtrl>();
            list->createAt(pixels);
            list->create(hwnd(), cid, caption, grid);
            made = list->hwnd();
            listView_ = list.get();
            lists_.push_back(std::move(list));
            break;
        }
        case ControlKind::dateTimePicker: {
            DateTimePickerCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid);
            made = c.hwnd();
            break;
        }
        case ControlKind::progressBar: {
            ProgressCtrl c;
            c.createAt(pixels);
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::button:
        case ControlKind::pictureButton: {
            ButtonCtrl c;
            c.createAt(pixels);
            if (kind == ControlKind::pictureButton) {
                // The background of the picture becomes the button's face.
                if (!picture_.get()) {
                    // Loaded once, at the picture's own size, and shared by the picture buttons of
                    // the form; WM_DRAWITEM paints from these two bitmaps.
                    picture_.reset(static_cast<HBITMAP>(
                        LoadImageW(GetModuleHandleW(nullptr), kExportPictureResource, IMAGE_BITMAP,
                                   0, 0, LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS)));
                    greyedPicture_.reset(greyedPicture(picture_.get()));
                }
                c.createPicture(hwnd(), cid, caption);
            } else {
                c.create(hwnd(), cid, caption);
            }
            made = c.hwnd();
            break;
        }
        default:
            // Nothing is recorded for a kind not made here, so control() gives null for its id.
            return;
    }
    // Not drawn now: the window is not on screen yet, or paints it anew.
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(entry.font)), FALSE);
    // The rectangle is stored without the inset, because shifted() adds the current one at each
    // placement; storing it shifted would count the inset twice.
    controls_[id] = Placed{made, kind, entry.absolute, entry.font, entry.tabIndex};
}

// A menu must come before its items in the table: an item or separator whose container is not yet
// in menus_ is dropped. Menus themselves go on the bar, whatever their container.
void Form::addMenuEntry(int id, ControlKind kind, int container, const char* caption,
                        char ctrlKey) {
    if (!menuBar_) menuBar_ = CreateMenu();
    if (kind == ControlKind::menu) {
        HMENU popup = CreatePopupMenu();
        menus_[id] = popup;
        AppendMenuW(menuBar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                    wide(caption).c_str());
        return;
    }
    auto it = menus_.find(container);
    if (it == menus_.end()) return;
    if (kind == ControlKind::separator) {
        AppendMenuW(it->second, MF_SEPARATOR, static_cast<UINT_PTR>(kFirstControlId + id), nullptr);
        return;
    }
    std::string text = caption;
    if (ctrlKey) {
        text += "\tCtrl+";
        text += ctrlKey;
        ACCEL a{};
        a.fVirt = FVIRTKEY | FCONTROL;
        // Virtual key codes of letters equal the capitals' character codes, so 'e' (101) becomes
        // 101 - 97 + 65 = 69, 'E'. Digits pass unchanged. The menu text shows the key as the
        // design writes it.
        a.key = static_cast<WORD>(ctrlKey >= 'a' && ctrlKey <= 'z' ? ctrlKey - 'a' + 'A' : ctrlKey);
        // The same number as the menu item's, so shortcut and click arrive as the same WM_COMMAND
        // identifier.
        a.cmd = static_cast<WORD>(kFirstControlId + id);
        shortcuts_.push_back(a);
    }
    AppendMenuW(it->second, MF_STRING, static_cast<UINT_PTR>(kFirstControlId + id),
                wide(text).c_str());
}

// Once attached, the menu bar is destroyed with the window. Sizing comes last, since the bar takes
// its height from the client area.
void Form::finishControls() {
    if (menuBar_) SetMenu(hwnd(), menuBar_);
    if (!shortcuts_.empty())
        accelerators_ =
            CreateAcceleratorTableW(shortcuts_.data(), static_cast<int>(shortcuts_.size()));
    sizeToDesign();
}

// The same physical size gives the same twips at any DPI: 480 pixels at 96 and 720 at 144 are both
// 7200.
double Form::outerWidthTwips() const {
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return pixelsToTwips(r.right - r.left, dpi());
}

double Form::outerHeightTwips() const {
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return pixelsToTwips(r.bottom - r.top, dpi());
}

void Form::setOuterSizeTwips(double width, double height) const {
    const UINT d = dpi();
    SetWindowPos(hwnd(), nullptr, 0, 0, twipsToPixels(width, d), twipsToPixels(height, d),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The search by command goes down into the popups, so an item's id is enough. It does not reach a
// whole menu, which was added under its handle and not its id.
void Form::setMenuEnabled(int id, bool enabled) const {
    if (menuBar_)
        EnableMenuItem(menuBar_, static_cast<UINT>(kFirstControlId + id),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool Form::menuEnabled(int id) const {
    if (!menuBar_) return false;
    const UINT state =
        GetMenuState(menuBar_, static_cast<UINT>(kFirstControlId + id), MF_BYCOMMAND);
    // GetMenuState answers -1 for an id it cannot find; such an item counts as disabled, as does
    // any item of a form without a menu bar.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace torvane::winui

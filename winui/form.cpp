#include "winui/form.h"

#include <algorithm>

namespace torvane::winui {

namespace {

constexpr const wchar_t* kFormClass = L"TorvaneForm";

DWORD formStyle(const FormDesign& d, bool fixedDialogFrame) {
    // No WS_CLIPCHILDREN: a frame paints only its border and caption, and the
    // window paints the face inside it.
    DWORD style = WS_CAPTION | WS_SYSMENU;
    if (d.sizable && !fixedDialogFrame) style |= WS_THICKFRAME;
    if (d.minMaxButtons) style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return style;
}

std::string fontKey(const FontDesign& f) {
    return std::string(f.family) + "/" + std::to_string(f.points) + (f.bold ? "b" : "") +
           (f.underline ? "u" : "");
}

}  // namespace

void registerFormClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hIcon = static_cast<HICON>(LoadImageW(cls.hInstance, MAKEINTRESOURCEW(kProgramIconResource),
                                              IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    cls.hIconSm =
        static_cast<HICON>(LoadImageW(cls.hInstance, MAKEINTRESOURCEW(kProgramIconResource),
                                      IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kFormClass;
    RegisterClassExW(&cls);
    registered = true;
}

Form::Form() {
    registerFormClass();
}

Form::~Form() {
    window_.reset();
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

HWND Form::control(int designId) const {
    auto it = controls_.find(designId);
    return it == controls_.end() ? nullptr : it->second.hwnd;
}

void Form::createWindow(const FormDesign& design, HWND owner, bool fixedDialogFrame) {
    design_ = design;
    HWND window = CreateWindowExW(0, kFormClass, wide(design.caption).c_str(),
                                  formStyle(design, fixedDialogFrame), CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    window_.reset(window);
    if (!window) return;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::windowProc));
    makeFonts();
    sizeToDesign();
}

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

void Form::makeFonts() {
    const UINT d = dpi();
    defaultFont_.reset(createDefaultFont(d));
    for (auto& [key, font] : fonts_) font.reset();
    for (auto& [id, placed] : controls_) {
        HFONT font = defaultFont_.get();
        if (placed.font.family) {
            FontOwner& owned = fonts_[fontKey(placed.font)];
            if (!owned.get())
                owned.reset(createFont(wide(placed.font.family).c_str(), placed.font.points, d,
                                       placed.font.bold, placed.font.underline));
            font = owned.get();
        }
        Control::of(placed.hwnd).setFont(font);
    }
}

void Form::placeAll() {
    for (const auto& [id, placed] : controls_) Control::of(placed.hwnd).place(placed.rect);
    if (listView_) listView_->refresh();
}

void Form::placeAtDesign(int id) const {
    auto it = controls_.find(id);
    if (it != controls_.end()) Control::of(it->second.hwnd).place(it->second.rect);
}

void Form::resizeControl(int id, double width, double height) const {
    if (HWND c = control(id)) Control::of(c).resizeTwips(width, height);
}

void Form::addControl(int id, ControlKind kind, const char* name, const char* caption,
                      const TwipRect& absolute, int tabIndex, bool ticked, const FontDesign& font,
                      const GridData* grid) {
    const int cid = kFirstControlId + id;
    HWND made = nullptr;
    switch (kind) {
        case ControlKind::frame: {
            FrameCtrl c;
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::checkBox: {
            CheckboxCtrl c;
            c.create(hwnd(), cid, caption);
            c.setChecked(ticked);
            made = c.hwnd();
            break;
        }
        case ControlKind::label: {
            LabelCtrl c;
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::textBox:
        case ControlKind::passwordBox: {
            EditCtrl c;
            c.create(hwnd(), cid, kind == ControlKind::passwordBox);
            made = c.hwnd();
            break;
        }
        case ControlKind::listBox: {
            ListBoxCtrl c;
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::grid: {
            auto list = std::make_unique<ListViewCtrl>();
            list->create(hwnd(), cid, caption, grid);
            made = list->hwnd();
            listView_ = list.get();
            lists_.push_back(std::move(list));
            break;
        }
        case ControlKind::progressBar: {
            ProgressCtrl c;
            c.create(hwnd(), cid, caption);
            made = c.hwnd();
            break;
        }
        case ControlKind::button:
        case ControlKind::pictureButton: {
            ButtonCtrl c;
            if (kind == ControlKind::pictureButton) {
                // The background of the picture becomes the button's face.
                if (!picture_.get()) {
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
            return;
    }
    (void)name;
    controls_[id] = Placed{made, kind, absolute, font, tabIndex};
    creationOrder_.push_back(id);
}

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
        a.key = static_cast<WORD>(ctrlKey >= 'a' && ctrlKey <= 'z' ? ctrlKey - 'a' + 'A' : ctrlKey);
        a.cmd = static_cast<WORD>(kFirstControlId + id);
        shortcuts_.push_back(a);
    }
    AppendMenuW(it->second, MF_STRING, static_cast<UINT_PTR>(kFirstControlId + id),
                wide(text).c_str());
}

void Form::finishControls() {
    if (menuBar_) SetMenu(hwnd(), menuBar_);
    if (!shortcuts_.empty())
        accelerators_ =
            CreateAcceleratorTableW(shortcuts_.data(), static_cast<int>(shortcuts_.size()));
    makeFonts();
    placeAll();
    // Tab order is the order of the children: by tab index.
    std::vector<int> order = creationOrder_;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return controls_.at(a).tabIndex < controls_.at(b).tabIndex;
    });
    HWND previous = HWND_TOP;
    for (int id : order) {
        SetWindowPos(controls_.at(id).hwnd, previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = controls_.at(id).hwnd;
    }
    // A screen reader names a box by the label just before it: each label
    // that the design puts before a box goes right before it.
    for (size_t i = 0; i + 1 < creationOrder_.size(); ++i) {
        const Placed& label = controls_.at(creationOrder_[i]);
        const Placed& box = controls_.at(creationOrder_[i + 1]);
        if (label.kind != ControlKind::label ||
            (box.kind != ControlKind::textBox && box.kind != ControlKind::passwordBox))
            continue;
        HWND before = GetWindow(box.hwnd, GW_HWNDPREV);
        if (before == label.hwnd) continue;
        SetWindowPos(label.hwnd, before ? before : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    sizeToDesign();
}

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

void Form::setMenuEnabled(int id, bool enabled) const {
    if (menuBar_)
        EnableMenuItem(menuBar_, static_cast<UINT>(kFirstControlId + id),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool Form::menuEnabled(int id) const {
    if (!menuBar_) return false;
    const UINT state =
        GetMenuState(menuBar_, static_cast<UINT>(kFirstControlId + id), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace torvane::winui

// The Windows front end of the settings: the dialog frmConfig, built from its
// design and driving ConfigDialogLogic, and the program's message boxes.
#pragma once

#include <functional>
#include <string>

#include "settings/config_dialog.h"
#include "winui/form.h"

namespace torvane {

class WinConfigDialog final : public winui::Form, public ConfigDialogView {
  public:
    explicit WinConfigDialog(HWND owner);
    // Fills the boxes from `cfg` and shows the dialog modally: returns when it
    // has closed, by OK, Cancel or the close box.
    void runModal(config& cfg);

    std::string text(ConfigControl box) const override;
    void setText(ConfigControl box, const std::string& text) override;
    void close() override;
    // Browse…: the system's save dialog, unless a test puts a chooser in its
    // place.
    std::string askHistoryFile(const std::string& current) override;
    void setHistoryFileChooser(std::function<std::string(const std::string&)> chooser) {
        historyFileChooser_ = std::move(chooser);
    }

  private:
    LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp) override;

    HWND owner_;
    ConfigDialogLogic logic_;
    std::function<std::string(const std::string&)> historyFileChooser_;
    bool done_ = false;
};

// Modal message boxes of the system, answered as the behaviour expects.
class WinMessageBoxes : public MessageBoxes {
  public:
    explicit WinMessageBoxes(HWND owner = nullptr) : owner_(owner) {}
    void setOwner(HWND owner) { owner_ = owner; }
    MessageAnswer showMessage(const Message& message) override;

  private:
    HWND owner_;
};

// The settings' front end on Windows: the dialog above and these boxes.
class WinSettingsFrontEnd : public SettingsFrontEnd {
  public:
    explicit WinSettingsFrontEnd(HWND owner = nullptr) : owner_(owner), boxes_(owner) {}
    void setOwner(HWND owner) {
        owner_ = owner;
        boxes_.setOwner(owner);
    }
    void showConfigDialog(config& cfg) override;
    MessageAnswer showMessage(const Message& message) override {
        return boxes_.showMessage(message);
    }

  private:
    HWND owner_;
    WinMessageBoxes boxes_;
};

// Runs one modal loop for `window` until `done` is true: the owner takes no
// input meanwhile, Tab moves between the controls, and Enter and Esc press
// nothing but what the window itself takes.
void runModalLoop(HWND window, HWND owner, const bool& done);

}  // namespace torvane

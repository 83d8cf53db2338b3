// The settings dialog frmConfig without its toolkit: what it shows, what its
// buttons do to the config object, and the questions the settings put to the
// user. A front end builds the dialog's controls from kConfigDialogDesign,
// forwards the button clicks to ConfigDialogLogic and shows the message boxes.
#pragma once

#include <array>
#include <string>

#include "settings/config.h"
#include "design/form_design.h"
#include "settings/message_boxes.h"

namespace torvane {

// The controls of frmConfig; `window` is the dialog itself.
enum class ConfigControl {
    window,
    lblServer,
    txtServer,
    lblDB,
    txtDB,
    lblUserName,
    txtUserName,
    lblPassword,
    txtPassword,
    lblHistoryFile,
    txtHistoryFile,
    cmdBrowse,
    cmdOK,
    cmdCancel,
};

// Caption "Configure", client area 3480 × 2895 twips, an ordinary sizable
// window with minimise and maximise buttons; nothing moves on resize.
// Neither OK nor Cancel is the default or the cancel button: Enter and Esc
// press neither. Focus starts in txtServer. Below the connection's boxes the
// history file: its box and Browse…, which picks a file for the box.
extern const FormDesign kConfigDialogForm;
extern const std::array<ControlDesign<ConfigControl>, 13> kConfigDialogDesign;

// Browse…'s file dialog: a history to open or a new one to name (the first
// recording makes it). Its title and the filter of history files.
inline constexpr const char* kHistoryBrowseTitle = "History file";
inline constexpr const char* kHistoryFilterName = "Torvane history";
inline constexpr const char* kHistoryPattern = "*.torvane-history";

// What the dialog's behaviour needs of the shown dialog.
class ConfigDialogView {
  public:
    virtual ~ConfigDialogView() = default;
    // The text of one of the five text boxes, UTF-8, exactly as typed.
    virtual std::string text(ConfigControl box) const = 0;
    virtual void setText(ConfigControl box, const std::string& text) = 0;
    // Browse…'s file dialog, starting at `current` (the box's text): the
    // file chosen, UTF-8, or empty for Cancel. The file need not exist yet.
    virtual std::string askHistoryFile(const std::string& current) = 0;
    // Closes the dialog; the modal call that showed it returns.
    virtual void close() = 0;
};

// frmConfig's behaviour. The close box closes the dialog without calling
// anything here, so it leaves the config object alone as Cancel does.
class ConfigDialogLogic {
  public:
    explicit ConfigDialogLogic(ConfigDialogView& view) : view_(view) {}

    // The property `config`: keeps the object and fills the boxes from it,
    // server, alias, username, password, history file in this order.
    void setConfig(config& cfg);
    config* getConfig() const { return config_; }

    // Writes the boxes back in the same order, untrimmed, then closes.
    void cmdOK_Click();
    // Closes; the config object is not touched.
    void cmdCancel_Click();
    // The file dialog; a chosen file goes into txtHistoryFile (the settings
    // take it with OK, as the other boxes).
    void cmdBrowse_Click();

  private:
    ConfigDialogView& view_;
    config* config_ = nullptr;
};

// What the settings need of a front end: the modal dialog and message boxes.
class SettingsFrontEnd : public MessageBoxes {
  public:
    // frmConfig over `cfg`, modal: returns when the dialog has closed,
    // whichever way. The front end's dialog drives a ConfigDialogLogic.
    virtual void showConfigDialog(config& cfg) = 0;
};

// The texts of the questions after a failed connection, shared by every
// front end.
std::string checkConfigurationText(const std::string& description);
Message checkConfigurationMessage(const std::string& description);
Message settingNotStoredMessage(const std::string& why);

// The prompts of `config` over a front end: its dialog, and the message
// boxes composed here.
class StandardConfigPrompts : public ConfigPrompts {
  public:
    explicit StandardConfigPrompts(SettingsFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    void showConfigDialog(config& cfg) override;
    bool askCheckConfiguration(const std::string& description) override;
    void warnSettingNotStored(const std::string& why) override;

  private:
    SettingsFrontEnd& frontEnd_;
};

}  // namespace torvane

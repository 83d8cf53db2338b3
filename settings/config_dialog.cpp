#include "settings/config_dialog.h"

namespace torvane {

namespace {
using C = ConfigControl;
using K = ControlKind;
}  // namespace

const FormDesign kConfigDialogForm{"frmConfig", "Configure", 3480, 2895, true, true};

const std::array<ControlDesign<ConfigControl>, 13> kConfigDialogDesign{{
    {C::lblServer, "lblServer", K::label, C::window, {120, 120, 1335, 255}, "Server", 4},
    {C::txtServer, "txtServer", K::textBox, C::window, {1560, 120, 1815, 285}, "", 0},
    {C::lblDB, "lblDB", K::label, C::window, {120, 480, 1335, 255}, "Database", 5},
    {C::txtDB, "txtDB", K::textBox, C::window, {1560, 480, 1815, 285}, "", 1},
    {C::lblUserName, "lblUserName", K::label, C::window, {120, 840, 1335, 255}, "Username", 6},
    {C::txtUserName, "txtUserName", K::textBox, C::window, {1560, 840, 1815, 285}, "", 2},
    {C::lblPassword, "lblPassword", K::label, C::window, {120, 1200, 1335, 255}, "Password", 7},
    {C::txtPassword, "txtPassword", K::passwordBox, C::window, {1560, 1200, 1815, 285}, "", 3},
    {C::lblHistoryFile,
     "lblHistoryFile",
     K::label,
     C::window,
     {120, 1560, 1335, 255},
     "History file",
     8},
    {C::txtHistoryFile, "txtHistoryFile", K::textBox, C::window, {1560, 1560, 1815, 285}, "", 9},
    {C::cmdBrowse, "cmdBrowse", K::button, C::window, {2280, 1920, 1095, 375}, "&Browse…", 10},
    {C::cmdOK, "cmdOK", K::button, C::window, {240, 2400, 1335, 375}, "OK", 11},
    {C::cmdCancel, "cmdCancel", K::button, C::window, {1800, 2400, 1335, 375}, "Cancel", 12},
}};

void ConfigDialogLogic::setConfig(config& cfg) {
    config_ = &cfg;
    view_.setText(C::txtServer, cfg.server());
    view_.setText(C::txtDB, cfg.alias());
    view_.setText(C::txtUserName, cfg.username());
    view_.setText(C::txtPassword, cfg.password());
    view_.setText(C::txtHistoryFile, cfg.historyFile());
}

void ConfigDialogLogic::cmdOK_Click() {
    if (config_) {
        config_->setServer(view_.text(C::txtServer));
        config_->setAlias(view_.text(C::txtDB));
        config_->setUsername(view_.text(C::txtUserName));
        config_->setPassword(view_.text(C::txtPassword));
        config_->setHistoryFile(view_.text(C::txtHistoryFile));
    }
    view_.close();
}

void ConfigDialogLogic::cmdBrowse_Click() {
    const std::string chosen = view_.askHistoryFile(view_.text(C::txtHistoryFile));
    if (!chosen.empty()) view_.setText(C::txtHistoryFile, chosen);
}

void ConfigDialogLogic::cmdCancel_Click() {
    view_.close();
}

std::string checkConfigurationText(const std::string& description) {
    return "Database connection failed.\r\n" + description +
           "\r\nCheck configuration? (Cancel will exit)";
}

Message checkConfigurationMessage(const std::string& description) {
    Message m;
    m.name = "checkConfiguration";
    m.title = "Error";
    m.text = checkConfigurationText(description);
    m.buttons = MessageButtons::okCancel;
    m.icon = MessageIcon::none;
    return m;
}

Message settingNotStoredMessage(const std::string& why) {
    Message m;
    m.name = "settingNotStored";
    m.title = "Setting not stored";
    m.text = why;
    m.buttons = MessageButtons::ok;
    m.icon = MessageIcon::warning;
    return m;
}

void StandardConfigPrompts::showConfigDialog(config& cfg) {
    frontEnd_.showConfigDialog(cfg);
}

bool StandardConfigPrompts::askCheckConfiguration(const std::string& description) {
    // An answer other than OK counts as giving up, on which config::configure raises the user exit
    // error.
    return frontEnd_.showMessage(checkConfigurationMessage(description)) == MessageAnswer::ok;
}

void StandardConfigPrompts::warnSettingNotStored(const std::string& why) {
    // The box has only an OK button, so its answer is ignored.
    frontEnd_.showMessage(settingNotStoredMessage(why));
}

}  // namespace torvane

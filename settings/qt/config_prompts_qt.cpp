#include "settings/qt/config_prompts_qt.h"

#include "settings/qt/frmConfig.h"

namespace torvane {

void QtSettingsFrontEnd::showConfigDialog(config& cfg) {
    frmConfig dialog(parent_);
    dialog.setConfig(cfg);
    dialog.exec();
}

MessageAnswer QtSettingsFrontEnd::showMessage(const Message& message) {
    return boxes_.showMessage(message);
}

}  // namespace torvane

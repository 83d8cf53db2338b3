// The main window as a Qt window: the controls of the shared design, shown
// and forwarded. Everything the window does is MainWindowLogic's; this class
// implements its view (MainWindowView) over Qt widgets.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>

#include "mainwindow/main_window_logic.h"

class QAction;

namespace torvane {

class frmAccessingDB;
class frmReviewProgress;
class FlexGrid;
class QtSettingsFrontEnd;

class frmTorvane : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmTorvane(MainWindowServices services = {}, QWidget* parent = nullptr);
    // Terminate: the behaviour releases the spreadsheet application first,
    // then the settings and with them the connection.
    ~frmTorvane() override;

    // The start-up sequence, run before the window is ever shown. False when
    // the user gave up on the connection settings: the window must not be
    // shown and the program ends. Any other error is raised to the caller.
    bool load() { return logic_->load(); }

    MainWindowLogic& logic() { return *logic_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class View;

    void createControls();
    void setTabOrderAndBuddies();
    void connectEvents();
    QWidget* widget(MainControl id) const { return widgets_.at(id); }
    // The window's outer size: frame, title bar and menu bar included.
    QSize frameExtra() const;
    void applyLayout(const MainWindowLayout& layout);

    std::map<MainControl, QWidget*> widgets_;
    std::map<MainControl, QAction*> actions_;
    FlexGrid* flxGroups_ = nullptr;
    QTimer filterTimer_;
    std::unique_ptr<frmAccessingDB> progress_;
    std::unique_ptr<frmReviewProgress> reviewProgress_;
    std::unique_ptr<QtSettingsFrontEnd> settings_;
    std::unique_ptr<View> view_;
    std::unique_ptr<MainWindowLogic> logic_;
};

}  // namespace torvane

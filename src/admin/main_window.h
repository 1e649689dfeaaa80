// The console's main window: the side bars of actions, the tool bar with the service settings and the
// service button, the panel that shows one page at a time, and the status bar with the service light
// and the connection gauge.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>

#include "host/host.h"

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QToolBox;
class QToolButton;
class QPushButton;

namespace orvanta::console {

class TMaintenanceCommands;
class TTableEditor;
class TStatisticsReportPage;
class TWeeklyOverview;
class TTrayAnimation;

// Thread-safety: a widget of the UI thread. Server threads reach it only through SetConnectionCount,
// queued onto this thread by ConnectionCountReporter.
class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    TMainWindow(THost& host, TServiceState& state, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Takes the edits' values from the host after its start-up and shows the service state.
    void SyncFromHost();
    // Over the whole work area of the screen, the server page shown.
    void ShowOnWorkArea();
    // The stopped (true) or running look.
    void UpdateServiceControls(bool stopped);
    // Shows page in the panel under the caption; the tool bar only when toolBar is set.
    void ShowInPanel(const QString& caption, QWidget* page, bool toolBar);
    // The handler for the server's connection events: hands the count to this window's thread.
    std::function<void(int)> ConnectionCountReporter();
    void SetConnectionCount(int count);

    QAction* Action(const QString& name) const;
    // The home page's weekly overview (made with the first ShowOnWorkArea or 服务器管理).
    TWeeklyOverview* Overview() const { return Overview_; }
    // The report page, made the first time 评分统计报表 is chosen.
    TStatisticsReportPage* ReportPage() const { return Report_; }
    // The editor of an admin action, made on first use (nullptr when this build has none).
    TTableEditor* EditorFor(const QString& actionName);
    // Where 打开使用手册 finds the manual (base/app_folder.h FindManual); empty when there is none.
    std::function<std::filesystem::path()> ManualLocator;
    TTrayAnimation& Tray() { return *Tray_; }
    TMaintenanceCommands& Maintenance() { return *Maintenance_; }
    bool ShutDownDone() const { return ShutDownDone_; }

signals:
    // After a start or stop ran (succeeded or not).
    void ServiceToggled(bool succeeded);
    // After ShutDown ran; the window closes right after.
    void ShutDownFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* MakeAction(const char* name, const QString& caption, const QIcon& icon);
    QWidget* BuildSideBars();
    void BuildToolBar();
    void BuildStatusBar();
    QWidget* PageFor(const QString& caption);

    // Starts or stops the service off the UI thread; then runs after (if given) on the UI thread.
    void ToggleService(std::function<void()> after = {});
    void OpenWebsite();
    void OpenManual();
    void ShowOptions();
    void ShowHome();
    void ShowReport();
    void ShowEditor(QAction* action);
    void ReloadAfterApply();
    // Every editor's drop-down lists again; with reopenShown the editor in the panel reads its rows again.
    void RefreshEditors(bool reopenShown);

    THost& Host_;
    TServiceState& State_;
    std::map<QString, QAction*> Actions_;
    std::map<QString, QWidget*> Pages_;
    std::map<QString, TTableEditor*> Editors_;
    TWeeklyOverview* Overview_ = nullptr;
    TStatisticsReportPage* Report_ = nullptr;
    QToolBox* SideBars_ = nullptr;
    QToolBar* ToolBar_ = nullptr;
    QStackedWidget* Panel_ = nullptr;
    QSpinBox* EdtPort_ = nullptr;
    QSpinBox* EdtSessionTimeout_ = nullptr;
    QComboBox* SelTemplate_ = nullptr;
    QComboBox* SelAllowRegister_ = nullptr;
    QPushButton* BtnOptions_ = nullptr;
    QToolButton* BtnService_ = nullptr;
    QToolButton* BtnQuick_ = nullptr;
    QLabel* ImgActive_ = nullptr;
    QProgressBar* Gauge_ = nullptr;
    TTrayAnimation* Tray_ = nullptr;
    TMaintenanceCommands* Maintenance_ = nullptr;
    bool ShuttingDown_ = false;
    bool ShutDownDone_ = false;
};

}  // namespace orvanta::console

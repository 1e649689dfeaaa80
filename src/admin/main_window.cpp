/*
 * Main console window. A tool box side bar lists system and admin actions. A tool bar holds the
 * server settings, which stay bound to the host's texts. A stacked panel shows the weekly
 * overview, the statistics report, placeholder pages, or table editors that are created on first
 * use and kept. Every action is registered by object name in Actions_ and looked up by that name
 * when signals are connected and states updated, so the builders must run before those lookups.
 * Starting or stopping the service and shutting down run in the background through RunBusy. When
 * an editor applies changes, the host's lists and all open pages are reloaded.
 */
#include "admin/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "admin/busy_work.h"
#include "admin/console_icons.h"
#include "admin/console_texts.h"
#include "admin/editors/editor_factory.h"
#include "admin/editors/table_editor.h"
#include "admin/maintenance_commands.h"
#include "admin/options_dialog.h"
#include "admin/placeholder_page.h"
#include "admin/statistics_report_page.h"
#include "admin/tray_animation.h"
#include "admin/weekly_overview.h"
#include "base/app_folder.h"
#include "web/web_service.h"

namespace orvanta::console {

namespace {

// Top of the connection gauge. Larger counts fill the bar, but its text still shows the real
// number.
constexpr int kGaugeMaximum = 20;

// The side-bar entries: object name, caption in the bar, icon of the theme and its stand-in, shortcut.
struct TSideEntry {
    const char* Name;
    const char* Caption;
    const char* Icon;
    QStyle::StandardPixmap Fallback;
    const char* Shortcut;
};

// Each of these actions is connected one by one in the constructor.
constexpr TSideEntry kSystemEntries[] = {
    {"acHome", "服务器管理", "network-server", QStyle::SP_ComputerIcon, "Alt+1"},
    {"acWebsite", "访问班级评分网站", "internet-web-browser", QStyle::SP_DriveNetIcon, "Alt+2"},
    {"acReport", "评分统计报表", "x-office-spreadsheet", QStyle::SP_FileDialogContentsView, "Alt+3"},
    {"acHelp", "打开使用手册", "help-contents", QStyle::SP_DialogHelpButton, "F1"},
};

// Every admin entry opens ShowEditor. A ⊕ in a caption is removed before it becomes a page title.
constexpr TSideEntry kAdminEntries[] = {
    {"acAdminSchoolSystem", "学制管理", "view-list-tree", QStyle::SP_FileDialogDetailedView, "Ctrl+1"},
    {"acAdminAnnual", "校历管理⊕", "view-calendar", QStyle::SP_FileDialogDetailedView, "Ctrl+2"},
    {"acAdminGrade", "年级管理", "view-list-details", QStyle::SP_FileDialogDetailedView, "Ctrl+3"},
    {"acAdminClass", "班级管理⊕", "user-group-properties", QStyle::SP_FileDialogDetailedView, "Ctrl+4"},
    {"acAdminUser", "用户管理⊕", "system-users", QStyle::SP_FileDialogDetailedView, "Ctrl+5"},
    {"acAdminScoreScheme", "评分标准管理", "view-statistics", QStyle::SP_FileDialogDetailedView, "Ctrl+6"},
    {"acAdminCategory", "评分项目管理", "view-list-icons", QStyle::SP_FileDialogDetailedView, "Ctrl+7"},
    {"acScoreStandard", "评分细则管理", "view-list-text", QStyle::SP_FileDialogDetailedView, "Ctrl+8"},
    {"acAdminMark", "评分管理", "document-edit", QStyle::SP_FileDialogDetailedView, "Ctrl+9"},
};

// A label for the tool bar whose buddy carries the same text for screen readers.
QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    label->setContentsMargins(6, 0, 2, 0);
    // The buddy gets the label's text as its accessible name, so screen readers announce the
    // field.
    buddy->setAccessibleName(text);
    return label;
}

}  // namespace

// The order matters here. Both builders fill Actions_ before the loop and the Action lookups
// below. The status bar and the tray exist before UpdateServiceControls uses them.
TMainWindow::TMainWindow(THost& host, TServiceState& state, QWidget* parent)
    : QMainWindow(parent), Host_(host), State_(state) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kProgramTitle);
    setWindowIcon(ProgramIcon());
    // OpenManual calls this, and an empty path means no manual was found.
    ManualLocator = [this] { return FindManual(State_.AppFolder); };

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    BuildToolBar();
    Panel_ = new QStackedWidget;
    Panel_->setObjectName(QStringLiteral("EmbeddedFormPanel"));
    Panel_->setAccessibleName(QStringLiteral("主面板"));
    rightLayout->addWidget(ToolBar_);
    rightLayout->addWidget(Panel_, 1);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(BuildSideBars());
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Starting widths of side bar and panel. Later the panel alone takes extra width, because its
    // stretch factor is 1.
    splitter->setSizes({200, 1000});
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    BuildStatusBar();
    Tray_ = new TTrayAnimation(this);
    Maintenance_ = new TMaintenanceCommands(this, State_);

    // The window's own actions answer their shortcuts wherever the focus is.
    for (const auto& [name, action] : Actions_) addAction(action);
    connect(Action("acHome"), &QAction::triggered, this, &TMainWindow::ShowHome);
    connect(Action("acWebsite"), &QAction::triggered, this, &TMainWindow::OpenWebsite);
    connect(Action("acReport"), &QAction::triggered, this, &TMainWindow::ShowReport);
    connect(Action("acHelp"), &QAction::triggered, this, &TMainWindow::OpenManual);
    connect(Action("acService"), &QAction::triggered, this, [this] { ToggleService(); });
    connect(Action("acZipData"), &QAction::triggered, Maintenance_, &TMaintenanceCommands::Compress);
    connect(Action("acClearData"), &QAction::triggered, Maintenance_, &TMaintenanceCommands::Clear);
    connect(Action("acBackupData"), &QAction::triggered, Maintenance_, &TMaintenanceCommands::BackUp);
    connect(Action("acRestoreData"), &QAction::triggered, Maintenance_, &TMaintenanceCommands::Restore);
    // A cleared or restored database: the editors show its rows and lists.
    connect(Maintenance_, &TMaintenanceCommands::DataChanged, this, [this] { RefreshEditors(true); });
    for (const TSideEntry& entry : kAdminEntries) {
        QAction* action = Action(entry.Name);
        connect(action, &QAction::triggered, this, [this, action] { ShowEditor(action); });
    }
    // Starts with the stopped look: settings editable, maintenance enabled.
    UpdateServiceControls(true);
}

TMainWindow::~TMainWindow() = default;

QAction* TMainWindow::MakeAction(const char* name, const QString& caption, const QIcon& icon) {
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Registers the action under its object name, so a repeated name would replace the earlier
    // entry.
    Actions_[action->objectName()] = action;
    return action;
}

// Returns nullptr for an unknown name. The callers that dereference it rely on the name having
// been made by MakeAction.
QAction* TMainWindow::Action(const QString& name) const {
    const auto found = Actions_.find(name);
    return found == Actions_.end() ? nullptr : found->second;
}

QWidget* TMainWindow::BuildSideBars() {
    SideBars_ = new QToolBox;
    SideBars_->setObjectName(QStringLiteral("SideBars"));
    SideBars_->setAccessibleName(QStringLiteral("功能列表"));
    SideBars_->setMinimumWidth(170);
    // A generic lambda, so it takes either entry array.
    auto addBar = [this](const char* barName, const char* caption, const auto& entries) {
        auto* bar = new QWidget;
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setAccessibleName(QString::fromUtf8(caption));
        auto* layout = new QVBoxLayout(bar);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(2);
        for (const TSideEntry& entry : entries) {
            QAction* action = MakeAction(entry.Name, QString::fromUtf8(entry.Caption), ThemeIcon(entry.Icon, entry.Fallback));
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
            // The tooltip pairs caption and shortcut, for example "服务器管理 (Alt+1)".
            action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
            auto* button = new QToolButton;
            // Drops the two-letter prefix, so "acHome" becomes "btnHome".
            button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(entry.Name).mid(2));
            button->setDefaultAction(action);
            button->setAccessibleName(action->text());
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setIconSize(QSize(24, 24));
            layout->addWidget(button);
        }
        layout->addStretch();
        SideBars_->addItem(bar, QString::fromUtf8(caption));
    };
    addBar("Bar1", kBarSystem, kSystemEntries);
    addBar("Bar2", kBarAdmin, kAdminEntries);
    SideBars_->setCurrentIndex(0);
    return SideBars_;
}

void TMainWindow::BuildToolBar() {
    ToolBar_ = new QToolBar(QStringLiteral("服务器设置"));
    NameOverflowButton(ToolBar_);
    ToolBar_->setObjectName(QStringLiteral("ToolBar"));
    ToolBar_->setAccessibleName(QStringLiteral("服务器设置"));
    ToolBar_->setMovable(false);
    ToolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    EdtPort_ = new QSpinBox;
    EdtPort_->setObjectName(QStringLiteral("edtPort"));
    // The port is kept to the valid TCP range and starts at 80.
    EdtPort_->setRange(1, 65535);
    EdtPort_->setValue(80);
    EdtPort_->setMinimumWidth(80);
    EdtSessionTimeout_ = new QSpinBox;
    EdtSessionTimeout_->setObjectName(QStringLiteral("edtSessionTimeout"));
    // Time-out in minutes, up to 2880, where 0 means no expiry.
    EdtSessionTimeout_->setRange(0, 2880);
    EdtSessionTimeout_->setValue(60);
    EdtSessionTimeout_->setSuffix(QString());
    EdtSessionTimeout_->setToolTip(QStringLiteral("登录超时（分钟），0 表示不过期"));
    SelTemplate_ = new QComboBox;
    SelTemplate_->setObjectName(QStringLiteral("selTemplate"));
    SelTemplate_->addItem(QStringLiteral("Default"));
    SelAllowRegister_ = new QComboBox;
    SelAllowRegister_->setObjectName(QStringLiteral("selAllowRegister"));
    SelAllowRegister_->addItems({QStringLiteral("禁止注册"), QStringLiteral("允许注册")});
    SelAllowRegister_->setAccessibleName(QStringLiteral("注册"));
    BtnOptions_ = new QPushButton(QStringLiteral("更多设置"));
    BtnOptions_->setObjectName(QStringLiteral("btnOptions"));
    BtnOptions_->setAccessibleName(BtnOptions_->text());

    // The service action is made here so that Action("acService") resolves in the constructor and
    // in UpdateServiceControls.
    QAction* service = MakeAction("acService", kStartService, ThemeIcon("media-playback-start", QStyle::SP_MediaPlay));
    BtnService_ = new QToolButton;
    BtnService_->setObjectName(QStringLiteral("btnService"));
    BtnService_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnService_->setDefaultAction(service);

    auto* quick = new QMenu(this);
    quick->setObjectName(QStringLiteral("mnuQuick"));
    const struct {
        const char* Name;
        const char* Caption;
        const char* Icon;
        QStyle::StandardPixmap Fallback;
    } quickEntries[] = {
        {"acZipData", "压缩数据", "package-x-generic", QStyle::SP_DriveHDIcon},
        {"acClearData", "清除数据", "edit-clear", QStyle::SP_TrashIcon},
        {"acBackupData", "备份数据库", "document-save-as", QStyle::SP_DialogSaveButton},
        {"acRestoreData", "还原数据库", "document-revert", QStyle::SP_BrowserReload},
    };
    // These four actions are connected in the constructor to the maintenance commands, and are
    // disabled while the service runs.
    for (const auto& entry : quickEntries)
        quick->addAction(MakeAction(entry.Name, QString::fromUtf8(entry.Caption), ThemeIcon(entry.Icon, entry.Fallback)));
    BtnQuick_ = new QToolButton;
    BtnQuick_->setObjectName(QStringLiteral("btnQuick"));
    BtnQuick_->setText(QStringLiteral("数据维护"));
    BtnQuick_->setAccessibleName(BtnQuick_->text());
    BtnQuick_->setIcon(ThemeIcon("tools", QStyle::SP_FileDialogContentsView));
    BtnQuick_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once instead of needing the arrow.
    BtnQuick_->setPopupMode(QToolButton::InstantPopup);
    BtnQuick_->setMenu(quick);

    ToolBar_->addWidget(BuddyLabel(QStringLiteral("端口"), EdtPort_));
    ToolBar_->addWidget(EdtPort_);
    ToolBar_->addWidget(BuddyLabel(QStringLiteral("超时"), EdtSessionTimeout_));
    ToolBar_->addWidget(EdtSessionTimeout_);
    ToolBar_->addWidget(BuddyLabel(QStringLiteral("模板"), SelTemplate_));
    ToolBar_->addWidget(SelTemplate_);
    // The registration switch is part of the bar but hidden; registration stays off unless it is shown.
    QAction* allowRegister = ToolBar_->addWidget(SelAllowRegister_);
    allowRegister->setObjectName(QStringLiteral("selAllowRegisterItem"));
    // The hidden widget action keeps the combo box out of sight.
    allowRegister->setVisible(false);
    ToolBar_->addSeparator();
    ToolBar_->addWidget(BtnOptions_);
    ToolBar_->addWidget(BtnService_);
    ToolBar_->addWidget(BtnQuick_);

    // An emptied port edit means the standard port, an emptied time-out no time-out. The spin box tells
    // only acceptable texts, so its own line edit is watched for the empty one (a value set by the
    // program reaches the line edit silently and comes through valueChanged).
    auto watchEdit = [this](QSpinBox* edit, int emptyValue, std::string& hostText) {
        // For example, clearing the port text sets 80. If the value changes, valueChanged then
        // writes "80" into the host's port text.
        connect(edit->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, [edit, emptyValue](const QString& text) {
            if (text.trimmed().isEmpty()) edit->setValue(emptyValue);
        });
        // The lambda keeps a reference to the host's string, which must outlive this connection.
        connect(edit, &QSpinBox::valueChanged, this, [&hostText](int value) { hostText = std::to_string(value); });
    };
    watchEdit(EdtPort_, 80, Host_.PortText);
    watchEdit(EdtSessionTimeout_, 0, Host_.TimeoutText);
    connect(SelTemplate_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { Host_.TemplateText = text.toStdString(); });
    connect(SelAllowRegister_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 1 is 允许注册. The site's navigation bars are rebuilt when the web service exists.
        State_.AllowRegister = index == 1;
        if (State_.WebService) State_.WebService->BuildNavBars();
    });
    connect(BtnOptions_, &QPushButton::clicked, this, &TMainWindow::ShowOptions);
}

void TMainWindow::BuildStatusBar() {
    ImgActive_ = new QLabel;
    ImgActive_->setObjectName(QStringLiteral("imgActive"));
    ImgActive_->setFixedSize(21, 21);
    ImgActive_->setCursor(Qt::PointingHandCursor);
    ImgActive_->setAccessibleName(QStringLiteral("服务状态"));
    Gauge_ = new QProgressBar;
    Gauge_->setObjectName(QStringLiteral("gauConnetcions"));
    Gauge_->setFixedWidth(40);
    Gauge_->setRange(0, kGaugeMaximum);
    Gauge_->setValue(0);
    // A placeholder format, replaced by the first SetConnectionCount call.
    Gauge_->setFormat(QStringLiteral("%v"));
    Gauge_->setTextVisible(true);
    Gauge_->setAlignment(Qt::AlignCenter);
    Gauge_->setAccessibleName(QStringLiteral("连接数"));
    statusBar()->addWidget(ImgActive_);
    statusBar()->addWidget(Gauge_);
    SetConnectionCount(0);
}

// Loads the host's texts into the controls, then writes back what the controls show. For example,
// PortText "abc" gives toInt 0, which the spin box clamps to 1, so PortText becomes "1". A
// template name not in the list keeps the current entry, and TemplateText takes that entry's text.
void TMainWindow::SyncFromHost() {
    EdtPort_->setValue(QString::fromStdString(Host_.PortText).toInt());
    EdtSessionTimeout_->setValue(QString::fromStdString(Host_.TimeoutText).toInt());
    const int entry = SelTemplate_->findText(QString::fromStdString(Host_.TemplateText));
    if (entry >= 0) SelTemplate_->setCurrentIndex(entry);
    Host_.PortText = EdtPort_->cleanText().toStdString();
    Host_.TimeoutText = EdtSessionTimeout_->cleanText().toStdString();
    Host_.TemplateText = SelTemplate_->currentText().toStdString();
    // The settings are editable only while the service is not active.
    UpdateServiceControls(!Host_.IsServiceActive());
}

void TMainWindow::ShowOnWorkArea() {
    SideBars_->setCurrentIndex(0);
    ShowHome();
    // The work area's own geometry too: a desktop without a window manager ignores "maximised".
    if (const QScreen* where = screen()) setGeometry(where->availableGeometry());
    showMaximized();
}

// While the service runs, its settings and the data maintenance commands are locked. The status
// icon, its tooltip and the service action show the current state.
void TMainWindow::UpdateServiceControls(bool stopped) {
    for (QWidget* control : std::initializer_list<QWidget*>{EdtPort_, EdtSessionTimeout_, SelTemplate_,
                                                            SelAllowRegister_, BtnOptions_, BtnQuick_})
        control->setEnabled(stopped);
    for (const char* name : {"acZipData", "acClearData", "acBackupData", "acRestoreData"})
        Action(name)->setEnabled(stopped);
    const QString hint = stopped ? QString::fromUtf8(kDisconnectedHint) : QString::fromStdString(Host_.ListeningHint());
    ImgActive_->setPixmap(StatusPicture(!stopped));
    ImgActive_->setToolTip(hint);
    ImgActive_->setAccessibleDescription(stopped ? QStringLiteral("服务已停止：%1").arg(hint)
                                                 : QStringLiteral("服务运行中：%1").arg(hint));
    QAction* service = Action("acService");
    service->setText(stopped ? kStartService : kStopService);
    service->setIcon(stopped ? ThemeIcon("media-playback-start", QStyle::SP_MediaPlay)
                             : ThemeIcon("media-playback-stop", QStyle::SP_MediaStop));
    BtnService_->setAccessibleName(service->text());
    ImgActive_->update();
    Tray_->SetRunning(!stopped);
}

void TMainWindow::ShowInPanel(const QString& caption, QWidget* page, bool toolBar) {
    // The window title comes from TitleFormat, with each %s replaced by the page caption.
    setWindowTitle(QString::fromStdString(State_.TitleFormat).replace(QStringLiteral("%s"), caption));
    // Each page is added to the stack once and reused on later visits.
    if (Panel_->indexOf(page) < 0) Panel_->addWidget(page);
    Panel_->setCurrentWidget(page);
    ToolBar_->setVisible(toolBar);
}

QWidget* TMainWindow::PageFor(const QString& caption) {
    QWidget*& page = Pages_[caption];
    // One placeholder is made per caption and cached in Pages_.
    if (!page) page = new TPlaceholderPage(caption);
    return page;
}

void TMainWindow::ShowHome() {
    const QString caption = Action("acHome")->text().trimmed();
    // The overview is built on the first visit and shown with the tool bar. The report page and
    // the editors hide it.
    if (!Overview_) Overview_ = new TWeeklyOverview(State_);
    ShowInPanel(caption, Overview_, true);
}

void TMainWindow::ShowReport() {
    if (!Report_) Report_ = new TStatisticsReportPage(State_);
    ShowInPanel(Action("acReport")->text(), Report_, false);
}

void TMainWindow::ShowEditor(QAction* action) {
    QString caption = action->text();
    caption.remove(QChar(0x2295));  // the ⊕ of the bar marks editors with details
    TTableEditor* editor = EditorFor(action->objectName());
    // Actions with no editor get a placeholder page under the same caption.
    if (!editor) {
        ShowInPanel(caption, PageFor(caption), false);
        return;
    }
    // Each visit shows what the database holds now.
    editor->OpenData(false);
    ShowInPanel(caption, editor, false);
}

TTableEditor* TMainWindow::EditorFor(const QString& actionName) {
    // An editor is created once per action and cached. If CreateEditor gives null, nothing is
    // cached and the next visit tries again.
    auto found = Editors_.find(actionName);
    if (found != Editors_.end()) return found->second;
    TTableEditor* editor = CreateEditor(actionName, State_, nullptr);
    if (!editor) return nullptr;
    // Drops the "ac" prefix and adds "frm", so "acAdminUser" becomes "frmAdminUser".
    editor->setObjectName(actionName.mid(2).prepend(QStringLiteral("frm")));
    Editors_[actionName] = editor;
    // Connected only on creation, so each editor reports Applied exactly once.
    connect(editor, &TTableEditor::Applied, this, &TMainWindow::ReloadAfterApply);
    return editor;
}

void TMainWindow::ReloadAfterApply() {
    // What the site and the other editors list comes from the database again, without a restart.
    Host_.ReloadDomainLists();
    RefreshEditors(false);
}

// Every editor reloads its lookups. With reopenShown, only the editor now in the panel reads its
// rows again; the others do so on their next ShowEditor.
void TMainWindow::RefreshEditors(bool reopenShown) {
    // The overview lists the same grades and categories and shows the same marks.
    if (Overview_) {
        Overview_->LoadSelectors();
        Overview_->ShowGrid();
    }
    if (Report_) Report_->LoadSelectors();
    for (const auto& [name, editor] : Editors_) {
        editor->ReloadLookups();
        if (reopenShown && Panel_->currentWidget() == editor) editor->OpenData(false);
    }
}

std::function<void(int)> TMainWindow::ConnectionCountReporter() {
    // QPointer becomes null when the window is destroyed, so a late count is dropped instead of
    // reaching a deleted window.
    QPointer<TMainWindow> window(this);
    return [window](int count) {
        // On a server thread: the count travels to the window's thread; a closed window drops it.
        QMetaObject::invokeMethod(
            qApp, [window, count] { if (window) window->SetConnectionCount(count); }, Qt::QueuedConnection);
    };
}

void TMainWindow::SetConnectionCount(int count) {
    // For example, a count of 25 fills the bar at 20 while its text reads 25.
    Gauge_->setValue(std::clamp(count, 0, kGaugeMaximum));
    Gauge_->setFormat(QString::number(count));
    Gauge_->setToolTip(QStringLiteral("当前连接数：%1").arg(count));
    Gauge_->setAccessibleDescription(Gauge_->toolTip());
}

void TMainWindow::ToggleService(std::function<void()> after) {
    QAction* service = Action("acService");
    // Disabled while the work runs, so a second click cannot start another toggle.
    service->setEnabled(false);
    const bool wasActive = Host_.IsServiceActive();
    RunBusy<bool>(
        this, [this, wasActive] { return wasActive ? Host_.StopService() : Host_.StartService(); },
        [this, service, wasActive, after = std::move(after)](std::optional<bool> ok) {
            service->setEnabled(true);
            // An empty result, meaning the work failed, counts as a failure.
            const bool succeeded = ok.value_or(false);
            // A failed start or stop keeps the previous look; the log says why.
            UpdateServiceControls(!Host_.IsServiceActive());
            // After a successful start, the gauge shows the server's current count.
            if (succeeded && !wasActive) SetConnectionCount(State_.ConnectionCount);
            emit ServiceToggled(succeeded);
            if (after) after();
        });
}

void TMainWindow::OpenWebsite() {
    const QUrl address(QStringLiteral("http://%1:%2").arg(QString::fromStdString(State_.LocalAddress)).arg(EdtPort_->value()));
    if (Host_.IsServiceActive()) {
        QDesktopServices::openUrl(address);
        return;
    }
    // With the service stopped, the page opens only if the user agrees to start it; the URL opens
    // after the toggle finishes.
    if (QMessageBox::question(this, kProgramTitle, kAskStartForWebsite, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    ToggleService([address] { QDesktopServices::openUrl(address); });
}

void TMainWindow::OpenManual() {
    const std::filesystem::path manual = ManualLocator();
    if (manual.empty()) {
        QMessageBox::warning(this, kProgramTitle, QString::fromUtf8(kManualMissing) + QString::fromUtf8(kManualFileName));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
}

void TMainWindow::ShowOptions() {
    // The dialog gets the stored layout and a callback that stores a changed one through the host.
    TOptionsDialog dialog(Host_.StoredLayout(), [this](const TLayoutSettings& layout) { return Host_.StoreLayout(layout); },
                          this);
    dialog.exec();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // The second close, made after shutdown has finished, is accepted.
    if (ShutDownDone_) {
        event->accept();
        return;
    }
    // The first close is ignored so the shutdown can run in the background. ShuttingDown_ makes
    // further closes wait for it.
    event->ignore();
    if (ShuttingDown_) return;
    ShuttingDown_ = true;
    Tray_->SetRunning(false);
    // ShutDown saves the settings first (ActiveServer as it is now), then waits for running requests.
    RunBusy<bool>(
        this, [this] { Host_.ShutDown(true); return true; },
        [this](std::optional<bool>) {
            // Sets the flag before close(), so that call reaches the accepting branch above.
            ShutDownDone_ = true;
            emit ShutDownFinished();
            close();
        });
}

}  // namespace orvanta::console

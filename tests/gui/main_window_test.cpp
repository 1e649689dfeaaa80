// The console's window on a real data folder with the real web service: the service button and the
// looks it switches between, the tool bar edits, the status light's hint, the connection gauge, the
// site and manual actions, the panel, and closing with the settings saved.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "admin/tray_animation.h"
#include "base/app_folder.h"
#include "console_fixture.h"
#include "url_catcher.h"

namespace orvanta::test {
namespace {

// A missing child is reported as a failure and comes back null.
template <typename Widget>
Widget* Find(console::TMainWindow& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

class MainWindowTest : public ConsoleTest {
protected:
    console::TMainWindow& Window() { return Session->Window(); }
    QString ServiceCaption() { return Window().Action("acService")->text(); }
    // The status light's tooltip holds the hint: the bindings while serving, the disconnected text
    // when stopped.
    QString Hint() { return Find<QLabel>(Window(), "imgActive")->toolTip(); }
    // Whether every settings control is enabled (true), disabled (false), or a mix (nullopt).
    std::optional<bool> SettingsEnabled() {
        std::vector<bool> states{Find<QSpinBox>(Window(), "edtPort")->isEnabled(),
                                 Find<QSpinBox>(Window(), "edtSessionTimeout")->isEnabled(),
                                 Find<QComboBox>(Window(), "selTemplate")->isEnabled(),
                                 Find<QPushButton>(Window(), "btnOptions")->isEnabled(),
                                 Find<QToolButton>(Window(), "btnQuick")->isEnabled()};
        for (const char* name : {"acZipData", "acClearData", "acBackupData", "acRestoreData"})
            states.push_back(Window().Action(name)->isEnabled());
        // Any disagreement returns nullopt, so a half-switched look is caught rather than passing
        // as either state.
        for (bool state : states)
            if (state != states.front()) return std::nullopt;
        return states.front();
    }
    // The stopped look: the start caption, every setting usable, the disconnected hint, and a
    // still tray.
    void ExpectStoppedLook() {
        EXPECT_EQ(ServiceCaption(), "开始服务");
        EXPECT_EQ(SettingsEnabled(), true);
        EXPECT_EQ(Hint(), "已断开");
        EXPECT_FALSE(Window().Tray().Animating());
    }
};

TEST_F(MainWindowTest, StartAndStopSwitchTheLookOfTheConsole) {
    StartConsole();
    // Shown so the tool bar's isVisible means something; children of an unshown window report as
    // hidden.
    Window().ShowOnWorkArea();
    ExpectStoppedLook();
    EXPECT_EQ(Window().windowTitle(), "朗木班级评分在线 v2.0 - 服务器管理");
    EXPECT_TRUE(Find<QToolBar>(Window(), "ToolBar")->isVisible());

    ASSERT_TRUE(ToggleService());
    EXPECT_TRUE(Session->Host().IsServiceActive());
    EXPECT_EQ(ServiceCaption(), "停止服务");
    EXPECT_EQ(SettingsEnabled(), false);
    // While serving, the hint is the single binding on all interfaces at the chosen port.
    EXPECT_EQ(Hint(), QStringLiteral("0.0.0.0:%1").arg(Port));
    EXPECT_TRUE(Find<QLabel>(Window(), "imgActive")->accessibleDescription().contains(Hint()));
    EXPECT_TRUE(Window().Tray().Animating());
    EXPECT_EQ(Find<QToolButton>(Window(), "btnService")->text(), "停止服务");

    ASSERT_TRUE(ToggleService());
    EXPECT_FALSE(Session->Host().IsServiceActive());
    ExpectStoppedLook();
    EXPECT_TRUE(Window().isEnabled()) << "the window is usable again after the stop";
}

TEST_F(MainWindowTest, AFailedStartKeepsTheStoppedLook) {
    StartConsole();
    // The port is held open, so a start on it must fail.
    TBusyPort busy;
    Find<QSpinBox>(Window(), "edtPort")->setValue(busy.Port);
    // ToggleService returns the signal's flag, which is false here because the bind fails.
    EXPECT_FALSE(ToggleService());
    EXPECT_FALSE(Session->Host().IsServiceActive());
    ExpectStoppedLook();
    // The service action stays enabled, so the operator can try again.
    EXPECT_TRUE(Window().Action("acService")->isEnabled());
}

TEST_F(MainWindowTest, EmptiedEditsTakeTheStandardPortAndNoTimeOut) {
    StartConsole();
    auto* port = Find<QSpinBox>(Window(), "edtPort");
    auto* timeout = Find<QSpinBox>(Window(), "edtSessionTimeout");
    EXPECT_EQ(port->value(), Port);
    // A fresh folder starts with the port given to StartConsole and a session timeout of 60.
    EXPECT_EQ(timeout->value(), 60);
    // Clearing the spin boxes' own line edits acts as the operator emptying the fields.
    port->findChild<QLineEdit*>()->clear();
    timeout->findChild<QLineEdit*>()->clear();
    // An emptied port reads as 80 and an emptied timeout as 0, and the host's text values follow
    // at once.
    EXPECT_EQ(port->value(), 80);
    EXPECT_EQ(port->text(), "80");
    EXPECT_EQ(timeout->value(), 0);
    EXPECT_EQ(timeout->text(), "0");
    EXPECT_EQ(Session->Host().PortText, "80");
    EXPECT_EQ(Session->Host().TimeoutText, "0");
}

TEST(StatusHint, BindingsAreJoinedWithOneSeparatorBetweenEach) {
    const struct {
        std::vector<std::string> Bindings;
        std::string Hint;
    } cases[] = {
        {{}, ""},
        {{"0.0.0.0:8080"}, "0.0.0.0:8080"},
        {{"192.168.1.2:80", "127.0.0.1:80"}, "192.168.1.2:80 ; 127.0.0.1:80"},
        {{"a:1", "b:2", "c:3"}, "a:1 ; b:2 ; c:3"},
    };
    // With no bindings the hint is empty, and each binding after the first is preceded by " ; ".
    for (const auto& c : cases) EXPECT_EQ(JoinBindings(c.Bindings), c.Hint);
}

TEST_F(MainWindowTest, TheGaugeFollowsRealConnections) {
    StartConsole();
    ASSERT_TRUE(ToggleService());
    auto* gauge = Find<QProgressBar>(Window(), "gauConnetcions");
    EXPECT_EQ(gauge->text(), "0");
    {
        // The clients live only in this block: the gauge must reach 3 while they are open and fall
        // back to 0 once they close at the block's end.
        std::vector<std::unique_ptr<Poco::Net::StreamSocket>> clients;
        for (int i = 0; i < 3; ++i)
            clients.push_back(std::make_unique<Poco::Net::StreamSocket>(
                Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(Port))));
        // The gauge updates asynchronously, so the test waits for the value instead of reading it
        // once.
        EXPECT_TRUE(WaitUntil([&] { return gauge->text() == "3"; })) << gauge->text().toStdString();
        EXPECT_EQ(gauge->value(), 3);
        EXPECT_TRUE(gauge->accessibleDescription().contains("3"));
    }
    EXPECT_TRUE(WaitUntil([&] { return gauge->text() == "0"; })) << gauge->text().toStdString();
}

TEST_F(MainWindowTest, TheSiteOpensInTheBrowserAndAStoppedServiceIsStartedOnlyWhenTheOperatorSaysSo) {
    StartConsole();
    // The catcher's Opened list is read below to see which URLs the window opened.
    TUrlCatcher browser;
    {
        // Each answer is scoped to its own block, so it stops watching before the next part
        // begins.
        TDialogAnswer no(Press(QMessageBox::No));
        Window().Action("acWebsite")->trigger();
        EXPECT_TRUE(no.Seen());
        EXPECT_EQ(no.Text(), "朗木班级评分服务器已停止，是否启动？");
    }
    // Answering No neither opens the site nor starts the service.
    EXPECT_TRUE(browser.Opened.empty());
    EXPECT_FALSE(Session->Host().IsServiceActive());

    // The expected address is the session's local address with the console's port.
    const QString address = QStringLiteral("http://%1:%2").arg(QString::fromStdString(Session->State().LocalAddress)).arg(Port);
    {
        TDialogAnswer yes(Press(QMessageBox::Yes));
        Window().Action("acWebsite")->trigger();
        EXPECT_TRUE(yes.Seen());
        // The site opens only after the service start has run, so the test waits for it.
        EXPECT_TRUE(WaitUntil([&] { return !browser.Opened.empty(); }));
    }
    EXPECT_TRUE(Session->Host().IsServiceActive());
    ASSERT_EQ(browser.Opened.size(), 1u);
    EXPECT_EQ(browser.Opened[0].toString(), address);

    // Running: no question, straight to the browser.
    Window().Action("acWebsite")->trigger();
    // Read without waiting: with the service already running, the site opens during the trigger
    // itself.
    ASSERT_EQ(browser.Opened.size(), 2u);
    EXPECT_EQ(browser.Opened[1].toString(), address);
}

TEST_F(MainWindowTest, TheManualOpensWithTheDesktopsHandlerOrAWarningSaysItIsMissing) {
    StartConsole();
    TUrlCatcher handler;
    // A manual placed in the data folder is the one opened, as a local file URL.
    const auto own = Dir.Path() / kManualFileName;
    std::ofstream(own) << "<html><body>手册</body></html>";
    Window().Action("acHelp")->trigger();
    ASSERT_EQ(handler.Opened.size(), 1u);
    EXPECT_EQ(handler.Opened[0], QUrl::fromLocalFile(QString::fromStdString(own.string())));

    std::filesystem::remove(own);
    // The locator is replaced so that no copy of the manual can be found, and the warning must
    // show.
    Window().ManualLocator = [] { return std::filesystem::path(); };
    TDialogAnswer ok(Press(QMessageBox::Ok));
    Window().Action("acHelp")->trigger();
    EXPECT_TRUE(ok.Seen());
    EXPECT_EQ(ok.Text(), "找不到文件：使用手册.html");
    // After the warning, no second URL has been opened.
    EXPECT_EQ(handler.Opened.size(), 1u);
}

TEST_F(MainWindowTest, EveryEditorActionShowsItsPageWithoutTheToolBar) {
    StartConsole();
    Window().ShowOnWorkArea();
    auto* panel = Find<QStackedWidget>(Window(), "EmbeddedFormPanel");
    auto* toolBar = Find<QToolBar>(Window(), "ToolBar");
    // The window's title carries the action's caption, the page its own (the score schemes' differs).
    const struct {
        const char* Action;
        const char* Caption;
        const char* PageName;
    } editors[] = {{"acAdminSchoolSystem", "学制管理", "学制管理"},
                   {"acAdminAnnual", "校历管理", "校历管理"},
                   {"acAdminGrade", "年级管理", "年级管理"},
                   {"acAdminClass", "班级管理", "班级管理"},
                   {"acAdminUser", "用户管理", "用户管理"},
                   {"acAdminScoreScheme", "评分标准管理", "评分方案管理"},
                   {"acAdminCategory", "评分项目管理", "评分项目管理"},
                   {"acScoreStandard", "评分细则管理", "评分细则管理"},
                   {"acAdminMark", "评分管理", "评分管理"}};
    // Actions are triggered one after another without returning home in between. Each must set the
    // title, hide the tool bar, and put its page in the panel.
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.Action);
        Window().Action(editor.Action)->trigger();
        EXPECT_EQ(Window().windowTitle(), QStringLiteral("朗木班级评分在线 v2.0 - %1").arg(QString::fromUtf8(editor.Caption)));
        EXPECT_FALSE(toolBar->isVisible());
        EXPECT_EQ(panel->currentWidget()->accessibleName(), QString::fromUtf8(editor.PageName));
    }
    // Home brings back the tool bar and the management title.
    Window().Action("acHome")->trigger();
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_EQ(Window().windowTitle(), "朗木班级评分在线 v2.0 - 服务器管理");
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    StartConsole();
    Window().ShowOnWorkArea();
    // Only widgets visible within the window count, so each page is checked after its action has
    // shown it.
    auto checkShown = [&](const char* page) {
        SCOPED_TRACE(page);
        for (QWidget* widget : Window().findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&Window())) continue;
            // The status light is a label, not one of the control classes, so it is included by
            // its object name.
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QProgressBar*>(widget) ||
                                 qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                 widget->objectName() == "imgActive";
            if (!control) continue;
            // The tool box's own bar buttons carry their page titles as text; a view inside a combo box is the
            // box's list.
            if (qobject_cast<QComboBox*>(widget->parentWidget()) || widget->inherits("QComboBoxPrivateContainer"))
                continue;
            const QString name =
                widget->accessibleName().isEmpty() ? widget->property("text").toString() : widget->accessibleName();
            EXPECT_FALSE(name.isEmpty()) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    };
    checkShown("acHome");
    for (const char* editor : {"acReport", "acAdminSchoolSystem", "acAdminAnnual", "acAdminGrade", "acAdminClass", "acAdminUser",
                               "acAdminScoreScheme", "acAdminCategory", "acScoreStandard", "acAdminMark"}) {
        Window().Action(editor)->trigger();
        checkShown(editor);
    }
    Window().Action("acHome")->trigger();
    // Back home, the light and the gauge must also carry a description.
    EXPECT_FALSE(Find<QLabel>(Window(), "imgActive")->accessibleDescription().isEmpty());
    EXPECT_FALSE(Find<QProgressBar>(Window(), "gauConnetcions")->accessibleDescription().isEmpty());
}

TEST_F(MainWindowTest, ClosingWhileServingStoresActiveServerSoTheNextStartServesAtOnce) {
    StartConsole();
    // The service is running when the window closes, so the saved settings must record it.
    ASSERT_TRUE(ToggleService());
    CloseConsole();
    EXPECT_TRUE(ConfigText().contains("ActiveServer=1\n")) << ConfigText().toStdString();
    EXPECT_TRUE(ConfigText().contains(QStringLiteral("Port=%1\n").arg(Port)));
    // The first session is destroyed so that the port and the data folder are free for the second.
    Session.reset();

    Session = std::make_unique<console::TConsoleSession>();
    // The second start reads ActiveServer=1 and serves at once, without any toggle.
    ASSERT_EQ(Session->StartUp(Dir.Path(), Port), std::nullopt);
    EXPECT_TRUE(Session->Host().IsServiceActive());
    EXPECT_EQ(ServiceCaption(), "停止服务");
    EXPECT_EQ(SettingsEnabled(), false);
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(Port));
    // A real page request shows the service actually serves, not only that it is marked active.
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/About.htm");
    client.sendRequest(request);
    Poco::Net::HTTPResponse response;
    client.receiveResponse(response);
    EXPECT_EQ(response.getStatus(), Poco::Net::HTTPResponse::HTTP_OK);

    // Stopping and then closing stores ActiveServer=0.
    ASSERT_TRUE(ToggleService());
    CloseConsole();
    EXPECT_TRUE(ConfigText().contains("ActiveServer=0\n"));
}

}  // namespace
}  // namespace orvanta::test

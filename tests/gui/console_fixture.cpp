#include "console_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalSpy>
#include <QThread>

#include <fstream>
#include <sstream>

namespace orvanta::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TDialogAnswer::TDialogAnswer(std::function<void(QWidget*)> act) : Timer_(new QTimer) {
    Timer_->setInterval(20);
    QObject::connect(Timer_, &QTimer::timeout, [seen = Seen_, text = Text_, act = std::move(act), timer = Timer_] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || *seen) return;
        *seen = true;
        timer->stop();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) *text = box->text();
        act(modal);
    });
    Timer_->start();
}

TDialogAnswer::~TDialogAnswer() { delete Timer_; }

std::function<void(QWidget*)> Press(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* pressed = box->button(button)) pressed->click();
            return;
        }
        modal->close();
    };
}

void ConsoleTest::StartConsole() {
    Port = FreeTcpPort();
    Session = std::make_unique<console::TConsoleSession>();
    ASSERT_EQ(Session->StartUp(Dir.Path(), Port), std::nullopt);
}

void ConsoleTest::TearDown() {
    if (Session && !Session->Window().ShutDownDone()) CloseConsole();
    Session.reset();
}

bool ConsoleTest::ToggleService() {
    QSignalSpy toggled(&Session->Window(), &console::TMainWindow::ServiceToggled);
    Session->Window().Action("acService")->trigger();
    if (!WaitUntil([&] { return toggled.count() > 0; })) return false;
    return toggled.takeFirst().at(0).toBool();
}

void ConsoleTest::CloseConsole() {
    Session->Window().close();
    EXPECT_TRUE(WaitUntil([&] { return Session->Window().ShutDownDone(); }));
}


QString ConsoleTest::ConfigText() const {
    std::ifstream in(Dir.Path() / "Config.ini");
    std::stringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

}  // namespace orvanta::test

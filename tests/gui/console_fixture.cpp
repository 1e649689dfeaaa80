/*
 * Supports the console GUI tests. WaitUntil polls a condition while pumping the Qt event loop.
 * TDialogAnswer checks every 20 ms for a newly shown modal window, hands each one in turn to the
 * next queued act, and records message box texts. Press and ChooseFile build those acts.
 * ConsoleTest starts a console session on the temporary folder, closes it through the window's own
 * shutdown, and reads back the saved settings. The timer callback holds the answer's state through
 * its own shared_ptr copy, not through the object.
 */
#include "console_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QThread>

#include <fstream>
#include <sstream>

namespace orvanta::test {

// The condition is checked before any waiting, so one that is already true returns at once. The
// deadline is tested only after a false result, so a condition that turns true during the last
// slice still counts.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each round processes events for up to 20 ms and then sleeps 5 ms, so work on other
        // threads has time to post its results.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TDialogAnswer::TDialogAnswer(std::vector<std::function<void(QWidget*)>> acts) : Timer_(new QTimer) {
    State_->Acts = std::move(acts);
    Timer_->setInterval(20);
    QObject::connect(Timer_, &QTimer::timeout, [state = State_] {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing is done when no modal is up, when it is the window already answered (Last), or
        // when every act has been used. Each window therefore gets at most one act, and windows
        // beyond the list are left alone.
        if (!modal || modal == state->Last || state->Next == state->Acts.size()) return;
        if (qobject_cast<QProgressDialog*>(modal)) return;  // shows work going on; nothing to answer
        state->Last = modal;
        // The text is read here, before the queued act runs, because the act may close the box.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) state->Texts.push_back(box->text());
        // Queued: an act that opens a nested loop (a dialog's accept asking to confirm) must not hold
        // this timer, whose next tick answers that confirmation.
        QTimer::singleShot(0, [act = state->Acts[state->Next++], window = QPointer<QWidget>(modal)] {
            // The QPointer is null if the window was destroyed before the queued call ran, so the
            // act is skipped.
            if (window) act(window);
        });
    });
    Timer_->start();
}

// Deleting the timer stops further ticks, but an act already queued with singleShot can still run
// afterwards.
TDialogAnswer::~TDialogAnswer() { delete Timer_; }

// For a window that is not a message box, the act just closes it. A missing button is reported as
// a failure and the box is closed, so the test does not hang on it.
std::function<void(QWidget*)> Press(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* pressed = box->button(button)) {
                pressed->click();
            } else {
                ADD_FAILURE() << "no such button in the box \"" << box->text().toStdString() << "\"";
                box->close();
            }
            return;
        }
        modal->close();
    };
}

std::function<void(QWidget*)> ChooseFile(const std::filesystem::path& file) {
    return [file](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // ASSERT_ in a void lambda only leaves the act; the message names the class of the window
        // that came instead.
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        // As typed into the name field and accepted; again while the dialog stays open (on a busy
        // machine its folder view may still be loading and refuse the first time).
        const QString name = QString::fromStdString(file.string());
        auto choose = [dialog, name] {
            dialog->selectFile(name);
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(name);
            // Queued, so accept runs later from the event loop and not inside the act or the timer
            // callback.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        };
        auto* retry = new QTimer(dialog);  // dies with the dialog
        retry->setInterval(250);
        QObject::connect(retry, &QTimer::timeout, dialog, [dialog, choose] {
            // Retries only while the dialog is shown and is still the active modal, so they stop
            // having any effect once it is accepted.
            if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) choose();
        });
        retry->start();
        choose();
    };
}

void ConsoleTest::StartConsole() {
    Port = FreeTcpPort();
    Session = std::make_unique<console::TConsoleSession>();
    // nullopt means start-up went through; a value is an exit code, such as 1 for an abandoned
    // start in the program tests.
    ASSERT_EQ(Session->StartUp(Dir.Path(), Port), std::nullopt);
}

void ConsoleTest::TearDown() {
    // The window is closed here only if its shutdown has not already run, for example through
    // CloseConsole, so the shutdown never runs twice.
    if (Session && !Session->Window().ShutDownDone()) CloseConsole();
    Session.reset();
}

bool ConsoleTest::ToggleService() {
    QSignalSpy toggled(&Session->Window(), &console::TMainWindow::ServiceToggled);
    Session->Window().Action("acService")->trigger();
    // The success flag is the first argument of the first emission. The result is also false when
    // no signal comes within the default 20 s.
    if (!WaitUntil([&] { return toggled.count() > 0; })) return false;
    return toggled.takeFirst().at(0).toBool();
}

void ConsoleTest::CloseConsole() {
    Session->Window().close();
    EXPECT_TRUE(WaitUntil([&] { return Session->Window().ShutDownDone(); }));
}


// Reads the settings file as it currently is on disk; a missing file yields an empty string.
QString ConsoleTest::ConfigText() const {
    std::ifstream in(Dir.Path() / "Config.ini");
    std::stringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

}  // namespace orvanta::test

// A console on a fresh data folder, and the means to drive it as an operator would: wait for the event
// loop, answer the modal box or dialog that comes up, read what it said.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "admin/console_session.h"
#include "test_support.h"

namespace orvanta::test {

// Runs the event loop until condition holds or the limit passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The next modal window (a message box, an input or file dialog) is handed to act once it shows;
// its text is kept for the test. One pending answer at a time.
// Thread-safety: belongs to the test's (UI) thread.
class TDialogAnswer {
public:
    explicit TDialogAnswer(std::function<void(QWidget*)> act);
    ~TDialogAnswer();
    bool Seen() const { return *Seen_; }
    QString Text() const { return *Text_; }

private:
    std::shared_ptr<bool> Seen_ = std::make_shared<bool>(false);
    std::shared_ptr<QString> Text_ = std::make_shared<QString>();
    QTimer* Timer_;
};

// Clicks the box's standard button.
std::function<void(QWidget*)> Press(QMessageBox::StandardButton button);

// Thread-safety: belongs to the test's (UI) thread.
class ConsoleTest : public ::testing::Test {
protected:
    // Starts the console on Dir with a free port; the service stays stopped unless Config.ini says otherwise.
    void StartConsole();
    void TearDown() override;
    // Clicks the service button and waits until the start or stop has run; whether it succeeded.
    bool ToggleService();
    // Closes the window as the close button does and waits for the shutdown.
    void CloseConsole();
    QString ConfigText() const;

    TTempDir Dir;
    int Port = 0;
    std::unique_ptr<console::TConsoleSession> Session;
};

}  // namespace orvanta::test

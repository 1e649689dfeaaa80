// A console on a fresh data folder, and the means to drive it as an operator would: wait for the event
// loop, answer the modal box or dialog that comes up, read what it said.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <vector>

#include "admin/console_session.h"
#include "test_support.h"

namespace orvanta::test {

// Runs the event loop until condition holds or the limit passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The next modal windows (message boxes, input or file dialogs) are handed in turn to the acts, each
// once it shows; the texts of message boxes are kept for the test. One answer object at a time.
// Thread-safety: belongs to the test's (UI) thread.
class TDialogAnswer {
public:
    explicit TDialogAnswer(std::function<void(QWidget*)> act) : TDialogAnswer(std::vector{std::move(act)}) {}
    explicit TDialogAnswer(std::vector<std::function<void(QWidget*)>> acts);
    ~TDialogAnswer();
    // Every act has had its window.
    bool Seen() const { return State_->Next == State_->Acts.size(); }
    // The text of the last message box handed over.
    QString Text() const { return State_->Texts.empty() ? QString() : State_->Texts.back(); }
    const std::vector<QString>& Texts() const { return State_->Texts; }

private:
    struct TState {
        std::vector<std::function<void(QWidget*)>> Acts;
        std::size_t Next = 0;
        QPointer<QWidget> Last;  // cleared when that window is gone, so a new one at its address counts
        std::vector<QString> Texts;
    };
    std::shared_ptr<TState> State_ = std::make_shared<TState>();
    QTimer* Timer_;
};

// Chooses file in a file dialog and accepts it.
std::function<void(QWidget*)> ChooseFile(const std::filesystem::path& file);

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

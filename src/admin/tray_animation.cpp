/*
 * Drives the tray icon from a QTimer. SetRunning either starts the timer and shows the icon, or
 * stops it, rewinds to the first frame and hides the icon. Each timeout shows the next frame in a
 * cycle, and a click on the icon switches the window between maximised and minimised.
 */
#include "admin/tray_animation.h"

#include <QWidget>

#include "admin/console_icons.h"
#include "admin/console_texts.h"

namespace orvanta::console {

TTrayAnimation::TTrayAnimation(QWidget* window) : QObject(window), Window_(window) {
    Timer_.setInterval(kFrameMilliseconds);
    connect(&Timer_, &QTimer::timeout, this, &TTrayAnimation::NextFrame);
    // The timer is set up even without a tray, so Animating still reflects the running state; in
    // that case Icon_ stays null and Frames_ stays empty.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    Frames_ = TrayFrames();
    Icon_ = std::make_unique<QSystemTrayIcon>(Frames_.front());
    Icon_->setToolTip(kProgramTitle);
    connect(Icon_.get(), &QSystemTrayIcon::activated, this, &TTrayAnimation::Activated);
}

void TTrayAnimation::SetRunning(bool running) {
    if (running) {
        Timer_.start();
    } else {
        Timer_.stop();
        Frame_ = 0;
    }
    if (!Icon_) return;
    Icon_->setIcon(Frames_[Frame_]);
    Icon_->setVisible(running);
}

void TTrayAnimation::NextFrame() {
    if (Frames_.empty()) return;
    // Wraps back to the start: with 4 frames, frame 3 is followed by frame 0.
    Frame_ = (Frame_ + 1) % static_cast<int>(Frames_.size());
    if (Icon_) Icon_->setIcon(Frames_[Frame_]);
}

void TTrayAnimation::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    if (Window_->isMinimized() || !Window_->isVisible()) {
        Window_->showMaximized();
        Window_->raise();
        Window_->activateWindow();
    } else {
        Window_->showMinimized();
    }
}

}  // namespace orvanta::console

// The tray icon: shown and turning (one frame every 300 ms) while the service runs, gone while it is
// stopped; a click restores or minimises the window. Desktops without a tray get none, and nothing else
// changes.
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <vector>

class QWidget;

namespace orvanta::console {

// Thread-safety: an object of the UI thread.
class TTrayAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMilliseconds = 300;

    explicit TTrayAnimation(QWidget* window);
    // Shows and animates the icon (running) or removes it (stopped).
    void SetRunning(bool running);
    bool Available() const { return Icon_ != nullptr; }
    bool Animating() const { return Timer_.isActive(); }
    int Frame() const { return Frame_; }

private:
    void NextFrame();
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QWidget* Window_;
    std::unique_ptr<QSystemTrayIcon> Icon_;  // none without a tray
    std::vector<QIcon> Frames_;
    QTimer Timer_;
    int Frame_ = 0;
};

}  // namespace orvanta::console

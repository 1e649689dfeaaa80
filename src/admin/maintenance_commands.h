// The console's 数据维护 menu: compress, clear, back up and restore the main database. The console asks
// (the clear question, the file dialogs), the host's maintenance component does the work on a pool
// thread while a progress dialog shows and the window takes no input, and the outcome comes back as a
// message box.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "host/database_maintenance.h"

class QAction;
class QMainWindow;
class QProgressDialog;

namespace orvanta::console {

// Thread-safety: an object of the UI thread; the commands run on a pool thread one at a time.
class TMaintenanceCommands : public QObject {
    Q_OBJECT
public:
    TMaintenanceCommands(QMainWindow* window, TServiceState& state);
    ~TMaintenanceCommands() override;

    void Compress();
    void Clear();
    void BackUp();
    void Restore();
    bool Running() const { return Running_; }

signals:
    // A command has ended and its message (if any) was shown.
    void Finished();
    // The database holds other data now (cleared or restored): windows that show it refresh.
    void DataChanged();

private:
    // Runs work off the UI thread under a modal progress dialog labelled label, then shows its outcome.
    void Run(const QString& label, std::function<TMaintenanceOutcome(const TCopyProgress&)> work);
    void Show(const TMaintenanceOutcome& outcome);

    QMainWindow* Window_;
    TDatabaseMaintenance Maintenance_;
    QString BackupFolder_;  // where the next backup dialog starts
    bool Running_ = false;
};

}  // namespace orvanta::console

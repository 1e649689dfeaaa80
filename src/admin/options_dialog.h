// 参数设置: the page-layout settings of Config.ini (unit name, school days, periods, widths, classes per
// line, class name style). 设置 checks them and stores them at once; the site shows them from the next
// service start.
#pragma once

#include <QDialog>

#include <functional>

#include "base/layout_settings.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // store writes the settings; false when they could not be written (the dialog then says so and stays).
    TOptionsDialog(const TLayoutSettings& current, std::function<bool(const TLayoutSettings&)> store,
                   QWidget* parent = nullptr);

    // The settings the fields hold now.
    TLayoutSettings Settings() const;
    // Why the fields cannot be stored, or empty.
    QString Problem() const;

private:
    void Apply();

    std::function<bool(const TLayoutSettings&)> Store_;
    QLineEdit* UnitName_;
    QSpinBox *MaxDayPerWeek_, *MaxPeriodPerDay_, *TableWidth_, *ScoreDetailWidth_, *ClassNumPerLine_;
    QComboBox* ClassNameStyle_;
};

}  // namespace orvanta::console

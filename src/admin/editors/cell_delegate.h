// The in-cell editors of a table editor's grid: a list-only drop-down for a bound lookup column, a date
// or date-and-time box with a calendar for date fields, and a line edit that takes only what the field
// can hold (digits for integers, a number for reals, at most the field's size for texts).
#pragma once

#include <QStyledItemDelegate>

namespace orvanta::console {

class TDatasetModel;

// Thread-safety: a delegate of the UI thread.
class TCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TCellDelegate(TDatasetModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDatasetModel& Model_;
};

}  // namespace orvanta::console

/*
 * Chooses the in-cell editor for each column of a TDatasetModel: a combo box for lookup columns, a
 * date or date-time editor for those field types, and otherwise a line edit limited by a pattern
 * or by the field's size. setEditorData loads the cell's EditRole value into that editor, and
 * setModelData writes it back only when it differs, so merely visiting a cell does not edit the
 * row.
 */
#include "admin/editors/cell_delegate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "admin/editors/dataset_model.h"
#include "admin/editors/lookup_list.h"

namespace orvanta::console {

using orvanta::TFieldType;

namespace {

// Names the in-cell editor after its column, for screen readers.
void NameAfterColumn(QWidget* editor, const QModelIndex& index) {
    // The column's header text becomes the editor's accessible name.
    editor->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
}

}  // namespace

TCellDelegate::TCellDelegate(TDatasetModel& model, QObject* parent) : QStyledItemDelegate(parent), Model_(model) {}

QWidget* TCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const int field = Model_.FieldOfColumn(index.column());
    // A column with no field gets no editor, so the view leaves that cell read-only.
    if (field < 0) return nullptr;
    QWidget* editor = nullptr;
    if (const TLookupList* list = Model_.LookupOfColumn(index.column())) {
        auto* box = new QComboBox(parent);
        box->setEditable(false);
        for (const TLookupList::TItem& item : list->Items())
            box->addItem(item.Text, QVariant::fromValue<qlonglong>(item.Key));
        editor = box;
    } else {
        const TFieldType type = Model_.Field(field).Type;
        if (type == TFieldType::Date) {
            auto* box = new QDateEdit(parent);
            box->setCalendarPopup(true);
            box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            editor = box;
        } else if (type == TFieldType::DateTime) {
            auto* box = new QDateTimeEdit(parent);
            box->setCalendarPopup(true);
            box->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            editor = box;
        } else {
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            if (type == TFieldType::Integer || type == TFieldType::AutoIncrement) {
                // An optional minus and up to 15 digits: "-123" passes, "1.5" is refused; 15
                // digits stay inside a 64-bit integer. An empty text also passes.
                line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,15}")), line));
            } else if (type == TFieldType::Float) {
                // Up to 12 whole digits and 6 decimals: "3.25" passes, "1e5" is refused.
                line->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,12}(\\.\\d{0,6})?")), line));
            } else if (Model_.Field(field).Size > 0) {
                // Other text fields are capped at their size; a size of 0 or less means no cap.
                line->setMaxLength(Model_.Field(field).Size);
            }
            editor = line;
        }
    }
    (void)option;
    // Every branch above has set editor, so it is never null here.
    NameAfterColumn(editor, index);
    return editor;
}

void TCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A key missing from the list gives index -1 and no selection, and setModelData then
        // writes nothing.
        box->setCurrentIndex(box->findData(value));
    } else if (auto* moment = qobject_cast<QDateTimeEdit*>(editor)) {
        // An empty date shows today's date; since that differs from the empty value, committing
        // the editor writes today into the cell.
        if (qobject_cast<QDateEdit*>(editor)) {
            moment->setDate(value.isValid() ? value.toDate() : QDate::currentDate());
        } else {
            moment->setDateTime(value.isValid() ? value.toDateTime() : QDateTime::currentDateTime());
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An empty value shows as empty text.
        line->setText(value.toString());
    }
}

void TCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->currentIndex() >= 0 && box->currentData() != index.data(Qt::EditRole))
            model->setData(index, box->currentData(), Qt::EditRole);
    } else if (auto* dateBox = qobject_cast<QDateEdit*>(editor)) {
        // QDateEdit is tested before QDateTimeEdit because every QDateEdit is also a
        // QDateTimeEdit; in the other order date cells would take the date-time branch.
        if (dateBox->date() != index.data(Qt::EditRole).toDate()) model->setData(index, dateBox->date(), Qt::EditRole);
    } else if (auto* moment = qobject_cast<QDateTimeEdit*>(editor)) {
        // The comparison covers the full date and time, down to the second shown.
        if (moment->dateTime() != index.data(Qt::EditRole).toDateTime())
            model->setData(index, moment->dateTime(), Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An unchanged cell leaves the row alone, so leaving a cell does not start an edit.
        if (line->text() != index.data(Qt::EditRole).toString())
            model->setData(index, line->text(), Qt::EditRole);
    }
}

}  // namespace orvanta::console

/*
 * Exposes a query dataset as a Qt table model with an edit buffer. Reopen fetches the first packet
 * of rows, and canFetchMore and fetchMore pull the rest on demand. Each row holds its current
 * Values, its Stored values as read, a change-log key for rows inserted here, and a Pending flag.
 * At most one row is in edit at a time, with BeforeEdit_ as its undo copy. PostEditing logs the
 * edit in Changes_ as an insert, an update or an update of an insert; DeleteRow logs deletes, and
 * Apply hands the whole log to the dataset. Reopen builds ColumnFields_, which maps shown columns
 * to dataset fields.
 */
#include "admin/editors/dataset_model.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QTime>

#include "admin/console_dates.h"
#include "admin/editors/lookup_list.h"

namespace orvanta::console {

using orvanta::TFieldType;
using orvanta::TQueryValue;

namespace {

// The pending colour marks rows posted to the log but not yet applied; the editing colour takes
// precedence in data.
const QColor kPendingColour(0xFF, 0xF4, 0xC8);  // posted, not yet applied
const QColor kEditingColour(0xE0, 0xF0, 0xFF);  // being edited

// Numeric fields are right-aligned unless they are shown through a lookup.
bool IsNumeric(TFieldType type) {
    return type == TFieldType::Integer || type == TFieldType::AutoIncrement || type == TFieldType::Float;
}

}  // namespace

TDatasetModel::TDatasetModel(orvanta::TQueryDataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), Dataset_(dataset) {}

void TDatasetModel::SetColumns(std::vector<TGridColumn> columns, std::vector<TCellControl> controls) {
    // ColumnFields_ is emptied, so columnCount is 0 until the next Reopen matches the new columns
    // to the result.
    beginResetModel();
    Columns_ = std::move(columns);
    Controls_ = std::move(controls);
    ColumnFields_.clear();
    endResetModel();
}

void TDatasetModel::Reopen() {
    beginResetModel();
    Rows_.clear();
    Changes_.Clear();
    EditingRow_ = -1;
    BeforeEdit_.clear();
    Open_ = false;
    AtEnd_ = true;
    ColumnFields_.clear();
    try {
        Dataset_.Close();
        Dataset_.Open();
        // The grid shows the listed columns the result has, in list order.
        std::vector<TGridColumn> shown;
        // Listed columns that the result lacks are dropped from Columns_ for good; only a new
        // SetColumns brings them back.
        for (const TGridColumn& column : Columns_) {
            const orvanta::TQueryField* field = Dataset_.FindField(column.Field.toStdString());
            if (!field) continue;
            shown.push_back(column);
            ColumnFields_.push_back(field->Column);
        }
        Columns_ = std::move(shown);
        // Open_ is set only after the first fetch succeeds.
        const orvanta::TPacket first = Dataset_.Fetch();
        Open_ = true;
        AddPacket(first);
    } catch (...) {
        // On failure the model is left closed and empty, the reset is still ended so views stay
        // consistent, and the error goes on to the caller.
        Rows_.clear();
        Open_ = false;
        endResetModel();
        emit StateChanged();
        throw;
    }
    endResetModel();
    emit StateChanged();
}

void TDatasetModel::Close() {
    beginResetModel();
    Rows_.clear();
    Changes_.Clear();
    EditingRow_ = -1;
    Open_ = false;
    AtEnd_ = true;
    Dataset_.Close();
    endResetModel();
    emit StateChanged();
}

void TDatasetModel::AddPacket(const orvanta::TPacket& packet) {
    // Each row starts with Values and Stored both equal to the fetched values, no log key, and not
    // pending.
    for (const auto& values : packet.Rows) Rows_.push_back(TRow{values, values, 0, false});
    AtEnd_ = packet.AtEnd;
    // Next_ is the position handed to the next Fetch.
    Next_ = packet.Next;
}

bool TDatasetModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && Open_ && !AtEnd_; }

void TDatasetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const orvanta::TPacket packet = Dataset_.Fetch(Next_);
    // An empty packet marks the end without announcing any insert.
    if (packet.Rows.empty()) {
        AtEnd_ = true;
        return;
    }
    const int first = static_cast<int>(Rows_.size());
    // For example, with 50 rows held and a packet of 50, rows 50 to 99 are announced, then added.
    beginInsertRows({}, first, first + static_cast<int>(packet.Rows.size()) - 1);
    AddPacket(packet);
    endInsertRows();
}

void TDatasetModel::FetchAll() {
    while (canFetchMore({})) fetchMore({});
}

// Gives the dataset field behind a shown column, or -1 past the shown columns or before any
// Reopen.
int TDatasetModel::FieldOfColumn(int column) const {
    return column >= 0 && column < static_cast<int>(ColumnFields_.size()) ? ColumnFields_[column] : -1;
}

int TDatasetModel::FieldIndex(std::string_view name) const {
    const orvanta::TQueryField* field = Dataset_.FindField(name);
    return field ? field->Column : -1;
}

const TCellControl* TDatasetModel::ControlOfColumn(int column) const {
    if (column < 0 || column >= static_cast<int>(Columns_.size())) return nullptr;
    return FindControl(Controls_, Columns_[column].Field);
}

const TLookupList* TDatasetModel::LookupOfColumn(int column) const {
    const TCellControl* control = ControlOfColumn(column);
    if (!control || control->Kind != TControlKind::CustomEdit) return nullptr;
    auto list = Lookups_.find(control->Control);
    return list == Lookups_.end() ? nullptr : list->second;
}

// An out-of-range row gives an empty TEditedRow.
orvanta::TEditedRow TDatasetModel::Row(int row) const {
    if (row < 0 || row >= static_cast<int>(Rows_.size())) return {};
    return orvanta::TEditedRow(ValuesOf(Rows_[row].Values, false));
}

long long TDatasetModel::RowKey(int row) const {
    if (row < 0 || row >= static_cast<int>(Rows_.size()) || Rows_[row].Values.empty()) return 0;
    // The key is the first field's value; for a new row, that is the provisional key AppendRow
    // set.
    return Rows_[row].Values.front().AsInteger();
}

// Pairs each dataset field with the value at the same position. skipNull leaves null fields out,
// as the insert path needs.
orvanta::TFieldValues TDatasetModel::ValuesOf(const std::vector<TQueryValue>& values, bool skipNull) const {
    orvanta::TFieldValues result;
    const auto& fields = Dataset_.Fields();
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        if (skipNull && values[i].IsNull()) continue;
        result.push_back({fields[i].Name, values[i]});
    }
    return result;
}

orvanta::TFieldValues TDatasetModel::KeyOf(const TRow& row) const {
    orvanta::TFieldValues key;
    const std::string names = Dataset_.KeyFields();
    std::size_t start = 0;
    // Splits the ';'-separated key list. For example, "A;B" takes A from 0 to 1, then B from 2 to
    // 3, and stops at start 4. An empty list runs once with an empty name.
    while (start <= names.size()) {
        const std::size_t end = std::min(names.find(';', start), names.size());
        const std::string name = names.substr(start, end - start);
        // Key values come from Stored, the values as read, so a row whose key field was edited
        // still addresses its original record. Names the result lacks are skipped.
        if (const orvanta::TQueryField* field = Dataset_.FindField(name))
            key.push_back({field->Name, row.Stored.at(field->Column)});
        start = end + 1;
    }
    return key;
}

bool TDatasetModel::IsInserting() const {
    // A new row has no stored values and no log key until its first post.
    return EditingRow_ >= 0 && Rows_[EditingRow_].Stored.empty() && Rows_[EditingRow_].LogKey == 0;
}

bool TDatasetModel::IsRowPending(int row) const {
    return row >= 0 && row < static_cast<int>(Rows_.size()) && (Rows_[row].Pending || row == EditingRow_);
}

bool TDatasetModel::BeginEdit(int row) {
    // A second row is refused while another is in edit. The same row is accepted again without
    // resetting BeforeEdit_.
    if (ReadOnly_ || !Open_ || row < 0 || row >= static_cast<int>(Rows_.size())) return false;
    if (EditingRow_ == row) return true;
    if (EditingRow_ >= 0) return false;
    EditingRow_ = row;
    // BeforeEdit_ is the copy that CancelEditing restores and that PostEditing compares against.
    BeforeEdit_ = Rows_[row].Values;
    EmitRowChanged(row);
    emit StateChanged();
    return true;
}

int TDatasetModel::AppendRow(long long provisionalKey) {
    if (ReadOnly_ || !Open_ || EditingRow_ >= 0) return -1;
    FetchAll();  // a new row goes after the last one, as the operator sees it
    const int row = static_cast<int>(Rows_.size());
    TRow added;
    added.Values.resize(Dataset_.Fields().size());
    // The provisional key goes in the first field so RowKey has a value to return; PostEditing
    // drops it from the insert.
    if (!added.Values.empty()) added.Values.front() = TQueryValue::Integer(provisionalKey);
    beginInsertRows({}, row, row);
    Rows_.push_back(std::move(added));
    endInsertRows();
    EditingRow_ = row;
    // There is no earlier state, so cancelling this row removes it.
    BeforeEdit_.clear();
    emit StateChanged();
    return row;
}

bool TDatasetModel::SetFieldValue(int row, std::string_view name, TQueryValue value) {
    const int field = FieldIndex(name);
    if (field < 0 || !BeginEdit(row)) return false;
    // The value is converted to the field's type before it is stored.
    Rows_[row].Values[field] = orvanta::ValueForField(value, Field(field).Type);
    EmitRowChanged(row);
    return true;
}

orvanta::TRowVerdict TDatasetModel::PostEditing(const TPostCheck& check) {
    // With no row in edit, nothing happens and no objection is returned.
    if (EditingRow_ < 0) return std::nullopt;
    TRow& row = Rows_[EditingRow_];
    orvanta::TEditedRow edited(ValuesOf(row.Values, false));
    // A verdict from the check leaves the row in edit, unchanged, and goes back to the caller.
    if (check)
        if (orvanta::TRowVerdict verdict = check(edited)) return verdict;
    // The check's corrections go into the row.
    const auto& fields = Dataset_.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        row.Values[i] = orvanta::ValueForField(edited.Value(fields[i].Name), fields[i].Type);
    // What the check set in write-only columns goes into the log alone: the grid never holds it.
    orvanta::TFieldValues writeOnly;
    for (const orvanta::TFieldValue& value : edited.Values())
        if (!Dataset_.FindField(value.Field) && Dataset_.FindWriteOnlyColumn(value.Field))
            writeOnly.push_back(value);
    // A new row that was never logged becomes an insert. Its log key lets later posts and a delete
    // refer to the same log entry.
    if (row.Stored.empty() && row.LogKey == 0) {
        orvanta::TFieldValues values = ValuesOf(row.Values, true);
        if (!values.empty()) values.erase(values.begin());  // the provisional key is the engine's to give
        values.insert(values.end(), writeOnly.begin(), writeOnly.end());
        row.LogKey = Changes_.Insert(std::move(values));
        row.Pending = true;
    } else {
        orvanta::TFieldValues changed;
        // Field 0 is skipped as the key and is never logged as a change. If BeforeEdit_ is missing
        // or has another length, every other field counts as changed.
        for (std::size_t i = 1; i < fields.size(); ++i)
            if (BeforeEdit_.size() != row.Values.size() || !(row.Values[i] == BeforeEdit_[i]))
                changed.push_back({fields[i].Name, row.Values[i]});
        changed.insert(changed.end(), writeOnly.begin(), writeOnly.end());
        // A post that changed nothing writes no log entry and leaves Pending as it was.
        if (!changed.empty()) {
            // A row inserted in this session but not yet applied amends its insert entry instead
            // of logging a keyed update.
            if (row.LogKey != 0) {
                Changes_.UpdateInserted(row.LogKey, changed);
            } else {
                Changes_.Update(KeyOf(row), changed);
            }
            row.Pending = true;
        }
    }
    const int posted = EditingRow_;
    EditingRow_ = -1;
    BeforeEdit_.clear();
    EmitRowChanged(posted);
    emit StateChanged();
    return std::nullopt;
}

void TDatasetModel::CancelEditing() {
    if (EditingRow_ < 0) return;
    const int row = EditingRow_;
    EditingRow_ = -1;
    // A new row that was never posted is removed outright; a posted or stored row gets its
    // pre-edit values back.
    if (Rows_[row].Stored.empty() && Rows_[row].LogKey == 0) {
        beginRemoveRows({}, row, row);
        Rows_.erase(Rows_.begin() + row);
        endRemoveRows();
    } else {
        Rows_[row].Values = BeforeEdit_;
        EmitRowChanged(row);
    }
    BeforeEdit_.clear();
    emit StateChanged();
}

void TDatasetModel::DeleteRow(int row) {
    if (ReadOnly_ || row < 0 || row >= static_cast<int>(Rows_.size())) return;
    // Cancelling comes first. For an unposted new row, that removes the row itself, which the size
    // check that follows detects.
    if (EditingRow_ == row) CancelEditing();
    if (row >= static_cast<int>(Rows_.size())) return;  // it was a new row: cancelling removed it
    // Another row still in edit blocks the delete.
    if (EditingRow_ >= 0) return;
    const TRow& gone = Rows_[row];
    // An inserted but unapplied row only withdraws its insert, and a stored row logs a keyed
    // delete; a row with neither leaves no entry.
    if (gone.LogKey != 0) {
        Changes_.DeleteInserted(gone.LogKey);
    } else if (!gone.Stored.empty()) {
        Changes_.Delete(KeyOf(gone));
    }
    beginRemoveRows({}, row, row);
    Rows_.erase(Rows_.begin() + row);
    endRemoveRows();
    emit StateChanged();
}

orvanta::TApplyResult TDatasetModel::Apply() {
    // The log goes to the dataset whole; the rows and their Pending flags are not changed here.
    orvanta::TApplyResult result = Dataset_.Apply(Changes_);
    if (result) emit StateChanged();
    return result;
}

void TDatasetModel::EmitRowChanged(int row) {
    if (row < 0 || row >= static_cast<int>(Rows_.size())) return;
    // The vertical header is refreshed too, because it shows the editing and pending marks.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

int TDatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TDatasetModel::columnCount(const QModelIndex& parent) const {
    // The column count follows ColumnFields_, which only Reopen fills.
    return parent.isValid() ? 0 : static_cast<int>(ColumnFields_.size());
}

QVariant TDatasetModel::EditValue(const TQueryValue& value, TFieldType type) {
    if (value.IsNull()) return {};
    switch (type) {
        case TFieldType::Integer:
        case TFieldType::AutoIncrement: return QVariant::fromValue<qlonglong>(value.AsInteger());
        case TFieldType::Float: return value.AsDouble();
        case TFieldType::Boolean: return value.AsInteger() != 0;
        case TFieldType::Date: return ToQDate(value.AsDate());
        case TFieldType::DateTime: {
            // Milliseconds since midnight are added to the date; for example, 45296000 gives
            // 12:34:56.
            const long ms = value.MillisecondOfDay();
            return QDateTime(ToQDate(value.AsDate()), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
        }
        case TFieldType::Text:
        case TFieldType::Blob: return QString::fromStdString(value.AsText());
    }
    return {};
}

TQueryValue TDatasetModel::FromEditValue(const QVariant& value, TFieldType type, bool* ok) {
    *ok = true;
    // ok was already set to true, so a null input counts as a valid clearing of the cell.
    if (!value.isValid() || value.isNull()) return {};
    const QString text = value.toString().trimmed();
    switch (type) {
        case TFieldType::Integer:
        case TFieldType::AutoIncrement:
        case TFieldType::Boolean: {
            // Check states arrive as bool and store 1 or 0. Text goes through toLongLong, so "12"
            // gives 12 and "1.5" fails.
            if (value.typeId() == QMetaType::Bool) return TQueryValue::Integer(value.toBool() ? 1 : 0);
            if (text.isEmpty()) return {};
            const qlonglong number = text.toLongLong(ok);
            return *ok ? TQueryValue::Integer(number) : TQueryValue();
        }
        case TFieldType::Float: {
            if (text.isEmpty()) return {};
            const double number = text.toDouble(ok);
            return *ok ? TQueryValue::Real(number) : TQueryValue();
        }
        case TFieldType::Date: {
            const QDate date = value.typeId() == QMetaType::QDate ? value.toDate()
                                                                 : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            // Parsing happens first, but an empty text that is not a QDate still means null rather
            // than invalid.
            if (text.isEmpty() && value.typeId() != QMetaType::QDate) return {};
            *ok = date.isValid();
            return *ok ? TQueryValue::Date(ToDate(date)) : TQueryValue();
        }
        case TFieldType::DateTime: {
            const QDateTime moment = value.typeId() == QMetaType::QDateTime
                                         ? value.toDateTime()
                                         : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (text.isEmpty() && value.typeId() != QMetaType::QDateTime) return {};
            *ok = moment.isValid();
            if (!*ok) return {};
            const QTime time = moment.time();
            return TQueryValue::DateTime(ToDate(moment.date()), time.hour(), time.minute(), time.second(), time.msec());
        }
        case TFieldType::Text:
        // Text keeps the untrimmed string, unlike the numeric cases.
        case TFieldType::Blob: return TQueryValue::Text(value.toString().toStdString());
    }
    return {};
}

QString TDatasetModel::DisplayText(int row, int field, const TCellControl* control) const {
    const TQueryValue& value = Rows_[row].Values[field];
    // The hook, when set and when it gives a text, overrides every other display, including for
    // null values.
    if (DisplayHook_)
        if (std::optional<QString> text = DisplayHook_(Field(field).Name, value)) return *text;
    if (value.IsNull()) return {};
    if (control && control->Kind == TControlKind::CustomEdit) {
        auto list = Lookups_.find(control->Control);
        if (list != Lookups_.end() && list->second) {
            // The lookup text replaces the key; a key missing from the list falls through to the
            // key's own text.
            if (std::optional<QString> text = list->second->TextOf(value.AsInteger())) return *text;
        }
    }
    return QString::fromStdString(value.AsText());
}

QVariant TDatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(Rows_.size())) return {};
    const int field = FieldOfColumn(index.column());
    if (field < 0) return {};
    const TFieldType type = Field(field).Type;
    const TCellControl* control = ControlOfColumn(index.column());
    const bool checkBox = control && control->Kind == TControlKind::CheckBox;
    const TQueryValue& value = Rows_[index.row()].Values[field];
    switch (role) {
        case Qt::DisplayRole:
            // Check-box cells show no text, only their state.
            return checkBox ? QVariant() : QVariant(DisplayText(index.row(), field, control));
        case Qt::EditRole:
            if (control && control->Kind == TControlKind::CustomEdit)
                return value.IsNull() ? QVariant() : QVariant::fromValue<qlonglong>(value.AsInteger());
            return EditValue(value, type);
        case Qt::CheckStateRole:
            if (!checkBox) return {};
            // The box is ticked only when the stored text exactly equals the control's ticked
            // text; any other value, null included, shows unchecked.
            return QString::fromStdString(value.AsText()) == control->Ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (IsNumeric(type) && !(control && control->Kind == TControlKind::CustomEdit))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (index.row() == EditingRow_) return QBrush(kEditingColour);
            if (Rows_[index.row()].Pending) return QBrush(kPendingColour);
            return {};
        case Qt::AccessibleTextRole:
            if (checkBox) return value.AsInteger() != 0 ? QStringLiteral("是") : QStringLiteral("否");
            return DisplayText(index.row(), field, control);
        case Qt::ToolTipRole:
            // A shown list may be wider than its column.
            if (DisplayHook_ && DisplayHook_(Field(field).Name, value))
                return DisplayText(index.row(), field, control);
            return {};
        default: return {};
    }
}

bool TDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // A cell whose flags are neither editable nor checkable refuses changes. This covers a
    // read-only model, another row in edit, and read-only columns.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const int field = FieldOfColumn(index.column());
    const TCellControl* control = ControlOfColumn(index.column());
    TQueryValue stored;
    if (role == Qt::CheckStateRole) {
        if (!control || control->Kind != TControlKind::CheckBox) return false;
        // The chosen text is stored as an integer when it parses as one, for example "1";
        // otherwise it is stored as text.
        const QString text = value.toInt() == Qt::Checked ? control->Ticked : control->Unticked;
        bool number = false;
        const qlonglong integer = text.toLongLong(&number);
        stored = number ? TQueryValue::Integer(integer) : TQueryValue::Text(text.toStdString());
    } else if (role == Qt::EditRole) {
        bool ok = false;
        // A lookup column edits its key, so its value is parsed as an integer whatever the field
        // type.
        const TFieldType type = control && control->Kind == TControlKind::CustomEdit ? TFieldType::Integer
                                                                                     : Field(field).Type;
        stored = FromEditValue(value, type, &ok);
        if (!ok) return false;
        // Over-long text is cut rather than refused; for example, 300 characters in a field of
        // size 255 keep the first 255.
        if (type == TFieldType::Text && Field(field).Size > 0) {
            const QString text = QString::fromStdString(stored.AsText());
            if (text.size() > Field(field).Size)
                stored = TQueryValue::Text(text.left(Field(field).Size).toStdString());
        }
    } else {
        return false;
    }
    // The first accepted change puts the row into edit.
    if (!BeginEdit(index.row())) return false;
    Rows_[index.row()].Values[field] = orvanta::ValueForField(stored, Field(field).Type);
    EmitRowChanged(index.row());
    return true;
}

Qt::ItemFlags TDatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // While one row is in edit, every other row is locked.
    const bool editable = !ReadOnly_ && Open_ && (EditingRow_ < 0 || EditingRow_ == index.row());
    // Columns beyond the shown list stay read-only.
    if (!editable || index.column() >= static_cast<int>(Columns_.size())) return flags;
    const TCellControl* control = ControlOfColumn(index.column());
    if (control && control->Kind == TControlKind::CheckBox) return flags | Qt::ItemIsUserCheckable;
    // A bound drop-down edits its column even though the column is marked read-only for typing.
    if (control || !Columns_[index.column()].ReadOnly) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(Columns_.size())) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Columns_[section].Title;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= static_cast<int>(Rows_.size())) return {};
    if (role == Qt::DisplayRole) {
        // A pencil marks the row in edit, + a pending new row, and * a pending stored row.
        if (section == EditingRow_) return QStringLiteral("✎");
        if (Rows_[section].Pending) return Rows_[section].Stored.empty() ? QStringLiteral("+") : QStringLiteral("*");
        return QString();
    }
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        if (section == EditingRow_) return QStringLiteral("正在编辑");
        if (Rows_[section].Pending) return QStringLiteral("尚未提交");
    }
    return {};
}

}  // namespace orvanta::console

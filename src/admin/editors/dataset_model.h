// The grid's model of a table editor: the rows of a query dataset, read in packets as the grid scrolls,
// with the operator's edits held in a change log until the editor applies them. One row at a time is
// being edited; posting it checks it and moves its changes into the log, where it stays marked as
// pending until an apply writes the whole log or a cancel drops it.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "admin/editors/column_spec.h"
#include "school/edited_row.h"
#include "storage/query_dataset.h"

namespace orvanta::console {

class TLookupList;

// Thread-safety: a model of the UI thread; the dataset it reads is the editor's own.
class TDatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDatasetModel(orvanta::TQueryDataset& dataset, QObject* parent = nullptr);

    // The shown columns, their in-cell controls and the lists of the bound drop-downs (by control name).
    void SetColumns(std::vector<TGridColumn> columns, std::vector<TCellControl> controls);
    void SetLookups(std::map<QString, const TLookupList*> lookups) { Lookups_ = std::move(lookups); }
    // The list of the drop-down bound to a shown column, or nullptr.
    const TLookupList* LookupOfColumn(int column) const;
    const std::vector<TGridColumn>& Columns() const { return Columns_; }
    // How a field reads in the grid when not as stored (a list of keys shown as names): the text, or
    // nullopt for the stored value's own.
    using TDisplayHook =
        std::function<std::optional<QString>(std::string_view field, const orvanta::TQueryValue& value)>;
    void SetDisplayHook(TDisplayHook hook) { DisplayHook_ = std::move(hook); }

    // Opens the dataset and reads its first packet; every edit and the change log are dropped. Raises
    // ESQLite3 when the SELECT fails (the model is then empty and closed).
    void Reopen();
    void Close();
    [[nodiscard]] bool IsOpen() const { return Open_; }
    // Reads the rest of the result (the last row, "末页").
    void FetchAll();
    void SetReadOnly(bool value) { ReadOnly_ = value; }
    [[nodiscard]] bool IsReadOnly() const { return ReadOnly_; }

    // The field a shown column reads (-1 when the result has no such column) and a field by name.
    int FieldOfColumn(int column) const;
    int FieldIndex(std::string_view name) const;
    const orvanta::TQueryField& Field(int field) const { return Dataset_.Fields().at(field); }
    const TCellControl* ControlOfColumn(int column) const;

    // A row's fields by name; the key is the first field (0 when empty).
    orvanta::TEditedRow Row(int row) const;
    long long RowKey(int row) const;
    // Sets one field of a row (the editors' defaults and picks); starts editing the row.
    bool SetFieldValue(int row, std::string_view field, orvanta::TQueryValue value);

    // Editing: the row being edited (-1 none), whether it is a new row not yet posted.
    int EditingRow() const { return EditingRow_; }
    [[nodiscard]] bool IsInserting() const;
    // Starts editing row; refused (false) while another row is being edited or the model is read-only.
    bool BeginEdit(int row);
    // Appends a new row with provisionalKey in the key field, being edited; -1 when refused.
    int AppendRow(long long provisionalKey);
    // Checks the row being edited (check may correct it) and, when it passes, moves its changes into
    // the change log. Values the check sets in the dataset's write-only columns go into the log only.
    // Returns the rejection; the row then stays in editing.
    using TPostCheck = std::function<orvanta::TRowVerdict(orvanta::TEditedRow&)>;
    orvanta::TRowVerdict PostEditing(const TPostCheck& check);
    // Drops the row being edited: a new row disappears, an edited one gets its values back.
    void CancelEditing();
    // Removes row and records its deletion (a row the log inserted simply disappears).
    void DeleteRow(int row);

    [[nodiscard]] bool HasChanges() const { return !Changes_.Empty(); }
    [[nodiscard]] bool IsRowPending(int row) const;
    // Writes the change log; on success the log is empty, on failure it and every row stay as they were.
    orvanta::TApplyResult Apply();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Conversions between the dataset's values and the grid's.
    static QVariant EditValue(const orvanta::TQueryValue& value, orvanta::TFieldType type);
    static orvanta::TQueryValue FromEditValue(const QVariant& value, orvanta::TFieldType type, bool* ok);

signals:
    // The editing state, the pending marks or the change log changed (the navigator follows).
    void StateChanged();

private:
    struct TRow {
        std::vector<orvanta::TQueryValue> Values;
        std::vector<orvanta::TQueryValue> Stored;  // as the database holds it; empty for a new row
        long long LogKey = 0;                       // the log's key of a posted new row
        bool Pending = false;                       // posted changes not yet applied
    };

    QString DisplayText(int row, int field, const TCellControl* control) const;
    orvanta::TFieldValues KeyOf(const TRow& row) const;
    orvanta::TFieldValues ValuesOf(const std::vector<orvanta::TQueryValue>& values, bool skipNull) const;
    void AddPacket(const orvanta::TPacket& packet);
    void EmitRowChanged(int row);

    orvanta::TQueryDataset& Dataset_;
    std::vector<TGridColumn> Columns_;
    std::vector<TCellControl> Controls_;
    std::vector<int> ColumnFields_;
    std::map<QString, const TLookupList*> Lookups_;
    TDisplayHook DisplayHook_;
    std::vector<TRow> Rows_;
    orvanta::TChangeLog Changes_;
    bool Open_ = false;
    bool AtEnd_ = true;
    bool ReadOnly_ = false;
    orvanta::TPacketStart Next_;
    int EditingRow_ = -1;
    std::vector<orvanta::TQueryValue> BeforeEdit_;
};

}  // namespace orvanta::console

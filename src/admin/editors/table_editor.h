// The form every master-data editor of the console is made from: a keyword search over one table of the
// main database, the grid with its in-cell controls, the navigator with its twelve actions, read and edit
// mode, provisional keys for new rows and the posting flow. A derived editor supplies its SELECT, its
// columns, its defaults and its checks; messages are shown here, never by the model or the storage.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "school/edited_row.h"
#include "storage/query_dataset.h"

class QAction;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;

namespace orvanta {
struct TServiceState;
class TDBOrvanta;
struct TDomainLists;
}  // namespace orvanta

namespace orvanta::console {

class TCellDelegate;
class TDatasetModel;
class TLookupList;

// Thread-safety: a widget of the UI thread. Its dataset reads and applies on this thread; the dataset's
// own transactions keep it apart from the web service's threads.
class TTableEditor : public QWidget {
    Q_OBJECT
public:
    // The action names of the navigator, in its order.
    static const QStringList& NavigatorActionNames();

    TTableEditor(orvanta::TServiceState& state, const QString& caption, QWidget* parent = nullptr);
    ~TTableEditor() override;

    const QString& Caption() const { return Caption_; }
    // Reopens the grid with a fresh read (what the console does each time it shows the editor); pending
    // edits are first applied or dropped, as the operator answers. readOnly (or read mode) hides the
    // editing buttons.
    virtual void OpenData(bool readOnly);
    // Rebuilds the SELECT for the keyword (and the editor's filters) and reopens the grid (pending edits
    // as for OpenData).
    void Search();
    // Writes the pending changes, if any, and reads the table again. False when a check or the apply
    // refused (the message was shown; the edits stay pending).
    bool SaveAndReload();
    // Reads the drop-down lists again (after other editors changed what they list).
    virtual void ReloadLookups();

    QAction* NavigatorAction(const QString& name) const;
    TDatasetModel& Model() { return *Model_; }
    QTableView* Grid() const { return Grid_; }
    QLineEdit* SearchBox() const { return TxtSearch_; }
    [[nodiscard]] bool IsReadMode() const { return ReadMode_; }
    int TempKey() const { return TempKey_; }
    int CurrentRow() const;

signals:
    // An apply wrote changes: lists in memory and the other editors' drop-downs need a reload.
    void Applied();

protected:
    // What a derived editor supplies.
    virtual void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field);
    virtual QString BaseSelect() const = 0;
    virtual QStringList KeywordColumns() const = 0;
    virtual QString OrderBy() const = 0;
    // Conditions in front of the keyword's (the selectors of the tool bar), joined by " and ".
    virtual QStringList FilterConditions() const { return {}; }
    virtual QStringList ColumnSpec() const = 0;
    virtual QStringList ControlSpec() const { return {}; }
    // The defaults of a new row (row is being inserted; use SetField).
    virtual void NewRecord(int row) { (void)row; }
    virtual orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) { (void)row; return std::nullopt; }
    virtual orvanta::TRowVerdict BeforeDelete(const orvanta::TEditedRow& row) { (void)row; return std::nullopt; }
    // True: every posted row and every delete is written at once; false: they wait for 提交 or 更新.
    virtual bool SavesEachPost() const { return true; }
    virtual void AfterApply() {}
    virtual void AfterDelete(const orvanta::TEditedRow& row) { (void)row; }
    virtual void CellDoubleClicked(int row, int column) { (void)row; (void)column; }
    virtual void CurrentRowChanged(int row) { (void)row; }
    // Sets the state of the editor's own actions (AddEditorAction) whenever the navigator's is set.
    virtual void UpdateOwnActions() {}

    // Helpers for derived editors.
    orvanta::TServiceState& State() { return State_; }
    orvanta::TDBOrvanta& Database();
    orvanta::TQueryDataset& Dataset() { return *Dataset_; }
    // An action of the derived editor: a button after the navigator's, an item of the grid's menu and
    // a shortcut within the editor; shown only in edit mode, like the navigator's editing buttons, and
    // found by NavigatorAction under its object name.
    void AddEditorAction(QAction* action);
    const orvanta::TDomainLists& Lists();
    // A drop-down list bound by the control spec's control name; owned by the editor.
    TLookupList& AddLookup(const QString& control, std::unique_ptr<TLookupList> list);
    bool SetField(int row, std::string_view field, const orvanta::TQueryValue& value);
    // Shows text as a warning with one OK button.
    void RejectWithMessage(const QString& text);
    // Yes/No; true for Yes.
    bool Confirm(const QString& text);
    // Column set and mode: rebuilds the columns for ReadMode and searches.
    void ApplyMode();
    void SetModeButtonsVisible(bool visible);
    void ShowDetailPanel(int height);
    QToolBar* TopBar() const { return TopBar_; }
    QGroupBox* DetailBox() const { return DetailBox_; }
    QPlainTextEdit* DetailMemo() const { return DetailMemo_; }
    // Posts the row being edited; false (message shown) when a check refused it.
    bool PostEditing();
    void RunAction(const QString& name);

private:
    void BuildTopBar();
    void BuildNavigator(QHBoxLayout* layout);
    void BuildContextMenu();
    void SetReadMode(bool readOnly);
    void UpdateActions();
    void ReopenKeeping(long long key, int column);
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void MoveTo(int row);
    void Insert();
    void Edit();
    void Delete();
    void Post();
    void Cancel();
    void SwitchMode(bool readMode);
    bool ApplyChanges();
    void CommitOpenEditor();
    // Pending edits before the grid is read again: the operator applies, drops or keeps them (false).
    bool ResolvePending();

    orvanta::TServiceState& State_;
    QString Caption_;
    std::unique_ptr<orvanta::TQueryDataset> Dataset_;
    TDatasetModel* Model_ = nullptr;
    TCellDelegate* Delegate_ = nullptr;
    std::map<QString, std::unique_ptr<TLookupList>> Lookups_;
    QToolBar* TopBar_ = nullptr;
    QLineEdit* TxtSearch_ = nullptr;
    QPushButton* BtnSearch_ = nullptr;
    QToolButton* BtnEditMode_ = nullptr;
    QToolButton* BtnReadMode_ = nullptr;
    QAction* EditModeAction_ = nullptr;
    QAction* ReadModeAction_ = nullptr;
    QTableView* Grid_ = nullptr;
    QSplitter* Splitter_ = nullptr;
    QGroupBox* DetailBox_ = nullptr;
    QPlainTextEdit* DetailMemo_ = nullptr;
    QMenu* GridMenu_ = nullptr;
    std::map<QString, QAction*> Actions_;
    std::map<QString, QAction*> MenuItems_;  // by the navigator action they stand for
    std::map<QString, QToolButton*> Buttons_;
    QHBoxLayout* NavigatorLayout_ = nullptr;
    int TempKey_ = 0;
    bool ReadMode_ = false;
    bool Searching_ = false;
    bool MovingBack_ = false;
};

}  // namespace orvanta::console

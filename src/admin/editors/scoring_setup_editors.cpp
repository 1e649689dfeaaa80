/*
 * Three table editors for the scoring setup: score schemes, categories and the detail rules of
 * categories. Each gives its select, keyword columns, order, grid columns and new-row defaults,
 * and each hands the post and delete checks to the matching check function over Database(). The
 * scheme editor turns ControlTypeNames into the lookup selControlType, and the category editor
 * looks schemes up by name. The rule editor adds a category selector to the top bar; its choice
 * filters the rows and sets the category and scheme of a new rule, and the selector is rebuilt
 * whenever the lookups are reloaded.
 */
#include "admin/editors/scoring_setup_editors.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBar>

#include "admin/editors/dataset_model.h"
#include "admin/editors/editor_fields.h"
#include "school/category_checks.h"
#include "school/score_scheme_checks.h"
#include "school/score_standard_checks.h"
#include "storage/domain.h"
#include "web/service_state.h"

namespace orvanta::console {

using orvanta::TQueryValue;

TScoreSchemeEditor::TScoreSchemeEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("评分方案管理"), parent) {
    std::vector<TLookupList::TItem> types;
    // The stored ControlType is the name's index in ControlTypeNames, e.g. the third name is
    // stored as 2.
    for (std::size_t i = 0; i < orvanta::ControlTypeNames.size(); ++i)
        types.push_back({QString::fromStdString(orvanta::ControlTypeNames[i]), static_cast<long long>(i)});
    AddLookup(QStringLiteral("selControlType"), std::make_unique<TLookupList>(std::move(types)));
    ApplyMode();
}

void TScoreSchemeEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Name", 40);
    SizeText(field, "Tag", 255);
    SizeText(field, "Note", 255);
}

QString TScoreSchemeEditor::BaseSelect() const { return QStringLiteral("select * from ScoreScheme"); }

QStringList TScoreSchemeEditor::KeywordColumns() const {
    return {QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("Note")};
}

QString TScoreSchemeEditor::OrderBy() const { return QStringLiteral("order by ScoreSchemeID,Name COLLATE chinese_asc"); }

QStringList TScoreSchemeEditor::ColumnSpec() const {
    return {QStringLiteral("ScoreSchemeID\t6\tID\tT"), QStringLiteral("Name\t12\t名称\tF"),
            QStringLiteral("ControlType\t14\t控件类型\tT"), QStringLiteral("Min\t8\t最小值\tF"),
            QStringLiteral("Max\t8\t最大值\tF"),          QStringLiteral("Step\t8\t步长\tF"),
            QStringLiteral("Tag\t50\t〖标签〗\tF"),       QStringLiteral("Note\t100\t〖描述〗\tF")};
}

QStringList TScoreSchemeEditor::ControlSpec() const { return {QStringLiteral("ControlType;CustomEdit;selControlType;T")}; }

void TScoreSchemeEditor::NewRecord(int row) {
    // A new scheme starts at the first control type, with a range of 0 to 100 in steps of 1.
    SetField(row, "ControlType", TQueryValue::Integer(0));
    SetField(row, "Min", TQueryValue::Integer(0));
    SetField(row, "Max", TQueryValue::Integer(100));
    SetField(row, "Step", TQueryValue::Integer(1));
}

orvanta::TRowVerdict TScoreSchemeEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckScoreSchemePost(Database(), row);
}

orvanta::TRowVerdict TScoreSchemeEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckScoreSchemeDelete(Database(), row);
}

TCategoryEditor::TCategoryEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("评分项目管理"), parent) {
    // sesScoreScheme is the lookup name that ControlSpec gives for the ScoreSchemeID column.
    AddLookup(QStringLiteral("sesScoreScheme"),
              NameList(Database(), "select ScoreSchemeID,Name from ScoreScheme", "ScoreSchemeID"));
    ReloadLookups();
    ApplyMode();
}

void TCategoryEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Name", 40);
}

QString TCategoryEditor::BaseSelect() const {
    return QStringLiteral("select CategoryID,Name,ScoreSchemeID,ViewIndex,Detailed,Optional,Visibled from Category");
}

QStringList TCategoryEditor::KeywordColumns() const { return {QStringLiteral("Name")}; }

QString TCategoryEditor::OrderBy() const {
    return QStringLiteral("order by ViewIndex,CategoryID,Name COLLATE chinese_asc");
}

QStringList TCategoryEditor::ColumnSpec() const {
    return {QStringLiteral("CategoryID\t6\tID\tT"),     QStringLiteral("Name\t20\t名称\tF"),
            QStringLiteral("ScoreSchemeID\t10\t评分标准\tT"), QStringLiteral("ViewIndex\t8\t序号\tF"),
            QStringLiteral("Detailed\t4\t细则\tF"),     QStringLiteral("Optional\t4\t节次\tF"),
            QStringLiteral("Visibled\t4\t公开\tF")};
}

QStringList TCategoryEditor::ControlSpec() const {
    return {QStringLiteral("ScoreSchemeID;CustomEdit;sesScoreScheme;T"), QStringLiteral("Detailed;CheckBox;1;0"),
            QStringLiteral("Optional;CheckBox;1;0"), QStringLiteral("Visibled;CheckBox;1;0")};
}

void TCategoryEditor::NewRecord(int row) {
    // A new category takes the model's row count as its ViewIndex.
    SetField(row, "ViewIndex", TQueryValue::Integer(Model().rowCount()));
    SetField(row, "Detailed", TQueryValue::Integer(1));
    SetField(row, "Optional", TQueryValue::Integer(0));
    SetField(row, "Visibled", TQueryValue::Integer(1));
}

orvanta::TRowVerdict TCategoryEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckCategoryPost(Database(), row);
}

orvanta::TRowVerdict TCategoryEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckCategoryDelete(Database(), row);
}

TScoreStandardEditor::TScoreStandardEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("评分细则管理"), parent) {
    auto* label = new QLabel(QStringLiteral("评分项目"));
    label->setContentsMargins(12, 0, 4, 0);
    SelCategory_ = new QComboBox;
    SelCategory_->setObjectName(QStringLiteral("selCategory"));
    SelCategory_->setAccessibleName(QStringLiteral("评分项目"));
    SelCategory_->setMinimumContentsLength(10);
    label->setBuddy(SelCategory_);
    QToolBar* bar = TopBar();
    // The label and selector go before the bar's first action; with no actions, value(0) gives
    // null and insertWidget appends them.
    QAction* first = bar->actions().value(0);
    bar->insertWidget(first, label);
    bar->insertWidget(first, SelCategory_);
    // Each change of the chosen category runs Search again, except while ReloadLookups blocks the
    // selector's signals.
    connect(SelCategory_, &QComboBox::currentIndexChanged, this, [this] { Search(); });
    AddLookup(QStringLiteral("sesCategory"),
              NameList(Database(), "select CategoryID,Name from Category order by ViewIndex,CategoryID", "CategoryID"));
    AddLookup(QStringLiteral("sesScoreScheme"),
              NameList(Database(), "select ScoreSchemeID,Name from ScoreScheme order by ScoreSchemeID", "ScoreSchemeID"));
    // This call resolves to this class's override, because it is made from this constructor's body
    // after SelCategory_ exists.
    ReloadLookups();
    ApplyMode();
}

void TScoreStandardEditor::ReloadLookups() {
    TTableEditor::ReloadLookups();
    // The selector offers the detailed categories, the ones whose marks carry rules.
    const QVariant chosen = SelCategory_->currentData();
    // While the selector is blocked, clearing it, refilling it and restoring the choice emit no
    // currentIndexChanged, so Search does not run for the passing states.
    QSignalBlocker quiet(SelCategory_);
    SelCategory_->clear();
    // 不限 carries 0, which FilterConditions and NewRecord both treat as no category.
    SelCategory_->addItem(QStringLiteral("不限"), 0);
    const auto categories = Lists().Categories.Get();
    for (const orvanta::TCategory& category : *categories)
        if (category.Detailed) SelCategory_->addItem(QString::fromStdString(category.Name), category.CategoryID);
    // When the chosen category is gone, findData gives -1 and the selector falls back to 不限 at
    // index 0.
    SelCategory_->setCurrentIndex(std::max(0, SelCategory_->findData(chosen)));
}

void TScoreStandardEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Note", 255);
}

QString TScoreStandardEditor::BaseSelect() const {
    return QStringLiteral("select ScoreStandardID,CategoryID,ViewIndex,Note,ScoreSchemeID from ScoreStandard");
}

QStringList TScoreStandardEditor::KeywordColumns() const { return {QStringLiteral("Note")}; }

QString TScoreStandardEditor::OrderBy() const {
    return QStringLiteral("order by CategoryID,ViewIndex,ScoreStandardID");
}

QStringList TScoreStandardEditor::FilterConditions() const {
    // SelCategory_ is null until the constructor makes it; until then, and for 不限, no condition is
    // added. Category 7 gives the condition CategoryID=7.
    const int category = SelCategory_ ? SelCategory_->currentData().toInt() : 0;
    if (category <= 0) return {};
    return {QStringLiteral("CategoryID=%1").arg(category)};
}

QStringList TScoreStandardEditor::ColumnSpec() const {
    return {QStringLiteral("ScoreStandardID\t6\tID\tT"), QStringLiteral("CategoryID\t14\t评分项目\tT"),
            QStringLiteral("ViewIndex\t6\t序号\tF"), QStringLiteral("Note\t60\t细则内容\tF"),
            QStringLiteral("ScoreSchemeID\t14\t评分标准\tT")};
}

QStringList TScoreStandardEditor::ControlSpec() const {
    return {QStringLiteral("CategoryID;CustomEdit;sesCategory;T"),
            QStringLiteral("ScoreSchemeID;CustomEdit;sesScoreScheme;T")};
}

void TScoreStandardEditor::NewRecord(int row) {
    const int category = SelCategory_->currentData().toInt();
    // While 不限 is chosen, the new rule gets no defaults at all.
    if (category <= 0) return;
    // A new rule goes after the category's last one and is scored by the category's own scheme.
    long long last = 0;
    // Only the rows now in the model are scanned. For example, ViewIndex 1, 2 and 5 in the
    // category give the new rule 6, and a category with no rules gives 1.
    for (int each = 0; each < Model().rowCount(); ++each) {
        const auto rule = Model().Row(each);
        if (rule.Integer("CategoryID") == category) last = std::max(last, rule.Integer("ViewIndex"));
    }
    SetField(row, "CategoryID", TQueryValue::Integer(category));
    SetField(row, "ViewIndex", TQueryValue::Integer(last + 1));
    const auto categories = Lists().Categories.Get();
    // A category missing from the shared list leaves ScoreSchemeID unset.
    if (const orvanta::TCategory* found = categories->FindByID(category))
        SetField(row, "ScoreSchemeID", TQueryValue::Integer(found->ScoreSchemeID));
}

orvanta::TRowVerdict TScoreStandardEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckScoreStandardPost(Database(), row);
}

orvanta::TRowVerdict TScoreStandardEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckScoreStandardDelete(Database(), row);
}

}  // namespace orvanta::console

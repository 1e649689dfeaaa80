/*
 * Builds the console's scoring statistics page: a tool bar of grade, range and date pickers, a
 * list of categories to tick, and one tab per report table. LoadSelectors fills the pickers from
 * the school context. Picking a range writes its two dates into the date edits, and editing the
 * dates points the range picker at the matching range or at the custom entry; Filling_ keeps these
 * two paths from feeding each other. BuildReport reads the choices and builds the report on a pool
 * thread through RunBusy, then hands it to ShowReport, which keeps it in Report_ for export and
 * printing. Saving also runs on a pool thread and shares Report_ by pointer.
 */
#include "admin/statistics_report_page.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "admin/busy_work.h"
#include "admin/console_dates.h"
#include "admin/console_icons.h"
#include "admin/console_texts.h"
#include "admin/document_export.h"
#include "admin/page_tool_bar.h"
#include "admin/document_grid.h"
#include "admin/printed_documents.h"
#include "export/document_content.h"
#include "export/export_errors.h"
#include "export/report_export.h"
#include "school/rights.h"
#include "school/statistics_report.h"
#include "web/service_state.h"

namespace orvanta::console {

namespace {

// Caption of the first range entry. Its item data holds no dates, so RangeChosen leaves the date
// edits alone when it is picked, and DatesEdited falls back to it when the dates match no offered
// range.
constexpr const char* kCustomRange = "自选日期";

// What the pool thread hands back: the report, or the sentence that says why there is none.
struct TBuiltReport {
    // Null when building failed; Failure then holds the message shown to the operator.
    std::shared_ptr<orvanta::TStatisticsReport> Report;
    QString Failure;
};

// Item data of a range entry: the two ISO dates (YYYY-MM-DD) joined by a backtick. RangeChosen
// splits this back apart, and DatesEdited rebuilds the same key from the date edits to find the
// entry, so all three places must keep this format.
QString RangeKey(const orvanta::TDaySpan& days) {
    return QString::fromStdString(days.First.Iso() + "`" + days.Last.Iso());
}

}  // namespace

// Lays out the tool bar above a splitter that holds the category list on the left and the title,
// report tabs and footer on the right, then fills the pickers. BuildToolBar must run before
// LoadSelectors, which reads SelGrade_, SelRange_ and the date edits.
TStatisticsReportPage::TStatisticsReportPage(orvanta::TServiceState& state, QWidget* parent)
    : QWidget(parent), State_(state) {
    setObjectName(QStringLiteral("frmReport"));
    setAccessibleName(QString::fromUtf8(orvanta::kStatisticsTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(ToolBar_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splReport"));
    auto* choices = new QWidget;
    auto* choicesLayout = new QVBoxLayout(choices);
    choicesLayout->setContentsMargins(4, 4, 4, 4);
    auto* categoriesCaption = new QLabel(QStringLiteral("评分项目"));
    LstCategories_ = new QListWidget;
    LstCategories_->setObjectName(QStringLiteral("lstCategories"));
    LstCategories_->setAccessibleName(QStringLiteral("评分项目"));
    LstCategories_->setToolTip(QStringLiteral("勾选要统计的评分项目"));
    categoriesCaption->setBuddy(LstCategories_);
    choicesLayout->addWidget(categoriesCaption);
    choicesLayout->addWidget(LstCategories_, 1);
    choices->setMinimumWidth(120);
    splitter->addWidget(choices);

    auto* document = new QWidget;
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(4, 4, 4, 4);
    LblTitle_ = new QLabel(QStringLiteral("选择年级、统计范围和评分项目后，按“生成报表”。"));
    LblTitle_->setObjectName(QStringLiteral("lblReportTitle"));
    LblTitle_->setAccessibleName(QStringLiteral("报表标题"));
    LblTitle_->setAlignment(Qt::AlignCenter);
    LblTitle_->setTextFormat(Qt::PlainText);
    LblTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // long titles must not widen the page
    // Leaves room for the two lines ShowReport writes (title and subtitle) plus a small margin.
    LblTitle_->setMinimumHeight(LblTitle_->fontMetrics().lineSpacing() * 2 + 8);
    Tables_ = new QTabWidget;
    Tables_->setObjectName(QStringLiteral("tabReport"));
    Tables_->setAccessibleName(QStringLiteral("报表"));
    Tables_->setTabPosition(QTabWidget::South);
    LblFooter_ = new QLabel;
    LblFooter_->setObjectName(QStringLiteral("lblReportFooter"));
    LblFooter_->setAccessibleName(QStringLiteral("制表日期"));
    LblFooter_->setAlignment(Qt::AlignRight);
    documentLayout->addWidget(LblTitle_);
    documentLayout->addWidget(Tables_, 1);
    documentLayout->addWidget(LblFooter_);
    splitter->addWidget(document);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Initial widths of the two panes. Only the report pane stretches, so the category pane keeps
    // its width when the window grows.
    splitter->setSizes({150, 850});
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    LoadSelectors();
}

TStatisticsReportPage::~TStatisticsReportPage() = default;

void TStatisticsReportPage::BuildToolBar() {
    ToolBar_ = MakePageToolBar(this, QStringLiteral("tbReport"), QStringLiteral("报表工具栏"));
    SelGrade_ = new QComboBox;
    SelGrade_->setObjectName(QStringLiteral("selGrade"));
    SelGrade_->setMinimumWidth(90);
    AddCaptioned(ToolBar_, QStringLiteral("年级"), SelGrade_);

    SelRange_ = new QComboBox;
    SelRange_->setObjectName(QStringLiteral("selRange"));
    SelRange_->setMinimumWidth(170);
    AddCaptioned(ToolBar_, QStringLiteral("统计范围"), SelRange_);
    // activated fires only on the operator's choice, not on setCurrentIndex, so DatesEdited
    // selecting an entry does not rewrite the dates.
    connect(SelRange_, &QComboBox::activated, this, &TStatisticsReportPage::RangeChosen);

    auto dateEdit = [](const char* name) {
        auto* edit = new QDateEdit(QDate::currentDate());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    SelStart_ = dateEdit("selStartDate");
    AddCaptioned(ToolBar_, QStringLiteral("从"), SelStart_);
    SelEnd_ = dateEdit("selEndDate");
    AddCaptioned(ToolBar_, QStringLiteral("至"), SelEnd_);
    // Each date change tries to match the pair to an offered range; changes made while Filling_ is
    // set are ignored by DatesEdited.
    for (QDateEdit* edit : {SelStart_, SelEnd_})
        connect(edit, &QDateEdit::dateChanged, this, &TStatisticsReportPage::DatesEdited);

    AcBuild_ = new QAction(ThemeIcon("view-refresh", QStyle::SP_BrowserReload), QStringLiteral("生成报表"), this);
    AcBuild_->setObjectName(QStringLiteral("acBuildReport"));
    AcBuild_->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works only while focus is inside this page, so it does not clash with another page's F5.
    AcBuild_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AcBuild_->setToolTip(QStringLiteral("生成报表 (F5)"));
    addAction(AcBuild_);
    ToolBar_->addSeparator();
    ToolBar_->addAction(AcBuild_);
    if (QWidget* button = ToolBar_->widgetForAction(AcBuild_)) {
        button->setAccessibleName(AcBuild_->text());
        if (auto* tool = qobject_cast<QToolButton*>(button)) tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    connect(AcBuild_, &QAction::triggered, this, &TStatisticsReportPage::BuildReport);

    // The export button's two callbacks: choose a file and save on a pool thread, or print
    // directly.
    BtnExport_ = MakeExportButton(this, QStringLiteral("Report"), [this] { ChooseExportFile(); }, [this] { PrintReport(); });
    ToolBar_->addWidget(BtnExport_);
}

// Remembers the chosen grade and the ticked categories, clears and refills all three lists, then
// restores those choices. Filling_ stays set during the refill so the pickers' signals do not
// reselect a range midway. On the first fill, every visible category is ticked and the first
// offered range after the custom entry is chosen. Later fills tick only the categories that were
// ticked before and re-match the range to the current dates.
void TStatisticsReportPage::LoadSelectors() {
    Filling_ = true;
    const QVariant grade = SelGrade_->currentData();
    std::vector<int> checked = CheckedCategories();
    const bool firstFill = !Loaded_;
    Loaded_ = true;
    SelGrade_->clear();
    SelRange_->clear();
    LstCategories_->clear();
    // Grade id 0 means all grades. It is always the first entry and is also the fallback when the
    // remembered grade is gone.
    SelGrade_->addItem(QString::fromUtf8(orvanta::kAllGradesTitle), 0);
    SelRange_->addItem(QString::fromUtf8(kCustomRange), QString());
    try {
        const orvanta::TSchoolContext school = State_.School();
        // Only the grades the console operator's rights allow are offered.
        for (const orvanta::TGrade* item : orvanta::StatisticsGradesOf(school, orvanta::ConsoleOperatorRights()))
            SelGrade_->addItem(QString::fromStdString(item->Name), item->GradeID);
        for (const orvanta::TStatisticsRange& range : orvanta::StatisticsRangeChoices(school, orvanta::TDate::Today()))
            SelRange_->addItem(QString::fromStdString(range.Label), RangeKey(range.Days));
        for (const orvanta::TCategory& category : *school.Categories) {
            if (!category.Visibled) continue;  // the report covers the categories the site shows
            auto* item = new QListWidgetItem(QString::fromStdString(category.Name), LstCategories_);
            item->setData(Qt::UserRole, category.CategoryID);
            const bool wasChecked = std::find(checked.begin(), checked.end(), category.CategoryID) != checked.end();
            item->setCheckState(firstFill || wasChecked ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const std::exception&) {
        // A database that cannot be read leaves the lists short; building the report says why.
    }
    // On the first fill the saved QVariant is invalid and matches nothing, so index 0 is chosen.
    const int gradeIndex = SelGrade_->findData(grade);
    SelGrade_->setCurrentIndex(gradeIndex >= 0 ? gradeIndex : 0);
    Filling_ = false;
    // A count above 1 means at least one range was offered besides the custom entry.
    if (firstFill && SelRange_->count() > 1) {
        SelRange_->setCurrentIndex(1);  // 本周
        // Called directly because setCurrentIndex does not emit activated.
        RangeChosen(1);
    } else {
        DatesEdited();
    }
}

// Sets both dates with Filling_ set, so no match is tried on a half-changed pair, then matches the
// range picker once.
void TStatisticsReportPage::SetRange(const QDate& first, const QDate& last) {
    Filling_ = true;
    SelStart_->setDate(first);
    SelEnd_->setDate(last);
    Filling_ = false;
    DatesEdited();
}

// Entries whose data does not split into exactly two parts leave the dates unchanged. Filling_
// stops DatesEdited from running after only the first date has changed, which could select a
// different range or the custom entry.
void TStatisticsReportPage::RangeChosen(int index) {
    const QStringList dates = SelRange_->itemData(index).toString().split(QLatin1Char('`'));
    if (dates.size() != 2) return;
    Filling_ = true;
    SelStart_->setDate(QDate::fromString(dates[0], Qt::ISODate));
    SelEnd_->setDate(QDate::fromString(dates[1], Qt::ISODate));
    Filling_ = false;
}

void TStatisticsReportPage::DatesEdited() {
    if (Filling_) return;
    // Dates typed by hand name one of the offered ranges, or a range of their own.
    const QString key = SelStart_->date().toString(Qt::ISODate) + QLatin1Char('`') + SelEnd_->date().toString(Qt::ISODate);
    // When no entry matches, the custom entry at index 0 is selected.
    const int index = SelRange_->findData(key);
    SelRange_->setCurrentIndex(index >= 0 ? index : 0);
}

// Returns the ids of the ticked categories in list order, read from Qt::UserRole.
std::vector<int> TStatisticsReportPage::CheckedCategories() const {
    std::vector<int> ids;
    for (int row = 0; row < LstCategories_->count(); ++row) {
        const QListWidgetItem* item = LstCategories_->item(row);
        if (item->checkState() == Qt::Checked) ids.push_back(item->data(Qt::UserRole).toInt());
    }
    return ids;
}

// Collects the request from the pickers on the UI thread and copies it and the school context into
// the worker lambda, so the pool thread reads nothing from the widgets.
void TStatisticsReportPage::BuildReport() {
    orvanta::TStatisticsRequest request;
    request.GradeID = SelGrade_->currentData().toInt();
    request.Days = {ToDate(SelStart_->date()), ToDate(SelEnd_->date())};
    request.CategoryIDs = CheckedCategories();
    request.Today = orvanta::TDate::Today();
    if (request.CategoryIDs.empty()) {
        // An empty choice would mean every category to the report; here it is an unticked list.
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QStringLiteral("请至少勾选一个评分项目。"));
        emit Finished();
        return;
    }
    orvanta::TSchoolContext school = State_.School();
    // If the page is deleted before the worker finishes, the callback sees a null pointer and does
    // nothing.
    QPointer<TStatisticsReportPage> page(this);
    RunBusy<TBuiltReport>(
        window(),
        [school, request] {
            TBuiltReport built;
            try {
                built.Report = std::make_shared<orvanta::TStatisticsReport>(
                    orvanta::BuildStatisticsReport(school, orvanta::ConsoleOperatorRights(), request));
            } catch (const orvanta::EStatisticsRefused& refusal) {
                built.Failure = QString::fromStdString(refusal.what());
            } catch (const std::exception& failure) {
                built.Failure = QStringLiteral("读取评分数据失败：") + QString::fromStdString(failure.what());
            }
            return built;
        },
        [page](std::optional<TBuiltReport> built) {
            if (!page) return;
            // An empty optional means the worker produced no value and gets a generic message; a
            // result without a report shows its Failure.
            if (!built || !built->Report) {
                QMessageBox::warning(page, QString::fromUtf8(kProgramTitle),
                                     built ? built->Failure : QStringLiteral("生成报表失败。"));
            } else {
                page->ShowReport(std::move(built->Report));
            }
            // Emitted on success and on failure alike, so a waiting caller gets one Finished per
            // build.
            emit page->Finished();
        });
}

// Replaces Report_ and rebuilds the title, the footer and one read-only grid tab per content
// table. Old tabs are first removed from the tab widget, and their deletion is deferred to the
// event loop by deleteLater.
void TStatisticsReportPage::ShowReport(std::shared_ptr<const orvanta::TStatisticsReport> report) {
    Report_ = std::move(report);
    const orvanta::TDocumentContent content = orvanta::ReportContent(*Report_);
    // Title and subtitle go on two lines, which matches the label's minimum height.
    LblTitle_->setText(QString::fromStdString(content.Title + "\n" + content.Subtitle));
    LblFooter_->setText(QString::fromStdString(content.Footer));
    while (Tables_->count() > 0) {
        QWidget* old = Tables_->widget(0);
        Tables_->removeTab(0);
        old->deleteLater();
    }
    for (std::size_t t = 0; t < content.Tables.size(); ++t) {
        const orvanta::TDocumentTable& table = content.Tables[t];
        auto* grid = new QTableWidget;
        // Object names run grdReport0, grdReport1, and so on, in table order.
        grid->setObjectName(QStringLiteral("grdReport%1").arg(t));
        grid->setAccessibleName(QString::fromStdString(table.Caption));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setWordWrap(true);
        FillDocumentGrid(*grid, table);
        Tables_->addTab(grid, QString::fromStdString(table.SheetName));
    }
}

namespace {

// Shared by ExportReport on the UI thread and by the export worker. It takes the report by shared
// pointer, so a report replaced in the meantime stays alive for the save. With no report, it fails
// with the no-document message. SaveDocument receives one callable that produces the document
// content and one that writes a given format to a file.
bool SaveReport(const std::shared_ptr<const orvanta::TStatisticsReport>& report, const QString& path, QString* error) {
    if (!report) {
        *error = QString::fromUtf8(orvanta::ENoActiveDocument().what());
        return false;
    }
    return SaveDocument(
        path, [&] { return orvanta::ReportContent(*report); },
        [&](orvanta::TDocumentFormat format, const std::filesystem::path& file) { orvanta::WriteReport(*report, format, file); },
        error);
}

}  // namespace

bool TStatisticsReportPage::ExportReport(const QString& path, QString* error) { return SaveReport(Report_, path, error); }

void TStatisticsReportPage::ChooseExportFile() {
    if (!Report_) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QString::fromUtf8(orvanta::ENoActiveDocument().what()));
        return;
    }
    // chop removes the extension and its dot: an extension of n characters cuts n + 1 characters
    // from the end.
    QString suggested = QString::fromStdString(orvanta::ReportFileName(*Report_, orvanta::TDocumentFormat::Xlsx));
    suggested.chop(static_cast<int>(orvanta::FormatExtension(orvanta::TDocumentFormat::Xlsx).size()) + 1);
    const QString path = ChooseDocumentFile(this, QStringLiteral("导出评分统计报表"), suggested);
    // An empty path means the operator cancelled the dialog.
    if (path.isEmpty()) return;
    QPointer<TStatisticsReportPage> page(this);
    RunBusy<QString>(
        window(),
        [report = Report_, path] {
            QString error;
            // An empty string signals success; otherwise the error text is returned.
            return SaveReport(report, path, &error) ? QString() : error;
        },
        [page](std::optional<QString> error) {
            if (!page) return;
            // A missing optional means the worker produced nothing; a non-empty string is the save
            // error.
            if (!error || !error->isEmpty())
                QMessageBox::warning(page, QString::fromUtf8(kProgramTitle),
                                     QStringLiteral("导出失败：") + (error ? *error : QStringLiteral("未知错误")));
            emit page->Finished();
        });
}

// Unlike saving, printing runs on the UI thread through the print dialog.
void TStatisticsReportPage::PrintReport() {
    if (!Report_) {
        QMessageBox::warning(this, QString::fromUtf8(kProgramTitle), QString::fromUtf8(orvanta::ENoActiveDocument().what()));
        return;
    }
    PrintDocument(orvanta::ReportContent(*Report_), this);
}

}  // namespace orvanta::console

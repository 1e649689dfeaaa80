/*
 * Builds the 导出 button whose menu holds a save and a print action, offers the save dialog, and
 * sends a chosen path to the writer its suffix names. The caller supplies both actions' handlers;
 * ChooseDocumentFile yields the path that SaveDocument takes. SaveDocument builds the content and
 * hands it to WritePdf only for .pdf, passes .xlsx and .docx to the caller's write callback, and
 * turns any exception into the message in error.
 */
#include "admin/document_export.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>

#include "admin/console_icons.h"
#include "admin/printed_documents.h"

namespace orvanta::console {

QToolButton* MakeExportButton(QWidget* owner, const QString& nameSuffix, std::function<void()> save,
                              std::function<void()> print) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("btnExport"));
    button->setText(QStringLiteral("导出"));
    button->setAccessibleName(QStringLiteral("导出"));
    button->setIcon(ThemeIcon("document-export", QStyle::SP_DialogSaveButton));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    // The menu is parented to the button and goes with it; the button itself has no parent until
    // the caller places it in a layout.
    auto* menu = new QMenu(button);
    menu->setAccessibleName(QStringLiteral("导出"));
    QAction* saveAction = menu->addAction(QStringLiteral("另存为文件…"));
    saveAction->setObjectName(QStringLiteral("acExport") + nameSuffix);
    saveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    // Owner is the connection's context, so the handler stops being called once owner is
    // destroyed.
    QObject::connect(saveAction, &QAction::triggered, owner, std::move(save));
    QAction* printAction = menu->addAction(QStringLiteral("打印…"));
    printAction->setObjectName(QStringLiteral("acPrint") + nameSuffix);
    printAction->setShortcut(QKeySequence::Print);
    QObject::connect(printAction, &QAction::triggered, owner, std::move(print));
    // Adding both actions to owner is what lets their shortcuts fire while the menu is closed; the
    // WidgetWithChildrenShortcut context confines them to owner and its children, so two export
    // buttons in different panes do not both answer Ctrl+E.
    for (QAction* action : {saveAction, printAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(action);
    }
    button->setMenu(menu);
    return button;
}

QString ChooseDocumentFile(QWidget* parent, const QString& caption, const QString& baseName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(baseName + QStringLiteral(".pdf")),
                                        QStringLiteral("PDF 文档 (*.pdf);;Excel 工作簿 (*.xlsx);;Word 文档 (*.docx)"));
}

bool SaveDocument(const QString& path, const std::function<orvanta::TDocumentContent()>& content,
                  const std::function<void(orvanta::TDocumentFormat, const std::filesystem::path&)>& write,
                  QString* error) {
    // The suffix is the text after the last dot, lowered, so "Week.PDF" still goes to the PDF
    // branch and "a.b.xlsx" counts as "xlsx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    try {
        // content() runs only for PDF, and WritePdf's own result and error are passed back
        // unchanged.
        if (suffix == QLatin1String("pdf")) return WritePdf(content(), path, error);
        if (suffix == QLatin1String("xlsx")) {
            write(orvanta::TDocumentFormat::Xlsx, path.toStdString());
        } else if (suffix == QLatin1String("docx")) {
            write(orvanta::TDocumentFormat::Docx, path.toStdString());
        } else {
            *error = QStringLiteral("不支持的文件类型：") + QFileInfo(path).suffix();
            return false;
        }
    } catch (const std::exception& failure) {
        *error = QString::fromStdString(failure.what());
        // Any exception from content(), WritePdf or write ends here; error is written without a
        // null check, so it must point to a QString.
        return false;
    }
    return true;
}

}  // namespace orvanta::console

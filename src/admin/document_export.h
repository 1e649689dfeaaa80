// Saving and printing a document of the console (the weekly sheet, the statistics report): the 导出
// button with its menu, the save dialog offering .pdf, .xlsx and .docx, and the dispatch by suffix.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "export/document_content.h"
#include "export/report_export.h"

class QToolButton;
class QWidget;

namespace orvanta::console {

// The 导出 button: 另存为文件… (Ctrl+E) runs save, 打印… (Ctrl+P) runs print. The shortcuts work
// anywhere inside owner; the actions are named "acExport"/"acPrint" + nameSuffix (e.g. acExportSheet).
QToolButton* MakeExportButton(QWidget* owner, const QString& nameSuffix, std::function<void()> save,
                              std::function<void()> print);

// The save dialog, starting in the documents folder with baseName + ".pdf"; the chosen path, or empty
// when the operator cancelled.
QString ChooseDocumentFile(QWidget* parent, const QString& caption, const QString& baseName);

// Saves the document to path in the format its suffix names: .pdf through the printed layout of
// content(), .xlsx and .docx through write. False with the reason in error; nothing half written is
// left (ENoActiveDocument's "文档不存在" for a document never made).
[[nodiscard]] bool SaveDocument(const QString& path, const std::function<orvanta::TDocumentContent()>& content,
                                const std::function<void(orvanta::TDocumentFormat, const std::filesystem::path&)>& write,
                                QString* error);

}  // namespace orvanta::console

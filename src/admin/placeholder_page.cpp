/*
 * Builds a page with the caption as a large bold title over a line saying the feature will come
 * later. Stretches above and below keep both centred labels in the middle of the panel.
 */
#include "admin/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "admin/console_texts.h"

namespace orvanta::console {

TPlaceholderPage::TPlaceholderPage(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* title = new QLabel(caption);
    QFont font = title->font();
    // Scales the default size by 1.6, so 9 points becomes 14.4.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    auto* text = new QLabel(QStringLiteral("“%1”%2，将在后续版本中提供。").arg(caption, QString::fromUtf8(kNotYetAvailable)));
    text->setWordWrap(true);
    for (QLabel* label : {title, text}) label->setAlignment(Qt::AlignCenter);
    setAccessibleName(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
}

}  // namespace orvanta::console

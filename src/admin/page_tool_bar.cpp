/*
 * Helpers for page tool bars: MakePageToolBar creates a fixed, named bar owned by the page, and
 * AddCaptioned sets a caption label before each control, whose accessible name matches it.
 */
#include "admin/page_tool_bar.h"

#include <QLabel>
#include <QToolBar>

#include "admin/console_icons.h"

namespace orvanta::console {

QToolBar* MakePageToolBar(QWidget* page, const QString& objectName, const QString& accessibleName) {
    auto* bar = new QToolBar(page);
    NameOverflowButton(bar);
    bar->setObjectName(objectName);
    bar->setAccessibleName(accessibleName);
    bar->setMovable(false);
    return bar;
}

void AddCaptioned(QToolBar* bar, const QString& caption, QWidget* control) {
    auto* label = new QLabel(caption);
    // Six pixels on the left part the caption from the control before it.
    label->setContentsMargins(6, 0, 4, 0);
    label->setBuddy(control);
    control->setAccessibleName(caption);
    bar->addWidget(label);
    bar->addWidget(control);
}

}  // namespace orvanta::console

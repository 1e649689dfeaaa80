// The tool bar along the top of a console page (the weekly overview, the statistics report): fixed in
// place, named for screen readers, its selectors each after a caption that names them.
#pragma once

#include <QString>

class QToolBar;
class QWidget;

namespace orvanta::console {

QToolBar* MakePageToolBar(QWidget* page, const QString& objectName, const QString& accessibleName);

// Adds the caption and then its control; the control takes the caption as its accessible name.
void AddCaptioned(QToolBar* bar, const QString& caption, QWidget* control);

}  // namespace orvanta::console

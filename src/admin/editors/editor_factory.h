// The editors of the side bar's admin actions, made when the operator first opens each.
#pragma once

#include <QString>

class QWidget;

namespace orvanta {
struct TServiceState;
}

namespace orvanta::console {

class TTableEditor;

// The editor of the admin action actionName (e.g. "acAdminGrade"), or nullptr when this build has none.
TTableEditor* CreateEditor(const QString& actionName, orvanta::TServiceState& state, QWidget* parent);

}  // namespace orvanta::console

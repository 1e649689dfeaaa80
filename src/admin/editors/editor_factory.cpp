#include "admin/editors/editor_factory.h"

#include <functional>
#include <map>

#include "admin/editors/class_editor.h"
#include "admin/editors/table_editor.h"

namespace orvanta::console {

TTableEditor* CreateEditor(const QString& actionName, orvanta::TServiceState& state, QWidget* parent) {
    using TMaker = std::function<TTableEditor*(orvanta::TServiceState&, QWidget*)>;
    static const std::map<QString, TMaker> makers = {
        {QStringLiteral("acAdminClass"),
         [](orvanta::TServiceState& state, QWidget* parent) -> TTableEditor* { return new TClassEditor(state, parent); }},
    };
    auto maker = makers.find(actionName);
    return maker == makers.end() ? nullptr : maker->second(state, parent);
}

}  // namespace orvanta::console

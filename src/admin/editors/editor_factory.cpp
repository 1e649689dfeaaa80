#include "admin/editors/editor_factory.h"

#include <functional>
#include <map>

#include "admin/editors/table_editor.h"

namespace orvanta::console {

TTableEditor* CreateEditor(const QString& actionName, orvanta::TServiceState& state, QWidget* parent) {
    using TMaker = std::function<TTableEditor*(orvanta::TServiceState&, QWidget*)>;
    static const std::map<QString, TMaker> makers = {
    };
    auto maker = makers.find(actionName);
    return maker == makers.end() ? nullptr : maker->second(state, parent);
}

}  // namespace orvanta::console

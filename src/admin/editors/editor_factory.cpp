/*
 * Builds the editor of an admin action from a table that maps each action name to a maker of one
 * editor class. The table is a function-local static, so it is built on the first call and shared
 * by every later call, and each call makes a new editor. A name the table lacks yields nullptr and
 * nothing is built.
 */
#include "admin/editors/editor_factory.h"

#include <functional>
#include <map>

#include "admin/editors/calendar_editor.h"
#include "admin/editors/class_editor.h"
#include "admin/editors/mark_editor.h"
#include "admin/editors/school_structure_editors.h"
#include "admin/editors/scoring_setup_editors.h"
#include "admin/editors/table_editor.h"
#include "admin/editors/user_editor.h"

namespace orvanta::console {

namespace {

// Adapts each editor's constructor to one shared function type, so editors of different classes
// can sit in the same map.
template <typename Editor>
TTableEditor* Make(orvanta::TServiceState& state, QWidget* parent) {
    return new Editor(state, parent);
}

}  // namespace

TTableEditor* CreateEditor(const QString& actionName, orvanta::TServiceState& state, QWidget* parent) {
    using TMaker = std::function<TTableEditor*(orvanta::TServiceState&, QWidget*)>;
    // Keys are matched as exact QStrings, so a name differing only in case, such as
    // "acadmingrade", is not found.
    static const std::map<QString, TMaker> makers = {
        {QStringLiteral("acAdminSchoolSystem"), Make<TSchoolSystemEditor>},
        {QStringLiteral("acAdminAnnual"), Make<TCalendarEditor>},
        {QStringLiteral("acAdminGrade"), Make<TGradeEditor>},
        {QStringLiteral("acAdminClass"), Make<TClassEditor>},
        {QStringLiteral("acAdminUser"), Make<TUserEditor>},
        {QStringLiteral("acAdminScoreScheme"), Make<TScoreSchemeEditor>},
        {QStringLiteral("acAdminCategory"), Make<TCategoryEditor>},
        {QStringLiteral("acScoreStandard"), Make<TScoreStandardEditor>},
        {QStringLiteral("acAdminMark"), Make<TMarkEditor>},
    };
    auto maker = makers.find(actionName);
    return maker == makers.end() ? nullptr : maker->second(state, parent);
}

}  // namespace orvanta::console

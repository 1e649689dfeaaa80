// The check list a user's rights are picked from (评分项目 or 授权班级): the choices, grouped where they
// have groups, with what the user holds now ticked; a group's box ticks or clears all of its choices.
#pragma once

#include <QDialog>
#include <vector>

#include "school/rights_choices.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvanta::console {

// Thread-safety: a dialog of the UI thread.
class TCheckListDialog : public QDialog {
    Q_OBJECT
public:
    TCheckListDialog(const QString& title, const orvanta::TRightsChoices& choices,
                     const std::vector<int>& ticked, QWidget* parent = nullptr);

    // The ticked choices' ids in the list's order.
    std::vector<int> TickedIds() const;
    QTreeWidget* List() const { return List_; }

private:
    void TickAll(bool ticked);
    void ShowCount();
    std::vector<QTreeWidgetItem*> ChoiceItems() const;

    QTreeWidget* List_ = nullptr;
    QLabel* Count_ = nullptr;
};

}  // namespace orvanta::console

/*
 * Builds a modal check list from rights choices. Choices of an unnamed group become top-level
 * items, and those of a named group become children of a tri-state header item. Each choice item
 * carries its id under kIdRole, and headers carry none. ChoiceItems walks the whole tree and keeps
 * only items with that id, so TickedIds, TickAll and the count label all skip headers and follow
 * the tree's order. Every itemChanged signal refreshes the count, including the changes Qt makes
 * to a header when one of its children is ticked.
 */
#include "admin/editors/check_list_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace orvanta::console {

namespace {

// Choice items store their id under this role, and header items never set it; that is how
// ChoiceItems tells the two apart.
constexpr int kIdRole = Qt::UserRole + 1;

// Builds one row per choice: the name goes in column 0, then each detail in the next column,
// matched to the header titles by position. Without Qt::ItemIsAutoTristate the item is a plain
// leaf, so its box ticks only itself.
QTreeWidgetItem* ChoiceItem(const orvanta::TRightsChoice& choice, bool ticked) {
    QStringList texts{QString::fromStdString(choice.Name)};
    for (const std::string& detail : choice.Details) texts << QString::fromStdString(detail);
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kIdRole, choice.ID);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

}  // namespace

TCheckListDialog::TCheckListDialog(const QString& title, const orvanta::TRightsChoices& choices,
                                   const std::vector<int>& ticked, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);

    List_ = new QTreeWidget;
    List_->setObjectName(QStringLiteral("lstChoices"));
    List_->setAccessibleName(title);
    QStringList titles;
    for (const std::string& text : choices.Titles) titles << QString::fromStdString(text);
    List_->setHeaderLabels(titles);
    List_->setRootIsDecorated(false);
    List_->setUniformRowHeights(true);
    // This is a linear search for each choice, so n choices and m ticked ids cost n times m
    // comparisons.
    const auto isTicked = [&](int id) { return std::find(ticked.begin(), ticked.end(), id) != ticked.end(); };
    for (const orvanta::TRightsGroup& group : choices.Groups) {
        // An unnamed group adds its choices flat at the top level, with no header to tick them
        // together.
        if (group.Name.empty()) {
            for (const orvanta::TRightsChoice& choice : group.Choices)
                List_->addTopLevelItem(ChoiceItem(choice, isTicked(choice.ID)));
            continue;
        }
        // Any named group turns on the branch decoration, which also makes the dialog open taller
        // at the end of the constructor.
        List_->setRootIsDecorated(true);
        auto* header = new QTreeWidgetItem(QStringList{QString::fromStdString(group.Name)});
        // Auto-tristate lets Qt derive the header's box from its children and push a tick on the
        // header down to all of them.
        header->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                         Qt::ItemIsAutoTristate);
        List_->addTopLevelItem(header);
        for (const orvanta::TRightsChoice& choice : group.Choices)
            header->addChild(ChoiceItem(choice, isTicked(choice.ID)));
        header->setExpanded(true);
    }
    // Each column as wide as its widest text, with room between them.
    List_->header()->setStretchLastSection(true);
    // The last column stretches, so only the columns before it are sized; with a single column the
    // loop does nothing.
    for (int column = 0; column + 1 < List_->columnCount(); ++column) {
        List_->resizeColumnToContents(column);
        List_->setColumnWidth(column, List_->columnWidth(column) + 24);
    }
    if (List_->topLevelItemCount() > 0) List_->setCurrentItem(List_->topLevelItem(0));
    // This is connected after the items are built, so filling the tree does not call ShowCount
    // over and over; the first count comes from the explicit call further down.
    connect(List_, &QTreeWidget::itemChanged, this, &TCheckListDialog::ShowCount);
    layout->addWidget(List_, 1);

    auto* bottom = new QHBoxLayout;
    Count_ = new QLabel;
    Count_->setObjectName(QStringLiteral("lblCount"));
    bottom->addWidget(Count_, 1);
    const struct {
        const char* Name;
        const char* Text;
        const char* Accessible;
        bool Ticked;
    } bulk[] = {{"btnTickAll", "全选(&A)", "全选", true}, {"btnTickNone", "全不选(&N)", "全不选", false}};
    for (const auto& each : bulk) {
        auto* button = new QPushButton(QString::fromUtf8(each.Text));
        button->setObjectName(QString::fromLatin1(each.Name));
        button->setAccessibleName(QString::fromUtf8(each.Accessible));
        // Without auto-default, taking focus does not make these buttons the dialog's default
        // button for Enter.
        button->setAutoDefault(false);
        const bool tick = each.Ticked;
        connect(button, &QPushButton::clicked, this, [this, tick] { TickAll(tick); });
        bottom->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("btnsChoices"));
    for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    ShowCount();
    // The height is 560 when any named group exists and 400 otherwise; the width is always 560.
    resize(560, List_->rootIsDecorated() ? 560 : 400);
    List_->setFocus();
}

// Headers have no kIdRole data and are left out. The iterator visits a parent before its children,
// so the order matches the list as shown.
std::vector<QTreeWidgetItem*> TCheckListDialog::ChoiceItems() const {
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(List_); *it; ++it)
        if ((*it)->data(0, kIdRole).isValid()) items.push_back(*it);
    return items;
}

std::vector<int> TCheckListDialog::TickedIds() const {
    std::vector<int> ids;
    // Only Qt::Checked counts; the partly checked state can appear only on headers, and headers
    // are never in this list.
    for (QTreeWidgetItem* item : ChoiceItems())
        if (item->checkState(0) == Qt::Checked) ids.push_back(item->data(0, kIdRole).toInt());
    return ids;
}

void TCheckListDialog::TickAll(bool ticked) {
    // Each setCheckState fires itemChanged, so the count is refreshed as a side effect and the
    // tri-state headers follow their children.
    for (QTreeWidgetItem* item : ChoiceItems()) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TCheckListDialog::ShowCount() {
    const QString text =
        QStringLiteral("已选 %1 项，共 %2 项").arg(TickedIds().size()).arg(ChoiceItems().size());
    Count_->setText(text);
    Count_->setAccessibleName(text);
}

}  // namespace orvanta::console

/*
 * Builds the layout-settings dialog from the current settings, one labelled field per setting, and
 * stores the result through the callback it was given. The default button calls Apply, which runs
 * Problem to check the raw field texts, then Settings to read the fields into a fresh
 * TLayoutSettings, then Store_. The dialog accepts only when both the check and the store succeed;
 * otherwise it warns and stays open with the entered values. The close button rejects without
 * storing.
 */
#include "admin/options_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "admin/console_texts.h"

namespace orvanta::console {

namespace {

// The unit name heads every page title and the app's home data: one line of reasonable length.
constexpr int kUnitNameMaxLength = 60;

// The range is set before the value, so a current value outside the range is clamped to the
// nearest bound; acceleration speeds up held arrow keys.
QSpinBox* NumberField(TLayoutRange range, int value) {
    auto* field = new QSpinBox;
    field->setRange(range.Min, range.Max);
    field->setValue(value);
    field->setAccelerated(true);
    return field;
}

}  // namespace

// The Qt::Tool flag makes it a tool window of its parent.
TOptionsDialog::TOptionsDialog(const TLayoutSettings& current, std::function<bool(const TLayoutSettings&)> store,
                               QWidget* parent)
    : QDialog(parent, Qt::Tool), Store_(std::move(store)) {
    setWindowTitle(QStringLiteral("参数设置"));
    setObjectName(QStringLiteral("frmSetOptions"));
    UnitName_ = new QLineEdit(QString::fromStdString(current.UnitName));
    // The length limit applies both to typed and to pasted text.
    UnitName_->setMaxLength(kUnitNameMaxLength);
    MaxDayPerWeek_ = NumberField(kMaxDayPerWeekRange, current.MaxDayPerWeek);
    MaxPeriodPerDay_ = NumberField(kMaxPeriodPerDayRange, current.MaxPeriodPerDay);
    TableWidth_ = NumberField(kTableWidthRange, current.TableWidth);
    ScoreDetailWidth_ = NumberField(kScoreDetailWidthRange, current.ScoreDetailWidth);
    ClassNumPerLine_ = NumberField(kClassNumPerLineRange, current.ClassNumPerLine);
    // Problem reads cleanText, which leaves out this suffix.
    TableWidth_->setSuffix(QStringLiteral(" 像素"));
    ScoreDetailWidth_->setSuffix(QStringLiteral(" 像素"));
    ClassNameStyle_ = new QComboBox;
    ClassNameStyle_->addItems({QStringLiteral("简称"), QStringLiteral("全称")});
    // Stored values kClassNameShort and 2 both select 简称 (index 0); any other value selects 全称.
    ClassNameStyle_->setCurrentIndex(current.ClassNameStyle == kClassNameShort || current.ClassNameStyle == 2 ? 0 : 1);

    auto* form = new QFormLayout;
    // The buddy lets the label's mnemonic focus the field, and the caption becomes the accessible
    // name that Problem quotes in its messages.
    auto addRow = [&](const char* caption, const char* name, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(field);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(QString::fromUtf8(caption));
        form->addRow(label, field);
    };
    addRow("单位名称", "txtUnitName", UnitName_);
    addRow("每周最大工作日", "txtMaxDayPerWeek", MaxDayPerWeek_);
    addRow("每天最大课时数", "txtMaxPeriodPerDay", MaxPeriodPerDay_);
    addRow("网页内容显示宽度", "txtTableWidth", TableWidth_);
    addRow("评分细则显示宽度", "txtScoreDetailWidth", ScoreDetailWidth_);
    addRow("网页每行班级数", "txtClassNumPerLine", ClassNumPerLine_);
    addRow("班级名称风格", "selClassNameStyle", ClassNameStyle_);

    auto* hint = new QLabel(QStringLiteral("设置保存在 Config.ini 中，下次开始服务时在网站上生效。"));
    hint->setWordWrap(true);
    // Disabled so the hint is drawn greyed as a note rather than as a control.
    hint->setEnabled(false);

    auto* ok = new QPushButton(QStringLiteral(" 设置"));
    auto* close = new QPushButton(QStringLiteral(" 关闭"));
    ok->setObjectName(QStringLiteral("btnOK"));
    close->setObjectName(QStringLiteral("btnCancel"));
    ok->setAccessibleName(QStringLiteral("设置"));
    close->setAccessibleName(QStringLiteral("关闭"));
    // Enter triggers 设置, which runs Apply.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TOptionsDialog::Apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons);
}

// Fields left untouched keep the defaults of TLayoutSettings, and that includes UnitName when the
// trimmed name is empty.
TLayoutSettings TOptionsDialog::Settings() const {
    TLayoutSettings settings;
    // simplified trims the ends and collapses inner runs of whitespace: "  Unit   A " becomes
    // "Unit A".
    const QString unitName = UnitName_->text().simplified();
    if (!unitName.isEmpty()) settings.UnitName = unitName.toStdString();
    settings.MaxDayPerWeek = MaxDayPerWeek_->value();
    settings.MaxPeriodPerDay = MaxPeriodPerDay_->value();
    settings.TableWidth = TableWidth_->value();
    settings.ScoreDetailWidth = ScoreDetailWidth_->value();
    settings.ClassNumPerLine = ClassNumPerLine_->value();
    // Index 0 maps back to kClassNameShort and index 1 to kClassNameFull, so a stored 2 comes back
    // as kClassNameShort.
    settings.ClassNameStyle = ClassNameStyle_->currentIndex() == 0 ? kClassNameShort : kClassNameFull;
    return settings;
}

// The spin boxes are checked in form order and the first failure wins. With a range of 1 to 7, the
// text 9 fails and the message names the field's caption with the bounds 1 and 7.
QString TOptionsDialog::Problem() const {
    // A spin box shows the last valid value but its text may still hold what the operator typed.
    for (const QSpinBox* field :
         {MaxDayPerWeek_, MaxPeriodPerDay_, TableWidth_, ScoreDetailWidth_, ClassNumPerLine_}) {
        bool number = false;
        const int value = field->cleanText().toInt(&number);
        if (!number || value < field->minimum() || value > field->maximum())
            return QStringLiteral("%1必须是 %2 到 %3 之间的整数。")
                .arg(field->accessibleName())
                .arg(field->minimum())
                .arg(field->maximum());
    }
    // The raw text is checked, before simplified, so a tab or a zero-width format character is
    // refused rather than silently changed.
    for (QChar c : UnitName_->text())
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("单位名称不能包含控制字符。");
    return {};
}

void TOptionsDialog::Apply() {
    // Validation comes first, so Store_ never receives values the operator did not see.
    if (const QString problem = Problem(); !problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    // A failed store keeps the dialog open with the fields as they are, so the operator can retry.
    if (!Store_(Settings())) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("参数未能写入 Config.ini，请检查数据文件夹是否可写。"));
        return;
    }
    // Closes the dialog as accepted only after the settings were stored.
    accept();
}

}  // namespace orvanta::console

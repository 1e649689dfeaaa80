// 参数设置 from the console's tool bar: what it shows, what 设置 stores in Config.ini, and the site
// showing it from the next service start; 关闭 stores nothing.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <fstream>
#include <sstream>

#include "admin/options_dialog.h"
#include "base/encoding.h"
#include "console_fixture.h"

namespace orvanta::test {
namespace {

// Sends a GET to the running site on localhost. The body is converted from GBK to UTF-8 before it
// is returned, so tests can search it for Chinese text.
std::string PageText(int port, const std::string& target) {
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(port));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target);
    client.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::ostringstream body;
    // Streams the whole response body into the string through its buffer.
    body << client.receiveResponse(response).rdbuf();
    return GbkToUtf8(body.str());
}

// Fills the dialog's fields and presses one of its buttons.
std::function<void(QWidget*)> FillAndPress(const char* button, std::function<void(QWidget*)> fill = {}) {
    // The fill runs before the click, so the pressed button sees the filled values. The button is
    // found by its object name.
    return [button, fill](QWidget* dialog) {
        if (fill) fill(dialog);
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
}

class OptionsDialogTest : public ConsoleTest {};

TEST_F(OptionsDialogTest, ShowsTheBuiltInLayoutOfAFreshDataFolder) {
    StartConsole();
    // The store callback accepts anything. This test only reads what the dialog shows and never
    // presses a button.
    console::TOptionsDialog dialog(Session->Host().StoredLayout(), [](const TLayoutSettings&) { return true; });
    EXPECT_EQ(dialog.windowTitle(), "参数设置");
    const TLayoutSettings shown = dialog.Settings();
    // A fresh data folder gives exactly the default-constructed settings.
    EXPECT_EQ(shown, TLayoutSettings{});
    EXPECT_EQ(dialog.findChild<QComboBox*>("selClassNameStyle")->currentText(), "简称");
    // The spin boxes' maxima bound what can be entered: 7 days, 12 periods and a width of 65535.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("txtMaxDayPerWeek")->maximum(), 7);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("txtMaxPeriodPerDay")->maximum(), 12);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("txtTableWidth")->maximum(), 65535);
    EXPECT_TRUE(dialog.Problem().isEmpty());
}

TEST_F(OptionsDialogTest, SetStoresTheLayoutAndTheSiteShowsItFromTheNextStart) {
    StartConsole();
    // The login page's title is checked while running, before any setting is changed, as a
    // baseline for the check after the next start.
    ASSERT_TRUE(ToggleService());
    EXPECT_NE(PageText(Port, "/Login.htm").find("朗木班级评分在线 - 用户登录"), std::string::npos);
    ASSERT_TRUE(ToggleService());  // the settings are only reachable while stopped

    TDialogAnswer set(FillAndPress("btnOK", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtUnitName")->setText("  城南第一中学 ");
        dialog->findChild<QSpinBox*>("txtMaxDayPerWeek")->setValue(6);
        dialog->findChild<QSpinBox*>("txtMaxPeriodPerDay")->setValue(99);  // held to its range
        dialog->findChild<QSpinBox*>("txtTableWidth")->setValue(960);
        // Index 1 of the class name style list is stored as ClassNameStyle=3 in the expected lines
        // below.
        dialog->findChild<QComboBox*>("selClassNameStyle")->setCurrentIndex(1);
    }));
    Session->Window().findChild<QPushButton*>("btnOptions")->click();
    ASSERT_TRUE(set.Seen());
    const QString config = ConfigText();
    // The unit name is stored with its surrounding spaces trimmed, and the 99 periods are stored
    // as 12. The two untouched settings are written as well, with 380 and 8.
    for (const char* line : {"UnitName=城南第一中学\n", "MaxDayPerWeek=6\n", "MaxPeriodPerDay=12\n", "TableWidth=960\n",
                             "ClassNameStyle=3\n", "ScoreDetailWidth=380\n", "ClassNumPerLine=8\n"})
        EXPECT_TRUE(config.contains(QString::fromUtf8(line))) << line << config.toStdString();
    EXPECT_EQ(Session->State().Layout.UnitName, "朗木班级评分在线") << "the running site keeps its layout until the next start";

    // The next start reads Config.ini again, so the running layout and the login page now show the
    // stored values.
    ASSERT_TRUE(ToggleService());
    EXPECT_EQ(Session->State().Layout.MaxDayPerWeek, 6);
    EXPECT_EQ(Session->State().Layout.TableWidth, 960);
    EXPECT_NE(PageText(Port, "/Login.htm").find("城南第一中学 - 用户登录"), std::string::npos);
    ASSERT_TRUE(ToggleService());

    // 关闭 leaves everything as it was.
    TDialogAnswer close(FillAndPress("btnCancel", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("txtUnitName")->setText("别的学校");
    }));
    Session->Window().findChild<QPushButton*>("btnOptions")->click();
    ASSERT_TRUE(close.Seen());
    // The whole file is compared with the text from before, so closing the dialog wrote nothing at
    // all.
    EXPECT_EQ(ConfigText(), config);
}

TEST_F(OptionsDialogTest, ANewStartReadsWhatWasStoredAndOutOfRangeValuesFallBack) {
    // The file is written before StartConsole, so the console's first read already sees it.
    std::filesystem::create_directories(Dir.Path());
    {
        std::ofstream ini(Dir.Path() / "Config.ini");
        // TableWidth 0 and ClassNameStyle 0 are out of range, ScoreDetailWidth is not a number,
        // and MaxPeriodPerDay 13 is one above the spin maximum of 12.
        ini << "[Global]\nUnitName=北郊小学\nTableWidth=0\nScoreDetailWidth=abc\nClassNumPerLine=6\nClassNameStyle=0\n"
               "MaxPeriodPerDay=13\nMaxDayPerWeek=7\n";
    }
    StartConsole();
    const TLayoutSettings layout = Session->State().Layout;
    EXPECT_EQ(layout.UnitName, "北郊小学");
    // Each bad value falls back: 0 becomes 800, abc becomes 380, style 0 becomes 1 and 13 becomes
    // 12. The in-range 6 and 7 are kept as written.
    EXPECT_EQ(layout.TableWidth, 800);
    EXPECT_EQ(layout.ScoreDetailWidth, 380);
    EXPECT_EQ(layout.ClassNumPerLine, 6);
    EXPECT_EQ(layout.ClassNameStyle, 1);
    EXPECT_EQ(layout.MaxPeriodPerDay, 12);
    EXPECT_EQ(layout.MaxDayPerWeek, 7);
}

TEST_F(OptionsDialogTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStays) {
    StartConsole();
    bool stored = false;
    // The callback records that it was called and reports that the store failed.
    console::TOptionsDialog dialog(Session->Host().StoredLayout(), [&](const TLayoutSettings&) {
        stored = true;
        return false;
    });
    TDialogAnswer warning(Press(QMessageBox::Ok));
    dialog.findChild<QPushButton*>("btnOK")->click();
    EXPECT_TRUE(stored);
    EXPECT_TRUE(warning.Seen());
    EXPECT_TRUE(warning.Text().contains("Config.ini"));
    // After the failed store the dialog is not accepted, so its result remains Rejected.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace orvanta::test

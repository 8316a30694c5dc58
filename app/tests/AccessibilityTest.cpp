// The windows as a screen reader sees them: every box that takes or shows a
// value has a name that says which value it is.
#include "AppTestSupport.h"
#include "app/Prefs.h"

#include <QAccessible>
#include <QLabel>
#include <QTimer>

namespace vemra::app::fakes {
namespace {

// Name of every text box in the window's accessible tree, by object name.
void CollectTextBoxNames(QAccessibleInterface* node, std::map<std::string, std::string>& names) {
    // Ends the walk on a null interface, whether from the query for the window or from a child.
    if (!node) return;
    // An interface need not have a QObject behind it, so object() is checked before its name is
    // used. Boxes sharing an object name would share one entry, the last visited winning.
    if (node->role() == QAccessible::EditableText && node->object())
        names[node->object()->objectName().toStdString()] = node->text(QAccessible::Name).toStdString();
    for (int i = 0; i < node->childCount(); ++i) CollectTextBoxNames(node->child(i), names);
}

std::map<std::string, std::string> TextBoxNames(QWidget& window) {
    std::map<std::string, std::string> names;
    CollectTextBoxNames(QAccessible::queryAccessibleInterface(&window), names);
    return names;
}

using AccessibilityTest = AppTest;

TEST_F(AccessibilityTest, EveryInputAndResultBoxHasItsOwnName) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    const std::map<std::string, std::string> expected = {
        {"Glucose", "Plasma glucose"},
        {"HormoneValue", "Insulin"},
        {"PercentB", "%B"},
        {"PercentS", "%S"},
        {"VEMRAIR", "IR"},
    };
    // Equality of the whole map also fails on an additional text box, including one without an
    // object name.
    EXPECT_EQ(TextBoxNames(*window), expected);
    ui.ChooseHormone(HormoneCPeptide);
    // The tree is queried again here, since the earlier map is only a snapshot taken before the
    // hormone changed.
    EXPECT_EQ(TextBoxNames(*window)["HormoneValue"], "C-Peptide");
    EXPECT_EQ(ui.HormoneUnits[0]->parentWidget()->accessibleName(), QStringLiteral("C-Peptide unit"));
}

TEST_F(AccessibilityTest, PreferencesFactorBoxesAreNamedAndTheirCaptionsReadTrue) {
    const auto window = OpenWindow();
    std::map<std::string, std::string> names;
    QString insulinCaption;
    // Queued before the command because the dialog holds up this function until it is closed; the
    // callback runs inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        Prefs* prefs = window->PreferencesDialog();
        // Names and caption are copied into outer variables so they can be checked after the
        // dialog has closed.
        names = TextBoxNames(*prefs);
        insulinCaption = Child<QLabel>(*prefs, "Label4")->text();
        // Lets PreferencesCommand() return; without it the test would wait for a person.
        prefs->reject();
    });
    window->PreferencesCommand();
    const std::map<std::string, std::string> expected = {{"Insulin", "Insulin factor"},
                                                         {"SpecificInsulin", "Specific insulin factor"},
                                                         {"CPeptide", "C-Peptide factor"}};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(insulinCaption, QStringLiteral("pmol/l = 1 \u00b5U/ml"));  // [6.945] pmol/l = 1 µU/ml
}

}  // namespace
}  // namespace vemra::app::fakes

#pragma once
// The add sheets driven as a user drives them: a click on an application's row, a
// website typed into the field and Return.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <optional>
#include <string>

#include "app/views/adding/AddAppList.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/adding/AddWebsiteSheet.h"

namespace kestrova::app::testing {

// The list row showing the application with this id.
inline QModelIndex rowOf(const AddAppSheet& sheet, const std::string& id) {
    const AddAppListModel& model = *sheet.listModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.isApp(row) && model.app(row).bundleID == id) {
            return model.index(row);
        }
    }
    return {};
}

// Waits for the sheet to list what was read away from this thread.
inline void waitForApps(const AddAppSheet& sheet) {
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return sheet.rows().isLoaded(); }, 60000));
}

inline void click(AddAppSheet& sheet, const std::string& id, Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex index = rowOf(sheet, id);
    ASSERT_TRUE(index.isValid()) << id;
    sheet.list()->scrollTo(index);
    QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, modifiers,
                      sheet.list()->visualRect(index).center());
}

// Types `text` and presses Return: what the sheet then says, or none when it closed.
inline std::optional<std::string> typeWebsite(AddWebsiteSheet& sheet, const std::string& text) {
    sheet.field()->setText(QString::fromStdString(text));
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    if (!sheet.isVisible()) {
        return std::nullopt;
    }
    return sheet.message()->text().toStdString();
}

}  // namespace kestrova::app::testing

/*
 * Connects the add-application sheet to the model and the home. The sheet gets two callbacks, one
 * that lists the installed applications and one that passes a pick to addPickedApps and shows its
 * result. Both hold QPointers, which turn null when their object is destroyed, so a late call
 * finds nothing instead of a dangling reference.
 */
#include "app/views/adding/HomeAddApp.h"

#include <QMessageBox>
#include <QPointer>

#include "app/catalogue/AppCatalog.h"
#include "app/model/AppModel.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/adding/AppAdding.h"
#include "app/views/home/HomeView.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

void showAnchorAlert(QWidget* parent, const std::string& text) {
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Anchor"),
                                  QString::fromStdString(text), QMessageBox::Ok, parent);
    alert->setObjectName(QStringLiteral("anchorAlert"));
    // Plain text keeps the line breaks between joined refusals and shows any markup characters
    // literally.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SheetQueue::alert(alert);
}

}  // namespace

QDialog* homeAddAppSheet(AppModel& model, HomeView& home, Half destination) {
    QPointer<AppModel> guardedModel(&model);
    QPointer<HomeView> guardedHome(&home);
    auto load = [guardedModel] {
        return guardedModel ? guardedModel->catalog().installed() : std::vector<InstalledApp>{};
    };
    auto pick = [guardedModel, guardedHome, destination](const std::vector<InstalledApp>& apps) {
        if (!guardedModel) {
            return;
        }
        const AddedApps added = addPickedApps(*guardedModel, destination, apps);
        // Checked after the add: a pick still reaches the model when the home is gone, and just
        // the display is dropped.
        if (!guardedHome) {
            return;
        }
        if (added.selection) {
            guardedHome->select(added.selection);
        }
        if (added.refusal) {
            showAnchorAlert(guardedHome, *added.refusal);
        }
    };
    return new AddAppSheet(std::move(load), std::move(pick), &home);
}

}  // namespace kestrova::app

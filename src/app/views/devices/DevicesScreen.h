#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/devices/DevicesRows.h"
#include "core/link/DeviceRecords.h"
#include "ui/FilePicker.h"

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace kestrova {
class Footnote;
class LinkChoiceRow;
class LinkedDeviceRow;
class ProminentButton;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class HelpText;

// This computer's whole view of the device link: the steps and the join section while
// it is off the link; the link card, the roster and what crosses while it is on. Every
// change goes through one model operation; the screen keeps only the typed name and
// the alert or confirmation on show. It asks the model for a link check each time it
// comes on screen.
class DevicesScreen : public QWidget {
    Q_OBJECT

public:
    explicit DevicesScreen(AppModel& model, QWidget* parent = nullptr);

    DevicesRows::Layout layout() const;

    // The join section.
    QLineEdit* nameField() const { return name_; }
    ProminentButton* joinButton() const { return join_; }
    // Where the link's folder is chosen, in the layout on show, when the model can move
    // the cloud store.
    QAbstractButton* chooseFolderButton() const;
    // Asks the user for a folder and hands it on; a cancel hands nothing. The desktop's
    // folder picker unless replaced.
    using FolderPicker = std::function<void(QWidget* parent, FilePicker::Chosen chosen)>;
    void setFolderPicker(FolderPicker picker) {
        pickFolder_ = std::move(picker);
    }
    // The link card.
    QAbstractButton* checkNowButton() const { return checkNow_; }
    QString headline() const;
    QString detail() const;
    // The roster, this computer first.
    const std::vector<LinkedDeviceRow*>& rosterRows() const { return rows_; }
    QString rosterFootnote() const;
    const std::vector<LinkChoiceRow*>& choiceRows() const { return choices_; }

    // The "Devices" alert, or the removal or leave confirmation, while one is open.
    QMessageBox* alert() const { return visible(alert_); }
    QMessageBox* confirmation() const { return visible(confirmation_); }

    // At least the height its wrapped texts need at the width it has: a scroll area
    // around it sizes its content from minimum sizes, which wrapped rows under-report.
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QMessageBox* visible(const QPointer<QMessageBox>& box) {
        return box && box->isVisible() ? box.data() : nullptr;
    }

    QWidget* buildJoin();
    QWidget* buildLinked();
    QWidget* buildLinkCard();
    void refresh();
    void refreshLinked();
    void refreshRoster();
    void refreshChoices();
    void pressJoin();
    QAbstractButton* folderButton();
    void chooseFolder();
    void askToRemove(const std::string& id);
    void askToLeave();
    void confirm(const QString& title, const QString& message, const QString& button,
                 std::function<void()> onConfirm);
    void showMessage(const std::optional<std::string>& message);

    AppModel& model_;
    int wrappedHeight_ = 0;

    QWidget* joinPage_ = nullptr;
    QLineEdit* name_ = nullptr;
    ProminentButton* join_ = nullptr;
    QAbstractButton* chooseFolder_ = nullptr;
    FolderPicker pickFolder_;

    QWidget* linked_ = nullptr;
    QWidget* dot_ = nullptr;
    HelpText* headline_ = nullptr;
    QAbstractButton* checkNow_ = nullptr;
    QAbstractButton* moveFolder_ = nullptr;
    HelpText* detail_ = nullptr;
    QVBoxLayout* rosterColumn_ = nullptr;
    std::vector<LinkedDeviceRow*> rows_;
    std::vector<std::string> rosterIDs_;
    std::vector<QWidget*> rosterWidgets_;  // the rows and their dividers
    Footnote* rosterFootnote_ = nullptr;
    QVBoxLayout* choicesColumn_ = nullptr;
    std::vector<LinkChoiceRow*> choices_;
    std::vector<DevicesRows::ChoiceRow> drawnChoices_;

    // The removal waiting for its confirmation.
    std::optional<LinkedDevice> removing_;
    QPointer<QMessageBox> alert_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace kestrova::app

#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/views/anchor/ScheduleDrafts.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrova {
class CardAction;
class ProminentButton;
class SheetFrame;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class HelpText;
class ScheduleDraftRow;

// The sheet in which the Anchor's drop times are edited: a private copy of the list,
// one row per drop time, the first reason it cannot be saved, what saving would do,
// and Save, which hands the whole list to the model in one call. "Done" and Escape
// discard the copy.
class AnchorScheduleSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 560;

    // A window-modal sheet over `window`, starting from the schedules in force; it
    // deletes itself once closed.
    static SheetFrame* present(AppModel& model, QWidget* window);

    explicit AnchorScheduleSheet(AppModel& model, QWidget* parent = nullptr);

    const ScheduleDrafts& drafts() const { return drafts_; }
    std::vector<ScheduleDraftRow*> rows() const { return rows_; }
    QLabel* emptyLine() const { return empty_; }
    CardAction* addButton() const { return add_; }
    HelpText* validation() const { return validation_; }
    HelpText* notes() const { return notes_; }
    ProminentButton* saveButton() const { return save_; }
    // The "Schedule" alert while it is up.
    QMessageBox* alert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }

    void save();

private:
    void addDraft();
    void removeDraft(const Uuid& id);
    void rebuildRows();
    void refresh();
    void finish();

    AppModel& model_;
    ScheduleDrafts drafts_;
    QVBoxLayout* cardRows_;
    QLabel* empty_;
    std::vector<ScheduleDraftRow*> rows_;
    std::vector<QWidget*> dividers_;
    CardAction* add_;
    HelpText* validation_;
    HelpText* notes_;
    ProminentButton* save_;
    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app

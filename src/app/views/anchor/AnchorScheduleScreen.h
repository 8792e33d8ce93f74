#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/views/anchor/AnchorScheduleRows.h"
#include "ui/SheetFrame.h"

class QLabel;
class QVBoxLayout;

namespace kestrova {
class CardAction;
}  // namespace kestrova

namespace kestrova::app {

class AnchorScreen;
class AppModel;

// The Anchor's drop times in order, when the next one comes, and, while the Anchor
// does not hold, the button that opens the schedule sheet. It changes nothing
// itself; it redraws in place on the model's state and trusted now.
class AnchorScheduleScreen : public QWidget {
    Q_OBJECT

public:
    AnchorScheduleScreen(AppModel& model, std::function<void()> onBack, QWidget* parent = nullptr);

    AnchorScreen* frame() const { return frame_; }
    QLabel* emptyLine() const { return empty_; }
    // The rows' drop and lift lines as shown, top to bottom.
    std::vector<AnchorScheduleRows::Row> shownRows() const { return shown_; }
    // None while the Anchor holds.
    CardAction* editButton() const { return edit_; }
    // The schedule sheet while it is open.
    SheetFrame* sheet() const { return sheet_; }
    bool isEditing() const { return sheet_ != nullptr; }

    void openSheet();

private:
    void refresh();

    AppModel& model_;
    AnchorScreen* frame_;
    QVBoxLayout* card_;
    QLabel* empty_;
    QWidget* rowsHost_;
    QVBoxLayout* rows_;
    QWidget* editDivider_;
    CardAction* edit_ = nullptr;
    std::optional<AnchorScheduleRows::EditButton> editLook_;
    std::vector<AnchorScheduleRows::Row> shown_;
    QPointer<SheetFrame> sheet_;
};

}  // namespace kestrova::app

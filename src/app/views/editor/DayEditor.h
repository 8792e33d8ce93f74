#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/views/editor/DayEditorModel.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrova {
class CardAction;
class DayBar;
class Footnote;
class HeightMotion;
class ProminentButton;
class SectionLabel;
}  // namespace kestrova

namespace kestrova::app {

class DayStrip;
class WindowRow;

// One weekday of the week sheet: the day's windows at exact times, written to the week
// at every change, and a strip of other days to copy the day's hours onto. Made afresh
// each time a day is opened.
class DayEditor : public QWidget {
public:
    DayEditor(WeekBinding week, int weekday, Calendar calendar, std::function<void()> onBack,
              QWidget* parent = nullptr);

    DayEditorModel& model() { return model_; }
    // Shows the model's state in place.
    void refresh();

    QAbstractButton* backButton() const { return back_; }
    DayBar* dayBar() const { return bar_; }
    const std::vector<WindowRow*>& rows() const { return rows_; }
    QLabel* emptyText() const { return empty_; }
    CardAction* addButton() const { return add_; }
    // The card of the day's windows, which springs to its new height as rows come and go.
    QWidget* windowsCard() const { return windowsCard_; }
    QLabel* errorText() const { return error_; }
    DayStrip* applyStrip() const { return strip_; }
    ProminentButton* applyButton() const { return apply_; }
    QString footnote() const;
    QString sectionTitle() const;

private:
    void edit(const std::function<void()>& change);
    void animate(const std::function<void()>& change);
    void rebuildRows();

    DayEditorModel model_;
    Calendar calendar_;
    std::function<void()> onBack_;
    QAbstractButton* back_ = nullptr;
    DayBar* bar_ = nullptr;
    SectionLabel* section_ = nullptr;
    QWidget* emptyBox_ = nullptr;
    QLabel* empty_ = nullptr;
    QVBoxLayout* rowBox_ = nullptr;
    std::vector<Uuid> rowIDs_;
    std::vector<WindowRow*> rows_;
    std::vector<QWidget*> rowWidgets_;
    CardAction* add_ = nullptr;
    QWidget* windowsCard_ = nullptr;
    HeightMotion* windowsMotion_ = nullptr;
    QLabel* error_ = nullptr;
    DayStrip* strip_ = nullptr;
    ProminentButton* apply_ = nullptr;
    QVBoxLayout* noteSlot_ = nullptr;
    Footnote* note_ = nullptr;
};

}  // namespace kestrova::app

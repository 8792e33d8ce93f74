#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/Calendar.h"
#include "core/kit/WeekGridEdit.h"
#include "core/kit/WeekGridLayout.h"
#include "core/model/WeekDraft.h"

class QMenu;

namespace kestrova {

class DayHeader;

// The allowed windows of one rule as a week: seven day columns on a 24-hour axis, each
// window an amber block. Blocks are dragged to move them, dragged at an edge to stretch
// them, and moved with the arrow keys (Shift moves the end) or removed with either
// delete key once focused; a click in a day's free space adds a window there. Every
// edit goes into the draft at once and to `onChange`; the grid saves nothing itself.
class WeekGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr double focusRingWidth = 1.5;
    static constexpr double labelSize = 8.5;
    static constexpr double blockLabelSize = 8;
    static constexpr double blockLabelMinimumScale = 0.7;
    static constexpr double blockLabelPadding = 3;  // from the block's top or bottom
    static constexpr double blockRadius = 5;
    static constexpr double restingOpacity = 0.92;

    WeekGrid(WeekDraft week, int today, const Calendar& calendar, WeekMetrics metrics = {},
             bool isEditable = true, std::function<void(int)> onSelect = {},
             QWidget* parent = nullptr);
    ~WeekGrid() override;

    const WeekDraft& week() const { return week_; }
    // The host's draft, shown as it is; a different one ends a drag in progress.
    void setWeek(WeekDraft week);
    void setToday(int today);
    void setOnChange(std::function<void(const WeekDraft&)> onChange) {
        onChange_ = std::move(onChange);
    }
    void setOnSelect(std::function<void(int)> onSelect) { onSelect_ = std::move(onSelect); }

    const WeekMetrics& metrics() const { return metrics_; }
    bool takesEdits() const { return edit_.edits(week_); }
    const WeekGridEdit& edit() const { return edit_; }

    // Geometry, in the widget's coordinates.
    double headerHeight() const;
    double bodyTop() const;
    QRectF bodyRect() const;
    std::array<WeekGridLayout::Column, 7> columns() const;
    QRectF columnRect(int weekday) const;
    QRectF headerRect(int weekday) const;
    // The block of the day's window at `index` as now drawn (the drag's placement while
    // one lasts); empty when there is none.
    QRectF blockRect(int weekday, int index) const;
    std::vector<TimeWindow> shown(int weekday) const { return edit_.shown(week_, weekday); }

    DayHeader* header(int weekday) const;
    QString accessibilityValue(int weekday) const;
    // The spoken label and value of a block.
    QString blockName(int weekday) const;
    QString blockValue(int weekday, int index) const;
    QString blockLabel(std::int64_t minute) const;
    // The full standalone name of a weekday.
    QString dayName(int weekday) const;
    QFont blockLabelFont(const QString& label, double room) const;

    struct Focus {
        int weekday = 0;
        int index = 0;
        friend bool operator==(const Focus&, const Focus&) = default;
    };
    std::optional<Focus> focusedBlock() const { return focused_; }
    void focusBlock(int weekday, int index);

    // The block's menu: "Open <day>", then "Remove window". The caller owns it.
    QMenu* blockMenu(int weekday, int index, QWidget* parent = nullptr);

    // The editing hooks of one day, as the block and column gestures call them.
    void open(int weekday);
    void remove(int weekday, int index);
    void nudge(int weekday, int index, int minutes, bool resizeEnd);
    void addInFirstGap(int weekday);
    // The editable blocks in the week's order: what Tab walks and assistive
    // technologies list.
    std::vector<Focus> blockOrder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A press on a block, followed until release.
    struct Press {
        int weekday = 0;
        int index = 0;
        double startY = 0;
        double height = 0;
        double y = 0;  // where the press was, in the widget
    };
    // A press on free space, a click when released where it began.
    struct Tap {
        int weekday = 0;
        QPointF at;
        double y = 0;  // below the column's top
    };

    WeekGridLayout::Hit hitAt(QPointF point) const;
    void paintHours(QPainter& painter) const;
    void paintColumn(QPainter& painter, const WeekGridLayout::Column& column) const;
    void paintBlock(QPainter& painter, const QRectF& frame, const TimeWindow& span, bool lifted,
                    bool focused) const;
    // Runs an edit on the draft and tells the host when it changed anything.
    template <typename Edit>
    void change(Edit&& edit);
    void refresh();
    void endDrag();
    void placeHeaders();
    void keepFocusInDay();
    void setResizeCursor(bool wanted);

    WeekDraft week_;
    int today_;
    Calendar calendar_;
    WeekMetrics metrics_;
    bool isEditable_;
    WeekGridEdit edit_;
    std::function<void(int)> onSelect_;
    std::function<void(const WeekDraft&)> onChange_;
    std::array<DayHeader*, 7> headers_{};
    std::array<QString, 8> hourLabels_;
    std::optional<Press> press_;
    std::optional<Tap> tap_;
    std::optional<Focus> focused_;
    bool resizeCursor_ = false;
};

}  // namespace kestrova

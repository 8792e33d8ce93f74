#pragma once

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>
#include <functional>

#include "core/kit/WeekGridLayout.h"

namespace kestrova {

// The header cell of one weekday above the week grid: the short name in capitals,
// amber for today. A click opens the day; assistive technologies also get the day's
// hours and an "Add a window" action, which does nothing while the grid takes no edits;
// from the keyboard, Insert or + on a focused header adds the window.
class DayHeader : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double textSize = 9.5;
    static constexpr double tracking = 0.76;
    static constexpr double cornerRadius = 6;
    static constexpr double hoverOpacity = 0.07;
    static constexpr int hoverMs = 120;
    static inline const QString hint = QStringLiteral("Opens the day's exact times");
    static inline const QString addActionName = QStringLiteral("Add a window");

    DayHeader(int weekday, std::function<void()> onOpen, QWidget* parent = nullptr);

    int weekday() const { return weekday_; }
    void setHeader(const WeekGridLayout::DayHeader& header);
    const WeekGridLayout::DayHeader& header() const { return header_; }
    QString hours() const { return QString::fromStdString(header_.hours); }

    // Absent while the grid takes no edits.
    void setOnAdd(std::function<void()> onAdd) { onAdd_ = std::move(onAdd); }
    bool canAdd() const { return bool(onAdd_); }
    void add() const;

    static QFont textFont();
    QColor textColor() const;
    // The hover wash's opacity as now drawn.
    double wash() const { return wash_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ease();

    int weekday_;
    WeekGridLayout::DayHeader header_;
    std::function<void()> onOpen_;
    std::function<void()> onAdd_;
    bool hovering_ = false;
    double wash_ = 0;
    QVariantAnimation animation_;
};

}  // namespace kestrova

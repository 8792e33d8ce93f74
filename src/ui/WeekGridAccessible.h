#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <map>
#include <utility>

namespace kestrova {

class WeekGrid;

// What assistive technologies see of the week grid: the day headers, then one element
// per editable window block, labelled "Window on <day>" with its times as the value,
// adjustable by 15 minutes and with the actions "Remove window" and "Open <day>". A grid
// that takes no edits shows no blocks; its headers speak the days.
class WeekGridAccessible : public QAccessibleWidget {
public:
    explicit WeekGridAccessible(WeekGrid* grid);
    ~WeekGridAccessible() override;

    // Makes the grid's accessibility known to Qt; once per process.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

private:
    WeekGrid* grid() const;
    int widgetChildren() const;
    QAccessibleInterface* block(int weekday, int index) const;

    // One registered element per day and position, kept while the grid lives.
    mutable std::map<std::pair<int, int>, QAccessible::Id> blocks_;
};

}  // namespace kestrova

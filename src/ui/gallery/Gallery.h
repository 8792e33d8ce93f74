#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace kestrova {
class Calendar;
}

namespace kestrova::Gallery {

// One specimen of the gallery: a heading and a function that builds the
// component (or a small arrangement of it) to show under it.
struct Entry {
    QString title;
    std::function<QWidget*()> make;
};

// Every specimen, in the order shown. To show a new component, add an entry.
std::vector<Entry> entries();
// The pieces target lists, the hero, sheets and link cards share.
std::vector<Entry> targetPieceEntries();
// The week grid, the tier picker and the caution banner.
std::vector<Entry> weekPieceEntries();

// The calendar every specimen is dated in: New York, in US English.
const Calendar& calendar();

// Children one above the other, without margins.
QWidget* column(const std::vector<QWidget*>& children, int spacing = 8);

// The page of specimens, laid out in columns on a transparent background.
QWidget* makePage(int columns = 2);
// The page on the ember wall, scrollable: the gallery's window.
QWidget* makeWindow();

}  // namespace kestrova::Gallery

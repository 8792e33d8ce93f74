#pragma once

// DayStrip: a set of weekdays as seven round chips in the calendar's week order, then a
// one-line summary of the chosen days. Pressing a chip switches its day through
// `onChange`; locked days show as fixed and cannot be switched. Shared by the window
// rows, the week sheet's day editor and the Anchor's schedule rows.

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/views/editor/DayStripFace.h"
#include "foundation/Calendar.h"
#include "foundation/Spring.h"
#include "core/model/Weekdays.h"

class QLabel;

namespace kestrova {
class Motion;
}

namespace kestrova::app {

class DayStrip : public QWidget {
public:
    static constexpr int chipSize = 24;
    static constexpr int spacing = 5;
    static constexpr double chipTextSize = 10;
    static constexpr double summarySize = 10.5;
    static constexpr double summaryMinimumScale = 0.8;
    // A pressed chip springs to its new look.
    static constexpr Spring pressSpring{0.2, 0.85};

    // One weekday's chip.
    class Chip : public QAbstractButton {
    public:
        explicit Chip(QWidget* parent = nullptr);
        // `animated`, the chip passes from its old look to the new one as the strip's
        // spring goes.
        void setFace(const DayStripFace::Chip& face, bool animated = false);
        const DayStripFace::Chip& face() const { return face_; }
        // How far the chip has come to its look, 0 to 1.
        double shown() const { return shown_; }
        void setShown(double shown);
        QSize sizeHint() const override { return {chipSize, chipSize}; }

    protected:
        void paintEvent(QPaintEvent* event) override;
        bool hitButton(const QPoint& pos) const override;

    private:
        DayStripFace::Chip face_;
        DayStripFace::ChipLook from_ = DayStripFace::ChipLook::off;
        double shown_ = 1;
    };

    // `placeholder`: the summary of an empty set; without one it warns "No days".
    DayStrip(Weekdays days, Weekdays locked, std::optional<std::string> placeholder,
             Calendar calendar, QWidget* parent = nullptr);

    Weekdays days() const { return days_; }
    // Shows the host's set; calls nothing back.
    void setDays(Weekdays days);
    void setOnChange(std::function<void(Weekdays)> onChange) { onChange_ = std::move(onChange); }

    const DayStripFace& face() const { return face_; }
    // The chip of a weekday, 1 = Sunday ... 7 = Saturday.
    Chip* chip(int weekday) const;
    QString summary() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(bool animated = false);
    void fitSummary();

    Weekdays days_;
    Weekdays locked_;
    std::optional<std::string> placeholder_;
    Calendar calendar_;
    DayStripFace face_;
    std::array<Chip*, 7> chips_{};
    QLabel* summary_ = nullptr;
    std::function<void(Weekdays)> onChange_;
    Motion* press_ = nullptr;
};

}  // namespace kestrova::app

/*
 * Declares a column of step views that lay themselves out from their own width, and keeps plain
 * pointers to them in step order. The card takes its steps at construction and has no way to
 * change them later, so new wording needs a new card.
 */
#pragma once

#include <QRectF>
#include <QWidget>
#include <vector>

#include "core/link/AnchorRecord.h"
#include "core/link/DeviceLink.h"

namespace kestrova {

// A card explaining the device link in numbered steps, with a divider between two
// steps. Each detail wraps and is never cut.
class LinkStepsCard : public QWidget {
public:
    static constexpr double padding = 12;
    static constexpr double spacing = 10;
    static constexpr double textSpacing = 3;
    // The badge also sets the least height of a step: 24 + 2 * 12 = 48.
    static constexpr double badgeSize = 24;
    static constexpr double numberSize = 11;
    static constexpr double titleSize = 13.5;
    static constexpr double detailSize = 11.5;

    // The steps worded for `platform`.
    explicit LinkStepsCard(AnchorRecord::Platform platform, QWidget* parent = nullptr);
    explicit LinkStepsCard(const std::vector<DeviceLink::Step>& steps, QWidget* parent = nullptr);

    class StepView : public QWidget {
    public:
        StepView(std::size_t position, DeviceLink::Step step);

        const QString& number() const { return number_; }
        QRectF badgeRect() const;
        QRectF titleRect() const;
        QRectF detailRect() const;

        bool hasHeightForWidth() const override { return true; }
        // Measures both texts for the width asked about, not the current one, since a layout asks
        // before it resizes the view.
        int heightForWidth(int width) const override;
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        double textLeft() const;

        QString number_;
        QString title_;
        QString detail_;
    };

    const std::vector<StepView*>& steps() const { return steps_; }
    int dividerCount() const { return dividers_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<StepView*> steps_;
    int dividers_ = 0;
};

}  // namespace kestrova

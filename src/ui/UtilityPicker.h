#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QVariantAnimation>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/kit/UtilityPickerFace.h"
#include "core/model/Utility.h"
#include "ui/EmberCard.h"

namespace kestrova {

class SuggestionOffer;

// A card for choosing a target's tier: a chip per tier, the chosen tier's sentence,
// the loosening delay it brings with the base delay, and an offer of a suggested tier
// when it differs from the choice. The choice lives with the caller: a pick hands it to
// `onChange` and the picker shows it at once.
class UtilityPicker : public EmberCard {
public:
    static constexpr double inset = 12;
    static constexpr double chipSpacing = 6;
    static constexpr double chipPadding = 8;  // above and below a chip's label
    static constexpr double chipRadius = 10;
    static constexpr double chipFillOpacity = 0.06;
    static constexpr double descriptionGap = 10;
    static constexpr double delayGap = 4;
    static constexpr double offerGap = 8;
    static constexpr double bottomPadding = 14;
    static constexpr double textSize = 12;

    // One tier's chip; its look follows how far the picker has moved to it.
    class Chip : public QAbstractButton {
    public:
        Chip(UtilityPicker& picker, Utility utility);
        Utility utility() const { return utility_; }
        QColor fillColor() const;
        QColor textColor() const;
        QColor borderColor() const;
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        UtilityPicker& picker_;
        Utility utility_;
    };

    UtilityPicker(Utility selection, std::int64_t baseDelayHours,
                  std::optional<Utility> suggestion = std::nullopt,
                  std::function<void(Utility)> onChange = {}, QWidget* parent = nullptr);

    Utility selection() const { return selection_; }
    // Shown at once, without the picker's own animation.
    void setSelection(Utility selection);
    void setSuggestion(std::optional<Utility> suggestion);
    const UtilityPickerFace& face() const { return face_; }

    Chip* chip(Utility utility) const;
    // The offer row; hidden without an offer.
    SuggestionOffer* offer() const { return offer_; }
    // How far a chip is selected, 0 to 1 (passing 1 briefly on the spring).
    double selected(Utility utility) const;
    static const QColor& toneColor(UtilityPickerFace::Tone tone);

    struct Geometry {
        std::array<QRectF, 4> chips;
        QRectF description;
        QRectF delay;
        QRectF offer;  // empty without an offer
        double height = 0;
    };
    Geometry geometry(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont chipFont();
    static QFont descriptionFont();
    static QFont delayFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(Utility utility);
    void present(Utility selection, bool animated);
    void place();

    Utility selection_;
    Utility from_;
    std::int64_t baseDelayHours_;
    std::optional<Utility> suggestion_;
    std::function<void(Utility)> onChange_;
    UtilityPickerFace face_;
    std::array<Chip*, 4> chips_{};
    SuggestionOffer* offer_ = nullptr;
    double progress_ = 1;  // of the move from from_ to selection_
    QVariantAnimation animation_;
};

}  // namespace kestrova

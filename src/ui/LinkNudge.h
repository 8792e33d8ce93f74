#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace kestrova {

// A small amber card putting one question to the user: a symbol and a sentence,
// an amber action button and "Not this time". It decides nothing: both presses go
// to the closures it is given.
class LinkNudge : public QWidget {
public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 11;
    static constexpr double rowSpacing = 12;
    static constexpr double symbolSpacing = 9;
    static constexpr double symbolSize = 13;
    static constexpr double textSize = 12;
    static constexpr double buttonSize = 12.5;
    static constexpr double buttonSpacing = 8;
    static constexpr double cornerRadius = 12;
    static constexpr double fillOpacity = 0.14;
    static constexpr double borderOpacity = 0.35;

    LinkNudge(const QString& symbol, const QString& text, const QString& primaryTitle,
              std::function<void()> onPrimary, std::function<void()> onDismiss,
              QWidget* parent = nullptr);

    // A new sentence or title replaces the old in place.
    void setContent(const QString& symbol, const QString& text, const QString& primaryTitle);
    void setActions(std::function<void()> onPrimary, std::function<void()> onDismiss);

    const QString& symbol() const;
    const QString& text() const;
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* dismissButton() const { return dismiss_; }
    // Where the symbol and the wrapped sentence are drawn, in the first row.
    QRectF symbolRect() const;
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Sentence;

    Sentence* sentence_;
    QAbstractButton* primary_;
    QAbstractButton* dismiss_;
    std::function<void()> onPrimary_;
    std::function<void()> onDismiss_;
};

}  // namespace kestrova

/*
 * Builds the page on which a setup file's plan is read before it is applied. ImportReview owns the
 * plan and frames an ImportReviewList with a back button above and the two action buttons below;
 * the wording, the grouping and whether the plan may be applied come from ImportReviewText.
 * Everything is built once in the constructors and nothing updates it later, so another plan needs
 * another ImportReview. The calendar is used only while building and is not kept.
 */
#include "app/views/importreview/ImportReviewList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/views/importreview/ImportReviewText.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberGlass.h"
#include "ui/PendingDeltaView.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A view need not end in a null character, so its length is passed along; the bytes are copied
// into the QString.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

EmberFont::TextStyle body(double size, EmberFont::BodyWeight weight = EmberFont::BodyWeight::regular) {
    return EmberFont::emberBody(size, weight);
}

QLabel* padded(QLabel* label, int left, int top, int right, int bottom) {
    label->setContentsMargins(left, top, right, bottom);
    return label;
}

// Made without a parent: the layout of the card it is added to takes ownership. Label, delta and
// outcome are each optional, so a row can be as little as its name.
QWidget* rowWidget(const ImportReviewText::Row& row) {
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    // Name and label have different sizes, 13.5 and 11, and are aligned on the baseline so that
    // they read as one line of text; the stretch after them keeps both at the left.
    top->addWidget(wrappedLabel(qs(row.name), EmberFont::emberDisplaySmall(13.5), Ember::cream()),
                   0, Qt::AlignBaseline);
    if (row.label) {
        top->addWidget(sheetLabel(qs(*row.label), body(11), Ember::faint()), 0, Qt::AlignBaseline);
    }
    top->addStretch(1);
    column->addLayout(top);
    if (row.delta) {
        column->addWidget(new PendingDeltaView(*row.delta));
    }
    if (row.outcome) {
        // A change that waits stands out in the pending colour and a heavier weight, while the
        // reason for an entry not used stays muted.
        column->addWidget(row.waits ? wrappedLabel(qs(*row.outcome),
                                                   body(11, EmberFont::BodyWeight::semibold),
                                                   Ember::pending())
                                    : wrappedLabel(qs(*row.outcome), body(11.5), Ember::muted()));
    }
    return widget;
}

}  // namespace

ImportReviewList::ImportReviewList(const ImportPlan& plan, const Calendar& calendar,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("importReviewList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (const auto provenance = ImportReviewText::provenance(plan, calendar)) {
        column->addWidget(padded(wrappedLabel(qs(*provenance), body(11.5), Ember::muted()), 0, 0, 0, 6));
    }
    column->addWidget(padded(sheetLabel(qs(plan.headline()), body(13), Ember::cream(), true), 0, 0, 0, 4));
    // The reason is shown above the sections, which are still listed. The same field makes
    // canApply() false, so the page explains why its button is disabled.
    if (plan.limitReason) {
        column->addSpacing(10);
        auto* card = new EmberCard;
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(12, 10, 12, 10);
        inside->addWidget(wrappedLabel(qs(*plan.limitReason), EmberFont::plain("Onest-Regular", 12),
                                       Ember::ember()));
        column->addWidget(card);
    }
    for (const auto& section : ImportReviewText::sections(plan, calendar)) {
        column->addWidget(new SectionLabel(qs(section.title)));
        auto* card = new EmberCard;
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (std::size_t i = 0; i < section.rows.size(); ++i) {
            // Dividers go between rows only: three rows get two, a single row none. The 12 on the
            // left matches the row's own margin, so the line starts under the text and runs to the
            // card's right edge.
            if (i > 0) {
                auto* separator = new QWidget;
                auto* inset = new QHBoxLayout(separator);
                inset->setContentsMargins(12, 0, 0, 0);
                inset->addWidget(new CardDivider);
                rows->addWidget(separator);
            }
            rows->addWidget(rowWidget(section.rows[i]));
        }
        column->addWidget(card);
        column->addWidget(padded(sheetLabel(qs(section.caption), body(11.5), Ember::muted(), true),
                                 8, 8, 8, 14));
    }
    // Nothing is added, title included, when the file names every target.
    if (const auto alone = ImportReviewText::leftAlone(plan.untouched)) {
        column->addWidget(new SectionLabel(qs(ImportReviewText::leftAloneTitle)));
        column->addWidget(padded(wrappedLabel(qs(*alone), body(11.5), Ember::muted()), 8, 0, 8, 12));
    }
    // Takes up the spare height, so a short list stays at the top and its cards are not stretched.
    column->addStretch(1);
}

// The plan is moved into plan_ before the body runs, so everything below has to read plan_; the
// parameter no longer holds the plan.
ImportReview::ImportReview(ImportPlan plan, const Calendar& calendar, std::function<void()> onBack,
                           std::function<void()> onApply, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)) {
    setObjectName(QStringLiteral("importReview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 8);
    // "Back" and "Cancel" do the same thing. onBack is passed on here first and moved into the
    // cancel button's handler further down; the other way round, this button would get a function
    // already moved from.
    auto* back = pageBackButton(qs(ImportReviewText::backTitle), onBack);
    back_ = back;
    bar->addWidget(back);
    bar->addStretch(1);
    column->addLayout(bar);

    QVBoxLayout* list = nullptr;
    // sheetScroll() sets list to the column inside the scroll area, so it has to run before
    // anything is done with list.
    QScrollArea* scroll = sheetScroll(list);
    list->setContentsMargins(20, 0, 20, 16);
    list->addWidget(new ImportReviewList(plan_, calendar));
    // The only part with stretch: the list takes the spare height and scrolls, while the bar and
    // the buttons stay in place.
    column->addWidget(scroll, 1);
    column->addWidget(new CardDivider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 12, 20, 12);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new EmberGlassButton(qs(ImportReviewText::cancelTitle), false, Ember::muted());
    connect(cancel, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        // Calling an empty std::function throws, so a host that passes none gets a button that
        // does nothing.
        if (onBack) {
            onBack();
        }
    });
    cancel_ = cancel;
    buttons->addWidget(cancel);
    auto* apply = new EmberGlassButton(qs(ImportReviewText::applyTitle(plan_)), true, Ember::ember());
    // Title and state are decided separately: a plan with edits and a limit reason reads "Apply
    // this setup" but stays disabled.
    apply->setEnabled(ImportReviewText::canApply(plan_));
    connect(apply, &QAbstractButton::clicked, this, [onApply = std::move(onApply)] {
        if (onApply) {
            onApply();
        }
    });
    apply_ = apply;
    buttons->addWidget(apply);
    column->addLayout(buttons);
}

}  // namespace kestrova::app

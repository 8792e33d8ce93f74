/*
 * Shows one target's card at a time and lets the user page with chevrons, Ctrl+Left and
 * Ctrl+Right, or the indicator. `pages_` holds the data and `featured_` the identifier of the
 * chosen target. New pages, a turn, a pick, a restart and a showing each update these and end in
 * `present()`, which fills the widgets from them. `appeared_` records that the pager has been
 * shown, and until then new pages leave the choice alone.
 */
#include "app/views/detail/HeroPager.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/views/hero/HeroRows.h"
#include "app/views/hero/TargetHero.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/HeroIndicator.h"
#include "ui/QtText.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// A chevron that pages; with nothing to page it is invisible and disabled but keeps
// its room, so the card does not move.
class Turner : public QAbstractButton {
public:
    // `name` is what a screen reader says of the chevron.
    Turner(std::string symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setAccessibleName(name);
        setFixedSize(HeroPager::turnerSize, HeroPager::turnerSize);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the chevron, but a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!isEnabled()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = 12;
        const QRectF rect((width() - side) / 2, (height() - side) / 2, side, side);
        Symbols::paint(painter, rect, symbol_, Ember::faint(), Symbols::Weight::bold);
        if (FocusRing::showsOn(*this)) {
            // The ring stands 7 outside the 12-wide symbol on each side, 26 across, so a
            // `turnerSize` below that would clip it.
            FocusRing::paint(painter, QRectF(rect).adjusted(-7, -7, 7, 7), 6);
        }
    }

private:
    std::string symbol_;
};

// The card as one button: its whole rectangle opens the rule.
class Page : public QAbstractButton {
public:
    explicit Page(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // 420 wide, narrower only when the window leaves less room.
        setMaximumWidth(HeroPager::cardWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override {
        // The width is fixed by the card while the height comes from the layout inside, so a
        // taller hero makes a taller page.
        return {HeroPager::cardWidth, QAbstractButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        // Lets a layout squeeze the page to half the card's width, 210 for a card of 420.
        return {HeroPager::cardWidth / 2, QAbstractButton::minimumSizeHint().height()};
    }

protected:
    // The ring shows only for focus reached from the keyboard, as a click needs none.
    void focusInEvent(QFocusEvent* event) override {
        const Qt::FocusReason reason = event->reason();
        // The reason is known only in this event, so it is kept for the paint events that follow.
        keyboard_ = FocusRing::byKeyboard(reason);
        QAbstractButton::focusInEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!hasFocus() || !keyboard_) {
            return;
        }
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 12);
    }

private:
    bool keyboard_ = false;
};

// The order counts: comparing two of these lists shows targets added, removed or moved, but not a
// target whose other fields changed.
std::vector<Uuid> idsOf(const std::vector<Target>& targets) {
    std::vector<Uuid> ids;
    ids.reserve(targets.size());
    for (const Target& target : targets) {
        ids.push_back(target.id);
    }
    return ids;
}

}  // namespace

// Members are built in the order the class declares them, so `body_` has to be declared before the
// widgets that take it as their parent. `hero_` starts as null and is made in the body, inside the
// page.
HeroPager::HeroPager(const Calendar& calendar, std::function<void(const Uuid&)> onOpen,
                     AppLookup lookup, QWidget* parent)
    : QWidget(parent),
      calendar_(calendar),
      onOpen_(std::move(onOpen)),
      body_(new QWidget(this)),
      hero_(nullptr),
      page_(new Page(body_)),
      previous_(new Turner("chevron.left", QStringLiteral("Previous"), body_)),
      next_(new Turner("chevron.right", QStringLiteral("Next"), body_)),
      indicator_(new HeroIndicator([this](const Uuid& id) { feature(id); }, body_)),
      caption_(new QLabel(body_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(previous_, 0, Qt::AlignVCenter);
    row->addWidget(page_);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    auto* pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    hero_ = new TargetHero(std::move(lookup), page_);
    pageLayout->addWidget(hero_);

    indicator_->setMaximumWidth(cardWidth);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular)));
    QPalette faint = caption_->palette();
    faint.setColor(QPalette::WindowText, Ember::faint());
    caption_->setPalette(faint);
    caption_->setAlignment(Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(caption_, 0, Qt::AlignHCenter);

    connect(page_, &QAbstractButton::clicked, this, [this] {
        // The target is looked up at the click, so the card opens whatever is featured then; with
        // no pages nothing opens. `onOpen_` is called unchecked and has to hold a function.
        if (const Target* shown = HeroRows::current(pages_.targets, featured_)) {
            onOpen_(shown->id);
        }
    });
    connect(previous_, &QAbstractButton::clicked, this, [this] { turn(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { turn(1); });
    // A `QShortcut` works by default across its whole window, so these keys page even when the
    // focus is outside the pager.
    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    connect(back, &QShortcut::activated, this, [this] { turn(-1); });
    auto* forward = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), this);
    connect(forward, &QShortcut::activated, this, [this] { turn(1); });
    // Comes after all the widgets are made, as it uses them; with no targets yet it hides the
    // body.
    present();
}

void HeroPager::setPages(Pages pages, const Calendar& calendar) {
    // Has to be worked out before the move below overwrites the old pages. Going from A, B to B, A
    // counts as reordered; the same order with new statuses does not.
    const bool reordered = idsOf(pages.targets) != idsOf(pages_.targets);
    pages_ = std::move(pages);
    if (calendar.timeZoneIdentifier() != calendar_.timeZoneIdentifier() ||
        calendar.localeIdentifier() != calendar_.localeIdentifier()) {
        calendar_ = calendar;
    }
    // Before the first showing there is no choice to carry over, as `showEvent` will make it.
    if (reordered && appeared_) {
        featured_ = HeroRows::follow(pages_.targets, pages_.statuses, featured_);
    }
    // Runs even when the order is the same, since statuses, runtime or time used may have changed.
    present();
}

void HeroPager::restart() {
    featured_.reset();
    appeared_ = false;
    // A visible pager gets no new show event, so the choice is made here; a hidden one leaves it
    // to `showEvent`.
    if (isVisible()) {
        appeared_ = true;
        featured_ = HeroRows::appear(pages_.targets, pages_.statuses, featured_);
    }
    present();
}

void HeroPager::feature(const Uuid& id) {
    featured_ = id;
    present();
}

void HeroPager::turn(int by) {
    // Disabling the chevrons does not stop the shortcuts, so this can also run with one page or
    // none, and `HeroRows::turn` settles the result.
    featured_ = HeroRows::turn(pages_.targets, featured_, by);
    present();
}

void HeroPager::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared_ = true;
    // Happens at every showing, not just the first, and passes the earlier choice along.
    featured_ = HeroRows::appear(pages_.targets, pages_.statuses, featured_);
    present();
}

void HeroPager::present() {
    // `shown` points into `pages_.targets`, so `pages_` must not change before this method ends.
    const Target* shown = HeroRows::current(pages_.targets, featured_);
    body_->setVisible(shown != nullptr);
    if (shown == nullptr) {
        return;
    }
    const std::size_t count = pages_.targets.size();
    const bool turns = HeroRows::turns(count);
    // The facts borrow the target and the runtime by pointer and are used up at once to make the
    // card. Without a `usedSeconds` function the time used counts as 0.
    const HeroRows::Facts facts{shown, HeroRows::statusOf(shown->id, pages_.statuses),
                                &pages_.runtime,
                                pages_.usedSeconds ? pages_.usedSeconds(shown->id) : 0, pages_.now};
    const HeroRows::Card card = HeroRows::card(facts, calendar_);
    hero_->show(card);
    page_->setToolTip(plainTip(QString::fromStdString(card.help)));  // it names the target
    page_->setAccessibleName(QString::fromStdString(card.help));
    for (QAbstractButton* turner : {previous_, next_}) {
        // The chevrons are disabled rather than hidden, which keeps their room in the row, while
        // the indicator below is really hidden.
        turner->setEnabled(turns);
    }
    indicator_->setVisible(turns);
    // A hidden indicator is not updated; it gets its pages, glasses and featured target afresh
    // once there is something to turn.
    if (turns) {
        indicator_->setPages(idsOf(pages_.targets));
        indicator_->setGlasses(HeroRows::glasses(pages_.targets, pages_.statuses, pages_.runtime,
                                                 pages_.now, calendar_));
        indicator_->setFeatured(shown->id);
    }
    const QString caption = QString::fromStdString(HeroRows::caption(count));
    if (caption_->text() != caption) {
        caption_->setText(caption);
    }
}

}  // namespace kestrova::app

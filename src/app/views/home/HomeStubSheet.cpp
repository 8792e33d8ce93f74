/*
 * Builds a placeholder dialog for the home: a title chosen from the sheet kind and a centred,
 * muted line of text inside a SheetFrame.
 */
#include "app/views/home/HomeStubSheet.h"

#include <QLabel>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

QString homeSheetTitle(HomeView::Sheet sheet) {
    switch (sheet) {
        case HomeView::Sheet::addApplication: return QStringLiteral("Add an application");
        case HomeView::Sheet::addWebsite: return QStringLiteral("Add a website");
        case HomeView::Sheet::pending: return QStringLiteral("Pending changes");
        case HomeView::Sheet::settings: return QStringLiteral("Settings");
        case HomeView::Sheet::companion: return QStringLiteral("Also block?");
        case HomeView::Sheet::webFilterOffer: return QStringLiteral("The web filter");
    }
    // All six kinds return above; only a value outside the enumeration gets here, and its title is
    // empty.
    return {};
}

QDialog* homeStubSheet(HomeView::Sheet sheet, QWidget* parent) {
    auto* content = new QLabel(QStringLiteral("Not available yet."));
    content->setAlignment(Qt::AlignCenter);
    content->setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    // QLabel draws its text in WindowText, so changing that one role on a copy of the palette
    // leaves the other colours as they were.
    QPalette muted = content->palette();
    muted.setColor(QPalette::WindowText, Ember::muted());
    content->setPalette(muted);
    auto* frame = new SheetFrame(homeSheetTitle(sheet), content, parent);
    frame->setObjectName(QStringLiteral("homeSheet"));
    return frame;
}

}  // namespace kestrova::app

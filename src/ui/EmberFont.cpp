/*
 * Maps face names to bundled fonts and turns text styles into QFonts. loadFonts registers the
 * files of the face table and records which faces loaded; font then looks a style's face up in the
 * table and asks isAvailable before using its family. The fonts must therefore be loaded before
 * font is called, or the result keeps the application's family. The style makers keep no state and
 * only compute tracking from the size.
 */
#include "ui/EmberFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <array>
#include <set>
#include <string>

namespace kestrova::EmberFont {

namespace {

// Bricolage Grotesque ships in one optical size; its two display faces are the
// family's semibold and bold.
constexpr std::array faceTable{
    Face{"Onest-Regular", "Onest", 400, false, "Onest-Regular.ttf"},
    Face{"Onest-Medium", "Onest", 500, false, "Onest-Medium.ttf"},
    Face{"Onest-SemiBold", "Onest", 600, false, "Onest-SemiBold.ttf"},
    Face{"Onest-Bold", "Onest", 700, false, "Onest-Bold.ttf"},
    Face{"BricolageGrotesque24pt-SemiBold", "Bricolage Grotesque", 600, false,
         "BricolageGrotesque-SemiBold.ttf"},
    Face{"BricolageGrotesque72pt-Bold", "Bricolage Grotesque", 700, false,
         "BricolageGrotesque-Bold.ttf"},
    Face{"GeistMono-Regular", "Geist Mono", 400, false, "GeistMono-Regular.ttf"},
    Face{"GeistMono-Medium", "Geist Mono", 500, false, "GeistMono-Medium.ttf"},
};

// Filled by loadFonts and read by isAvailable. The transparent comparator lets a string_view be
// looked up without building a std::string.
std::set<std::string, std::less<>>& loadedFaces() {
    static std::set<std::string, std::less<>> names;
    return names;
}

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

std::span<const Face> faces() {
    return faceTable;
}

const Face* face(std::string_view name) {
    for (const Face& entry : faceTable) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string_view faceName(BodyWeight weight) {
    switch (weight) {
        case BodyWeight::regular:
            return "Onest-Regular";
        case BodyWeight::medium:
            return "Onest-Medium";
        case BodyWeight::semibold:
            return "Onest-SemiBold";
    }
    return "Onest-Regular";
}

TextStyle emberBody(double size, BodyWeight weight) {
    return {faceName(weight), size, 0, false};
}

TextStyle emberDisplay(double size) {
    // Tracking is a share of the size, negative to tighten: a size of 40 gives -1 pixel after each
    // character.
    return {"BricolageGrotesque72pt-Bold", size, -0.025 * size, false};
}

TextStyle emberDisplaySmall(double size) {
    return {"BricolageGrotesque24pt-SemiBold", size, -0.01 * size, false};
}

TextStyle emberNumerals(double size) {
    return {"GeistMono-Medium", size, -0.02 * size, true};
}

TextStyle eyebrow(double size) {
    return {"Onest-Bold", size, 0.13 * size, false};
}

TextStyle plain(std::string_view faceName, double size) {
    return {faceName, size, 0, false};
}

int loadFonts() {
    static const int count = [] {
        std::set<QString> registered;
        for (const Face& entry : faceTable) {
            const QString path = QStringLiteral(":/kestrova/fonts/") + qstring(entry.file);
            const int id = QFontDatabase::addApplicationFont(path);
            // A face counts only if its file loaded (a failed load gives -1) and holds the family
            // named in the table, because font asks Qt for that family by name.
            if (id >= 0 &&
                QFontDatabase::applicationFontFamilies(id).contains(qstring(entry.family))) {
                loadedFaces().emplace(entry.name);
            }
        }
        return int(loadedFaces().size());
    }();
    return count;
}

bool isAvailable(std::string_view faceName) {
    return loadedFaces().contains(faceName);
}

double pointSize(double pixels) {
    // At 96 pixels and 72 points to the inch, 16 pixels become 12 points.
    return pixels * 72.0 / 96.0;
}

QFont font(const TextStyle& style) {
    QFont result = QGuiApplication::font();
    const Face* entry = face(style.face);
    if (entry != nullptr && isAvailable(style.face)) {
        result.setFamilies({qstring(entry->family)});
        result.setWeight(QFont::Weight(entry->weight));
        result.setItalic(entry->italic);
    }
    result.setPointSizeF(pointSize(style.size));
    // Zero tracking leaves the letter spacing of the application's font as it is.
    if (style.tracking != 0) {
        result.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    }
    result.setKerning(true);
    return result;
}

}  // namespace kestrova::EmberFont

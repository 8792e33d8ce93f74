/*
 * Hands the notes loader the resource path, or no path when the resource is absent; the file
 * source lives only for this call.
 */
#include "app/notes/BundledNotes.h"

#include <QFile>

#include "app/notes/ResourceFileSource.h"

namespace kestrova::app::BundledNotes {

const std::vector<ReleaseNotes::Release>& releases(const ReleaseNotes::Log& log) {
    const ResourceFileSource resources;
    const bool bundled = QFile::exists(QString::fromLatin1(path));
    return ReleaseNotes::loaded(resources, bundled ? std::optional<std::string>(path) : std::nullopt,
                                log);
}

}  // namespace kestrova::app::BundledNotes

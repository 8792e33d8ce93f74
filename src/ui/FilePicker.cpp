#include "ui/FilePicker.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kestrova::FilePicker {

namespace {

QFileDialog* present(QFileDialog* dialog, QWidget* parent, Chosen chosen) {
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, &QObject::deleteLater);
    // The parent as the context: a choice made as the parent dies reaches no one.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
                     [chosen = std::move(chosen)](const QString& path) {
                         if (!path.isEmpty()) {
                             chosen(path);
                         }
                     });
    dialog->open();
    return dialog;
}

}  // namespace

QFileDialog* saveFile(QWidget* parent, const QString& title, const QString& nameFilter,
                      const QString& proposedName, Chosen chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(QFileInfo(proposedName).suffix());
    dialog->selectFile(proposedName);
    return present(dialog, parent, std::move(chosen));
}

QFileDialog* openFile(QWidget* parent, const QString& title, const QString& nameFilter,
                      Chosen chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter);
    return present(dialog, parent, std::move(chosen));
}

QFileDialog* folder(QWidget* parent, const QString& title, Chosen chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return present(dialog, parent, std::move(chosen));
}

}  // namespace kestrova::FilePicker

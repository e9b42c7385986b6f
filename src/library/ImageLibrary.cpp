/*
 * Keeps three things in step: the rows in the model, the list file and the pictures folder.
 * Loading replaces the rows from the file, and saving writes them back and hands the flash list
 * its names. A scan fills m_myImages, which adding and removing then compare with the rows, so it
 * has to run before either. Edits that change the counts end in a recount, whose signals let the
 * window refresh its counters.
 */
#include "ImageLibrary.h"

#include "FolderSync.h"
#include "ListFile.h"
#include "core/AppControl.h"
#include "core/FlashList.h"
#include "core/Prompter.h"

#include <QDir>
#include <algorithm>
#include <cstdio>

namespace vantrel {

ImageLibrary::ImageLibrary(const Paths &paths, FlashList &flashList, Prompter &prompter, AppControl &control,
                           QObject *parent)
    : QObject(parent), m_paths(paths), m_flashList(flashList), m_prompter(prompter), m_control(control)
{
    // Covers single toggles only; a range set through setCheckedRange does not emit this signal,
    // so checkCategory recounts by itself.
    connect(&m_wordwell, &ImageListModel::checkToggled, this, &ImageLibrary::showCheckedCount);
}

void ImageLibrary::clear()
{
    m_wordwell.setRows({});
}

void ImageLibrary::LoadImageList()
{
    ImageList rows;
    switch (ListFile::load(m_paths.listFile(), rows)) {
    case TextFile::ReadResult::Read:
        m_listFileProtected = false;
        m_wordwell.setRows(std::move(rows));
        break;
    case TextFile::ReadResult::Unreadable:
        // The rows already in the model stay as they are, and the flag keeps SaveImageList from
        // replacing a file whose contents are unknown.
        m_listFileProtected = true;
        break;
    case TextFile::ReadResult::Missing:
        m_listFileProtected = false;
        break;
    }
    RecountImages();
}

void ImageLibrary::SaveImageList()
{
    QString error;
    if (!m_listFileProtected && !ListFile::save(m_paths.listFile(), rows(), &error))
        tellNotSaved(m_paths.listFile(), error, m_prompter);
    // Done even when the file was protected or could not be written, so flashing follows the list
    // on screen.
    m_flashList.setNames(ListFile::flashNames(rows()));
}

void tellNotSaved(const QString &path, const QString &error, Prompter &prompter)
{
    const QString text =
        QStringLiteral("Vantrel could not save %1 (%2). The previous version of the file is kept.")
            .arg(QDir::toNativeSeparators(path), error.isEmpty() ? QStringLiteral("unknown error") : error);
    // Said where it is seen at any time, the terminal and the journal too.
    std::fprintf(stderr, "vantrel: %s\n", qPrintable(text));
    prompter.notice(text);
}

void ImageLibrary::RecountImages()
{
    m_shown = countImages(rows());
    emit countsChanged();
}

void ImageLibrary::showCheckedCount()
{
    // Counts the code "1" rather than the checked flag, and leaves the other counters alone
    // because a toggle adds and removes no row.
    m_shown.checked = int(std::count_if(rows().begin(), rows().end(),
                                        [](const ImageRow &row) { return row.code == QLatin1String("1"); }));
    emit checkedCountChanged(m_shown.checked);
}

void ImageLibrary::checkFirstPicture()
{
    const ImageList &all = rows();
    const auto first = std::find_if(all.begin(), all.end(), [](const ImageRow &row) { return row.checkBox; });
    if (first == all.end())
        return;
    // Goes through setData rather than changing the row directly, so that the view is told and the
    // checked count follows.
    m_wordwell.setData(m_wordwell.index(int(first - all.begin()), ImageListModel::CheckColumn), Qt::Checked,
                       Qt::CheckStateRole);
}

QPair<int, int> ImageLibrary::categoryRange(const ImageList &rows, int row)
{
    if (row < 0 || row >= rows.size() || rows[row].code != QLatin1String("2"))
        return {0, -1};
    // With codes 2, 1, 0, 2 and row 0, last stops at 3 and the result is {1, 2}. A category
    // directly followed by another gives {1, 0}, which is empty because the end lies before the
    // start.
    int last = row + 1;
    while (last < rows.size() && rows[last].code != QLatin1String("2"))
        ++last;
    return {row + 1, last - 1};
}

void ImageLibrary::checkCategory(int row, bool uncheck)
{
    // For a row that is no category the range is {0, -1}, which setCheckedRange ignores; the save
    // and the recount still run.
    const auto [first, last] = categoryRange(rows(), row);
    m_wordwell.setCheckedRange(first, last, !uncheck);
    SaveImageList();
    RecountImages();
}

int ImageLibrary::addCategory(const QString &name, int selected)
{
    // With five rows, a selection of 2 gives place 3, and -1 gives 5, the bottom.
    const int at = (selected >= 0 && selected < rows().size()) ? selected + 1 : int(rows().size());
    m_wordwell.insertRow(at, ImageRow::category(QLatin1Char('*') + name));
    return at;
}

bool ImageLibrary::resynchronise()
{
    // Emptied first because the scan appends to this list; a deleted file's name would otherwise
    // remain and keep its row alive.
    m_myImages.setStringList({});
    if (!ScanPicturesFolder())
        return false;
    RemoveMissingPictures();
    AddNewPictures();
    return true;
}

bool ImageLibrary::ScanPicturesFolder()
{
    const QString folder = m_paths.picturesFolder();
    // mkpath also succeeds when the folder already exists, so a failure means it cannot be used.
    // An empty documents folder is refused before any path is created from it.
    if (m_paths.documentsFolder.isEmpty() || !QDir().mkpath(folder)) {
        m_prompter.message(
            QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)),
            Prompter::Icon::Stop);
        m_control.quitApplication(1);
        return false;
    }
    m_pictureFileList = FolderListing(folder);
    tellUnkeepable();
    QStringList names = m_myImages.stringList();
    names += FolderSync::pictureNames(m_pictureFileList);
    m_myImages.setStringList(names);
    // Looks at the names gathered so far, including those from before this scan.
    if (names.isEmpty() && m_picturesNeeded) {
        m_prompter.message(FolderSync::noValidFilesMessage(folder), Prompter::Icon::Stop);
        // Nothing to show is no success: the program ends as it does when it cannot work.
        m_control.quitApplication(1);
        return false;
    }
    return true;
}

void ImageLibrary::tellUnkeepable()
{
    QStringList left;
    // Files that are not pictures are passed over in silence, and names already reported are
    // skipped, so repeated scans do not repeat the notice.
    for (const QString &name : m_pictureFileList.unkeepable())
        if (FolderSync::isValidPictureName(name) && !m_toldUnkeepable.contains(name))
            left.append(name);
    if (left.isEmpty())
        return;
    for (const QString &name : left)
        m_toldUnkeepable.insert(name);
    m_prompter.notice(FolderSync::unkeepableMessage(left));
}

void ImageLibrary::AddNewPictures()
{
    // Works on a copy and puts it back whole, which resets the model; views lose their selection
    // and current row.
    ImageList rows = m_wordwell.rows();
    FolderSync::AddNewPictures(rows, m_myImages.stringList());
    m_wordwell.setRows(std::move(rows));
    RecountImages();
}

void ImageLibrary::RemoveMissingPictures()
{
    ImageList rows = m_wordwell.rows();
    // Relies on a finished scan: with m_myImages empty, every picture row would go and only the
    // categories would stay.
    FolderSync::RemoveMissingPictures(rows, m_myImages.stringList());
    m_wordwell.setRows(std::move(rows));
    RecountImages();
}

} // namespace vantrel

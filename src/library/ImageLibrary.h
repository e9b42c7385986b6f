#pragma once

#include "FolderListing.h"
#include "ImageListModel.h"
#include "core/Paths.h"

#include <QObject>
#include <QSet>
#include <QStringListModel>

namespace vantrel {

class AppControl;
class FlashList;
class Prompter;

// Tells the user, without waiting for them, that a file of theirs could not be written and why.
void tellNotSaved(const QString &path, const QString &error, Prompter &prompter);

// The picture list with its file, its counters and its synchronisation with the pictures folder:
// everything the maintenance window does that needs no widget.
class ImageLibrary : public QObject
{
    Q_OBJECT
public:
    ImageLibrary(const Paths &paths, FlashList &flashList, Prompter &prompter, AppControl &control,
                 QObject *parent = nullptr);

    ImageListModel &wordwell() { return m_wordwell; }
    const Paths &paths() const { return m_paths; }
    const ImageList &rows() const { return m_wordwell.rows(); }
    QStringListModel &myImages() { return m_myImages; }

    // What the three counters show; the close rule reads them back as numbers.
    const ImageCounts &shownCounts() const { return m_shown; }

    void clear();
    void LoadImageList();
    void SaveImageList();
    void RecountImages();

    // The close rule's repair: the first row with a check box becomes checked.
    void checkFirstPicture();

    // The rows a double-click on `row` checks or unchecks: those below a category down to the next
    // category. Empty for any other row.
    static QPair<int, int> categoryRange(const ImageList &rows, int row);
    // Checks (or, with `uncheck`, unchecks) the pictures of the category at `row`, then saves and recounts.
    void checkCategory(int row, bool uncheck);
    // A category row "*" + name below `selected`, or at the bottom when nothing is selected. Returns its row.
    int addCategory(const QString &name, int selected);

    // After a picture file was deleted: scan again and bring the list in step. False when the
    // application is ending because no valid picture is left.
    bool resynchronise();

    // False when the folder holds no valid picture or cannot be made: the user has been told and the
    // application is ending. A folder without pictures is allowed while they are not needed (words
    // alone are flashed, or words when there is no picture).
    bool ScanPicturesFolder();
    void setPicturesNeeded(bool needed) { m_picturesNeeded = needed; }
    void AddNewPictures();
    void RemoveMissingPictures();

    // Set while the list file exists but could not be read: it is then never overwritten.
    bool listFileProtected() const { return m_listFileProtected; }

signals:
    void countsChanged();
    // A check box was toggled: only the checked count changed, shown without grouping.
    void checkedCountChanged(int checked);

private:
    void showCheckedCount();
    // Pictures whose names the list cannot hold are named to the user, each once a run.
    void tellUnkeepable();

    Paths m_paths;
    FlashList &m_flashList;
    Prompter &m_prompter;
    AppControl &m_control;
    ImageListModel m_wordwell;
    QStringListModel m_myImages;
    FolderListing m_pictureFileList;
    ImageCounts m_shown;
    bool m_picturesNeeded = true;
    bool m_listFileProtected = false;
    QSet<QString> m_toldUnkeepable;
};

} // namespace vantrel

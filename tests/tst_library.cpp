/*
 * Exercises the picture library from its text list file through to the names handed to the flash
 * list, using real files in temporary folders. The small tests check parsing, saving, counting and
 * name rules directly. The larger ones build an ImageLibrary around a FlashList, a recording
 * prompter and a recording control, then run the load, scan, add, remove and save steps they need.
 * They judge the outcome by the rows, the bytes on disk, the messages shown and the quit requests.
 * Each of those tests has its own folders and recorders, so no state passes from one to the next.
 */
#include "core/AppControl.h"
#include "core/FlashList.h"
#include "library/FolderSync.h"
#include "library/ImageLibrary.h"
#include "library/ListFile.h"
#include "support/ProgramParts.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"

#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;

namespace {

// Rows as "name|code|box|checked|tag" so a whole list compares in one line.
QStringList describe(const ImageList &rows)
{
    QStringList out;
    // The five-argument form of arg fills all the places in one pass, so a picture name that
    // itself holds "%2" is not expanded again. An empty code or tag leaves nothing between or
    // after the bars, as in "notab.jpg||plain|off|".
    for (const ImageRow &r : rows)
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(r.name, r.code, r.checkBox ? "box" : "plain", r.checked ? "on" : "off", r.tag));
    return out;
}

// Each name of `files` becomes a real picture, or a folder when it ends in "/".
void fillFolder(const QString &folder, const QStringList &files)
{
    // The folder is made before the loop, so an empty list still leaves an empty folder behind;
    // the empty-folder scan case relies on that.
    QDir().mkpath(folder);
    for (const QString &f : files) {
        if (f.endsWith('/'))
            QDir(folder).mkpath(f);
        else
            test::writePicture(QDir(folder).filePath(f));
    }
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot whose name ends in
// _data is not a test itself: it supplies the rows for the slot of the same name, which then runs
// once per row.
class LibraryTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests, so text formatted with the default locale cannot vary with the
    // machine's regional settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void parsesOddLines();
    void roundTripKeepsEveryRow();
    void countsAndGrouping();
    void validNames_data();
    void validNames();
    void sync_data();
    void sync();
    void scanOfEmptyOrMissingFolderEnds_data();
    void scanOfEmptyOrMissingFolderEnds();
    void saveFillsFlashListAndFile();
    void namesTheListCannotHoldAreToldOnce();
    void unreadableListFileIsNeverOverwritten();
};

void LibraryTest::parsesOddLines()
{
    const ImageList rows = ListFile::parse({
        "*Travel\t2",
        "DSC01000.jpg\t1",
        "Best Friend.jpg\t0",
        "*Starred\t1",         // a star makes a category whatever the code
        "notab.jpg",           // no code, no check box
        "odd.jpg\t7",          // other code: no check box
        "extra.jpg\t1\tmore",  // text after a second TAB is ignored
        "picture-as-2.jpg\t2", // counts as a category by its code, but has no tag
        "",                    // ends the list
        "lost.jpg\t1",
    });
    // Ten lines go in and eight rows come out: the empty line ends parsing, so "lost.jpg" after it
    // never appears. "*Starred" shows that the star outranks the code, since its 1 comes back as 2
    // with no check box.
    QCOMPARE(describe(rows), QStringList({
                                 "*Travel|2|plain|off|1",
                                 "DSC01000.jpg|1|box|on|",
                                 "Best Friend.jpg|0|box|off|",
                                 "*Starred|2|plain|off|1",
                                 "notab.jpg||plain|off|",
                                 "odd.jpg|7|plain|off|",
                                 "extra.jpg|1|box|on|",
                                 "picture-as-2.jpg|2|plain|off|",
                             }));
    // The order is checked, pictures, categories. The checked ones are DSC01000.jpg and extra.jpg;
    // Best Friend.jpg makes three pictures; the categories are the two starred rows and
    // picture-as-2.jpg. The rows with no code or with code 7 count as neither.
    QCOMPARE(countImages(rows), (ImageCounts{2, 3, 3}));
    QCOMPARE(ListFile::flashNames(rows), QStringList({"DSC01000.jpg", "extra.jpg"}));
}

void LibraryTest::roundTripKeepsEveryRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    // The accented letters and the symbol are spelled as UTF-8 bytes, so the comparison does not
    // hang on the encoding of this source. The bare "*" and the code 7 are here because saving
    // must write back even rows the program would not create itself.
    const QByteArray file("*Travel\t2\nDSC01000.jpg\t1\nBest Friend.jpg\t0\n"
                          "\xc3\xa9t\xc3\xa9 \xe2\x98\x80.png\t1\n*\t2\nodd.jpg\t7\n");
    test::writeFile(path, file);
    ImageList rows;
    QCOMPARE(ListFile::load(path, rows), TextFile::ReadResult::Read);
    // Six lines give six rows; the line break that ends the file does not add an empty seventh.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[3].name, QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x98\x80.png"));
    QVERIFY(ListFile::save(path, rows));
    QCOMPARE(test::readFile(path), file);

    // Saving an empty list must leave an empty file, not the six old rows.
    QVERIFY(ListFile::save(path, {}));
    QCOMPARE(test::readFile(path), QByteArray());
}

void LibraryTest::countsAndGrouping()
{
    ImageList rows;
    // Even numbers are checked: 0 to 1232 in steps of two gives 617 of the 1234 pictures. The
    // category added afterwards must raise neither of those counts.
    for (int i = 0; i < 1234; ++i)
        rows.append(ImageRow::picture(QString::number(i) + ".jpg", i % 2 == 0));
    rows.append(ImageRow::category("*A"));
    const ImageCounts c = countImages(rows);
    QCOMPARE(c, (ImageCounts{617, 1234, 1}));
    // Digits are expected without group separators, even at seven figures.
    QCOMPARE(countText(c.pictures), QString("1234"));
    QCOMPARE(countText(1234567), QString("1234567"));
    QCOMPARE(countText(0), QString("0"));
}

void LibraryTest::validNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("jpg") << "DSC01000.jpg" << true;
    QTest::newRow("upper case") << "PHOTO.JPG" << true;
    QTest::newRow("jpeg") << "photo.jpeg" << true;
    QTest::newRow("jpe") << "photo.JPE" << true;
    QTest::newRow("bmp") << "scan.bmp" << true;
    // Support for webp and svg depends on the image plugins installed, so the expected answer is
    // asked of Qt at run time instead of being fixed.
    QTest::newRow("webp") << "web.WebP" << QImageReader::supportedImageFormats().contains("webp");
    QTest::newRow("svg") << "drawing.svg" << QImageReader::supportedImageFormats().contains("svg");
    QTest::newRow("the new endings need their dot") << "myjpeg" << false;
    QTest::newRow("and a name before it") << ".jpeg" << false;
    QTest::newRow("tiff") << "scan.TIFF" << true;
    QTest::newRow("tif") << "scan.tif" << true;
    QTest::newRow("gif") << "a.gif" << true;
    QTest::newRow("png") << "a.png" << true;
    // The three-letter endings match without a dot, so "mypng" and even plain "png" pass, while
    // "myjpeg" and ".jpeg" above do not.
    QTest::newRow("no dot needed") << "mypng" << true;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("ending only") << "png" << true;
    QTest::newRow("too short") << "pn" << false;
}

void LibraryTest::validNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(FolderSync::isValidPictureName(name), valid);
}

void LibraryTest::sync_data()
{
    // The columns are the list file's bytes before the start, the folder's contents, the picture
    // names expected from the scan, and the expected rows in the format of describe().
    QTest::addColumn<QByteArray>("listFile");
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<QStringList>("myImages");
    QTest::addColumn<QStringList>("rows");

    // a.jpg has no file and goes, b.jpg keeps its cleared check box, and c.gif is added at the end
    // with code 1. The category stays, although it has no file of its own.
    QTest::newRow("new pictures appended checked, missing dropped, categories kept")
        << QByteArray("a.jpg\t1\n*Travel\t2\nb.jpg\t0\n") << QStringList{"b.jpg", "c.gif"}
        << QStringList{"b.jpg", "c.gif"}
        << QStringList{"*Travel|2|plain|off|1", "b.jpg|0|box|off|", "c.gif|1|box|on|"};
    // The scan goes by name, so a folder called holiday.png counts as a picture and a leading dot
    // does not hide a file.
    QTest::newRow("folder file, subfolder and hidden entry; text file left out")
        << QByteArray() << QStringList{"DSC01000.jpg", "notes.txt", "holiday.png/", ".hidden.gif"}
        << QStringList{".hidden.gif", "DSC01000.jpg", "holiday.png"}
        << QStringList{".hidden.gif|1|box|on|", "DSC01000.jpg|1|box|on|", "holiday.png|1|box|on|"};
    // A row that differs from its file only in letter case takes the file's spelling (on Linux only
    // that one opens), keeping its check and its place under its category.
    QTest::newRow("a row takes its file's spelling")
        << QByteArray("*Sea\t2\nBEACH.JPG\t0\nz.png\t1\n") << QStringList{"beach.jpg", "z.png"}
        << QStringList{"beach.jpg", "z.png"}
        << QStringList{"*Sea|2|plain|off|1", "beach.jpg|0|box|off|", "z.png|1|box|on|"};
    QTest::newRow("new pictures come in alphabetical order, whatever their case")
        << QByteArray() << QStringList{"c.png", "B.png", "a.png"} << QStringList{"a.png", "B.png", "c.png"}
        << QStringList{"a.png|1|box|on|", "B.png|1|box|on|", "c.png|1|box|on|"};
    // This and the next two cases need a file system that tells letter case apart; otherwise a.jpg
    // and A.jpg would be one file.
    QTest::newRow("files differing in case get a row each")
        << QByteArray("a.jpg\t0\n") << QStringList{"a.jpg", "A.jpg"} << QStringList{"A.jpg", "a.jpg"}
        << QStringList{"a.jpg|0|box|off|", "A.jpg|1|box|on|"};
    // The row a.jpg claims its exact file, which leaves A.jpg for the row A.JPG. Both files are
    // then spoken for, so no row is added.
    QTest::newRow("exact name first, then a file no row names")
        << QByteArray("A.JPG\t0\na.jpg\t0\n") << QStringList{"a.jpg", "A.jpg"}
        << QStringList{"A.jpg", "a.jpg"} << QStringList{"A.jpg|0|box|off|", "a.jpg|0|box|off|"};
    // The first row could match either file, but A.jpg belongs to the second row, so the first
    // must take a.jpg. Matching rows one by one without looking ahead could give A.jpg away too
    // early.
    QTest::newRow("never the spelling a later row names exactly")
        << QByteArray("a.JPG\t0\nA.jpg\t1\n") << QStringList{"a.jpg", "A.jpg"}
        << QStringList{"A.jpg", "a.jpg"} << QStringList{"a.jpg|0|box|off|", "A.jpg|1|box|on|"};
    // The second row finds no unclaimed file, yet it is not dropped: it takes the same spelling
    // and keeps its own check state.
    QTest::newRow("a second row of one picture keeps it")
        << QByteArray("beach.jpg\t1\nBeach.JPG\t0\n") << QStringList{"beach.jpg"} << QStringList{"beach.jpg"}
        << QStringList{"beach.jpg|1|box|on|", "beach.jpg|0|box|off|"};
    QTest::newRow("two rows for one picture both stay")
        << QByteArray("a.png\t1\na.png\t0\n") << QStringList{"a.png"} << QStringList{"a.png"}
        << QStringList{"a.png|1|box|on|", "a.png|0|box|off|"};
    QTest::newRow("empty category kept, its pictures gone")
        << QByteArray("*Empty\t2\ngone.jpg\t1\n") << QStringList{"x.png"} << QStringList{"x.png"}
        << QStringList{"*Empty|2|plain|off|1", "x.png|1|box|on|"};
    // The list file would read such a picture back as a category: it is left out, and named.
    QTest::newRow("a picture named like a category is left out")
        << QByteArray() << QStringList{"*star.png", "plain.png"} << QStringList{"plain.png"}
        << QStringList{"plain.png|1|box|on|"};
    // The category keeps its own spelling: the case-matching rule for pictures must not turn it
    // into "*ODD.png".
    QTest::newRow("a listed category's name matches a file")
        << QByteArray("*odd.png\t2\n") << QStringList{"*ODD.png", "plain.png"} << QStringList{"plain.png"}
        << QStringList{"*odd.png|2|plain|off|1", "plain.png|1|box|on|"};
    // A row without a check box is still tied to its file: keep.png stays with its code 9 and gets
    // no second, checked row.
    QTest::newRow("rows of odd shape go when their file is missing")
        << QByteArray("notab.jpg\nodd.jpg\t7\nkeep.png\t9\n") << QStringList{"keep.png"}
        << QStringList{"keep.png"} << QStringList{"keep.png|9|plain|off|"};
}

void LibraryTest::sync()
{
    QFETCH(QByteArray, listFile);
    QFETCH(QStringList, folder);
    QFETCH(QStringList, myImages);
    QFETCH(QStringList, rows);

    QTemporaryDir home;
    const Paths paths{home.filePath("prefs"), home.filePath("Documents")};
    // An empty column means that no list file exists at all, so these cases also cover a first
    // start.
    if (!listFile.isEmpty())
        test::writeFile(paths.listFile(), listFile);
    fillFolder(paths.picturesFolder(), folder);

    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    // The library is declared after the objects it is given, so it is destroyed before them.
    ImageLibrary library(paths, flash, prompter, control);
    library.LoadImageList();
    QVERIFY(library.ScanPicturesFolder());
    library.AddNewPictures();
    library.RemoveMissingPictures();

    QCOMPARE(library.myImages().stringList(), myImages);
    QCOMPARE(describe(library.rows()), rows);
    // The counts the library shows must agree with a fresh count of its rows after adding and
    // removing.
    QCOMPARE(library.shownCounts(), countImages(library.rows()));
    // Pictures left out are named, once.
    const QStringList starred = folder.filter(QRegularExpression("^\\*"));
    QCOMPARE(prompter.shown.size(), starred.isEmpty() ? 0 : 1);
    for (const QString &name : starred)
        QVERIFY2(prompter.shown[0].text.contains(name), qPrintable(prompter.shown[0].text));
    QCOMPARE(control.quit, 0);
}

void LibraryTest::scanOfEmptyOrMissingFolderEnds_data()
{
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing folder is created, then found empty") << QStringList{} << false;
    QTest::newRow("empty folder") << QStringList{} << true;
    // "jpeg" is refused because the longer endings need a dot and a name before it, unlike "png".
    QTest::newRow("no valid picture") << QStringList{"notes.txt", "photo.psd", "jpeg"} << true;
}

void LibraryTest::scanOfEmptyOrMissingFolderEnds()
{
    QFETCH(QStringList, folder);
    QFETCH(bool, create);
    QTemporaryDir home;
    const Paths paths{home.filePath("prefs"), home.filePath("Documents")};
    if (create)
        fillFolder(paths.picturesFolder(), {});
    for (const QString &f : folder)
        test::writeFile(QDir(paths.picturesFolder()).filePath(f), "not a picture");

    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    ImageLibrary library(paths, flash, prompter, control);
    QVERIFY(!library.ScanPicturesFolder());
    // In the first case nothing has made the folder before the scan, so its presence here shows
    // that the scan created it.
    QVERIFY(QFileInfo(paths.picturesFolder()).isDir());
    QCOMPARE(prompter.texts(), QStringList{FolderSync::noValidFilesMessage(paths.picturesFolder())});
    // Here: the folder's real path, and how to begin with the samples.
    QVERIFY(prompter.texts().first().startsWith(
        "There are no valid image files in the " + paths.picturesFolder() +
        " folder.  You must add valid "
        "(jpg, tif, tiff, png or gif) image files to this folder before you can use this application."));
    QVERIFY2(prompter.texts().first().contains(".jpeg, .jpe"), qPrintable(prompter.texts().first()));
    QVERIFY(prompter.texts().first().contains("run: ") &&
            prompter.texts().first().endsWith(" --add-samples"));
    // On a Mac, the words it always had.
    const QString mac = FolderSync::noValidFilesMessage(paths.picturesFolder(), KeyPlatform::Mac);
    // The Mac text names a fixed folder and not the path passed in.
    QVERIFY(mac.startsWith("There are no valid image files in the Users/~/Documents/QivPictures folder."));
    QVERIFY(!mac.contains("--add-samples"));
    // Finding no picture asks the program to quit exactly once, with status 1.
    QCOMPARE(control.quit, 1);
    QCOMPARE(control.quitStatus, 1);
}

// The list file is UTF-8 with one TAB-separated row a line, and a name that begins with "*" is a
// category's: a file name that is not UTF-8, holds a TAB or a line break, or begins with "*" cannot be
// kept in it (it would come back a category after a restart). Such pictures are named to the user,
// once a run.
void LibraryTest::namesTheListCannotHoldAreToldOnce()
{
    QTemporaryDir home;
    const Paths paths{home.filePath("prefs"), home.filePath("Documents")};
    // One ordinary picture is needed, or the scan would fail and ask to quit before the names
    // could be tested.
    fillFolder(paths.picturesFolder(), {"good.jpg"});
    QDir().mkpath(paths.preferencesFolder);
    const QByteArray folder = QFile::encodeName(paths.picturesFolder()) + '/';
    for (const QByteArray &raw :
         {QByteArray("caf\xe9.jpg"), QByteArray("tab\there.png"), QByteArray("line\nbreak.gif"),
          QByteArray("carriage\rreturn.jpg"), QByteArray("*star.jpg"), QByteArray("notes\xff.txt")}) {
        const QByteArray path = folder + raw;
        // The files are made with the system call because a lone byte such as 0xE9 is not valid
        // UTF-8 and might not survive a trip through QString. They stay empty, as the scan goes by
        // name.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    ImageLibrary library(paths, flash, prompter, control);
    library.LoadImageList();
    QVERIFY(library.ScanPicturesFolder());
    library.AddNewPictures();
    library.RemoveMissingPictures();
    library.SaveImageList();

    QCOMPARE(library.myImages().stringList(), QStringList{"good.jpg"});
    QCOMPARE(test::readFile(paths.listFile()), QByteArray("good.jpg\t1\n"));
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(prompter.shown[0].notice);
    const QString text = prompter.shown[0].text;
    // In the message, the replacement character stands for the undecodable byte and also for a TAB
    // or line break, so "tab\there.png" is shown on one line.
    const QChar bad(QChar::ReplacementCharacter);
    for (const QString &name :
         {QStringLiteral("caf") + bad + ".jpg", QStringLiteral("tab") + bad + "here.png",
          QStringLiteral("line") + bad + "break.gif", QStringLiteral("carriage") + bad + "return.jpg",
          QStringLiteral("*star.jpg")})
        QVERIFY2(text.contains(name), qPrintable(text));
    // The text file's name is just as unreadable, but it is no picture, so the user is not
    // bothered with it.
    QVERIFY2(!text.contains("notes"), qPrintable(text));
    QVERIFY2(text.contains("Give them new names"), qPrintable(text));

    // Scanning again in the same run (after a deletion) says nothing more.
    QVERIFY(library.resynchronise());
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(control.quit, 0);
}

void LibraryTest::saveFillsFlashListAndFile()
{
    QTemporaryDir home;
    const Paths paths{home.filePath("prefs"), home.filePath("Documents")};
    test::writeFile(paths.listFile(), "*Travel\t2\nDSC01000.jpg\t1\nBest Friend.jpg\t0\n");
    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    ImageLibrary library(paths, flash, prompter, control);
    library.LoadImageList();
    QCOMPARE(library.shownCounts(), (ImageCounts{1, 2, 1}));

    // A toggled check box changes its code and the checked count at once, the file at the save.
    library.wordwell().setData(library.wordwell().index(2, 0), Qt::Checked, Qt::CheckStateRole);
    // Row 0 is the category, so row 2 is Best Friend.jpg, and the checked count rises from 1 to 2.
    QCOMPARE(library.shownCounts().checked, 2);
    QCOMPARE(test::readFile(paths.listFile()),
             QByteArray("*Travel\t2\nDSC01000.jpg\t1\nBest Friend.jpg\t0\n"));
    // The flash list is still empty after loading and toggling; it is filled at the save, in row
    // order.
    QCOMPARE(flash.names(), QStringList());

    library.SaveImageList();
    QCOMPARE(test::readFile(paths.listFile()),
             QByteArray("*Travel\t2\nDSC01000.jpg\t1\nBest Friend.jpg\t1\n"));
    QCOMPARE(flash.names(), QStringList({"DSC01000.jpg", "Best Friend.jpg"}));
}

// Root reads every file, so the test reads as an ordinary user would.
void LibraryTest::unreadableListFileIsNeverOverwritten()
{
    QTemporaryDir home;
    const Paths paths{home.filePath("prefs"), home.filePath("Documents")};
    test::writeFile(paths.listFile(), "precious.jpg\t1\n");
    fillFolder(paths.picturesFolder(), {"new.png"});
    QCOMPARE(chmod(paths.listFile().toLocal8Bit().constData(), 0), 0);
    // The folders are opened to everyone so that the ordinary user can enter them and write there.
    // The list file must then survive because the library leaves it alone, not because its folder
    // is closed.
    for (const QString &d :
         {home.path(), paths.preferencesFolder, paths.documentsFolder, paths.picturesFolder()})
        QCOMPARE(chmod(d.toLocal8Bit().constData(), 0777), 0);
    // Just the effective user is changed, so the process can become root again further down.
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(seteuid(65534), 0);

    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    {
        ImageLibrary library(paths, flash, prompter, control);
        library.LoadImageList();
        // The answer is kept and checked after root is restored, because a failing QVERIFY returns
        // at once and would leave later tests running as the ordinary user.
        const bool protectedFile = library.listFileProtected();
        QVERIFY(library.ScanPicturesFolder());
        library.AddNewPictures();
        library.SaveImageList();
        if (root)
            QCOMPARE(seteuid(0), 0);
        QVERIFY(protectedFile);
    }
    // The library is gone by now, so nothing can write to the file once its permissions are back
    // and it can be read for the comparison.
    chmod(paths.listFile().toLocal8Bit().constData(), 0600);
    QCOMPARE(test::readFile(paths.listFile()), QByteArray("precious.jpg\t1\n"));
    // The run still flashes what the folder holds.
    QCOMPARE(flash.names(), QStringList{"new.png"});
}

// Generates main() with an application object and runs the class. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(LibraryTest)
#include "tst_library.moc"

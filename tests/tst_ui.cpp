#include "app/App.h"
#include "app/CommandLine.h"
#include "core/Autostart.h"
#include "core/BuildInfo.h"
#include "core/KeyNames.h"
#include "core/Options.h"
#include "core/Settings.h"
#include "core/WordsFile.h"
#include "flash/Window1.h"
#include "library/FolderSync.h"
#include "library/Maintenance.h"
#include "overlay/MyOverlay.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/Help.h"
#include "ui/HelpText.h"
#include "ui/MenuBars.h"
#include "ui/OptionsDialog.h"
#include "ui/TrayIcon.h"
#include "ui/WordsWindow.h"
#include "update/SelfTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <tuple>

using namespace vantrel;

namespace {

// The text of each page of a PDF, as poppler reads it back.
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000))
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A running program with two pictures, on the offscreen platform.
struct Running
{
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::RecordingPrompter prompter;
    App app{paths, prompter};

    // `before` writes what the program finds when it starts.
    explicit Running(const std::function<void(const Paths &)> &before = {})
    {
        if (before)
            before(paths);
        test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
        test::writePicture(QDir(paths.picturesFolder()).filePath("b.png"));
        app.Event_Open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Window1 *panel() { return app.windows().window1IfOpen(); }
    ModeTimer::Mode flashMode() { return panel()->PictureFlashTimer()->mode(); }
    MenuBar *bar1() { return qobject_cast<MenuBar *>(panel()->menuBar()); }
    void choose(MenuBar *bar, const QString &item) { bar->item(item)->trigger(); }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

struct Item
{
    QString name, text, shortcut;
    bool separator;
    QAction::MenuRole role;
};

void compareMenu(MenuBar *bar, const QList<QPair<QString, QList<Item>>> &menus)
{
    const QList<QAction *> titles = bar->actions();
    QCOMPARE(titles.size(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
        QMenu *menu = titles[m]->menu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), menus[m].first);
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), menus[m].second.size());
        for (int i = 0; i < items.size(); ++i) {
            const Item &want = menus[m].second[i];
            QCOMPARE(items[i]->objectName(), want.name);
            QCOMPARE(items[i]->isSeparator(), want.separator);
            if (!want.separator)
                QCOMPARE(items[i]->text(), want.text);
            QCOMPARE(items[i]->shortcut(), QKeySequence(want.shortcut));
            QCOMPARE(items[i]->menuRole(), want.role);
        }
    }
}

} // namespace

// Answers the modal dialog that opens next. A check that fails inside the answer returns from it
// early: the dialog is closed all the same, so the test fails at once instead of waiting on it.
template <typename Dialog> void whenModal(std::function<void(Dialog *)> answer)
{
    QTimer::singleShot(0, [answer] {
        const QPointer<QWidget> modal(QApplication::activeModalWidget());
        const auto closeAnyway = qScopeGuard([modal] {
            if (modal && modal->isVisible())
                modal->close();
        });
        auto *dialog = qobject_cast<Dialog *>(modal.data());
        QVERIFY(dialog);
        answer(dialog);
    });
}

class UiTest : public QObject
{
    Q_OBJECT
private slots:
    void helpWindowHoldsTheGuide();
    void helpNamesTheEndingsTheFolderTakes();
    void printing_data();
    void printing();
    void printedInTheReadersLocale();
    void editCommandsOnTheReadOnlyGuide();
    void menuBar1();
    void menuBar2();
    void everyMenuHasItsOwnMnemonic();
    void keyNames_data();
    void startAtLogin();
    void optionsDialogKeys();
    void pauseKeyHoldsAModifier();
    void helpOnTheCommandLineFitsATerminal();
    void firstRunNamesTheCommandAsItCanBeTyped();
    void autostartExec_data();
    void autostartExec();
    void autostartFileNeverWaits();
    void leftoversGoAndFailedSavesAreTold();
    void startTellsWhatTheOptionsFileGetsWrong();
    void pauseGivesUpAFlashWaitingForItsPicture();
    void keyNames();
    void commandsReachTheirWindows();
    void printHelpFromEitherWindow();
    void aboutBox();
    void wordsWindowFromTheKeyboard();
    void longPhrasesInTheWordsWindow();
    void untouchedLongPhrasesAreSavedWhole();
    void helpAndAboutCloseFromTheKeyboard_data();
    void helpAndAboutCloseFromTheKeyboard();
    void enablingFollowsTheFrontWindow();
    void quitFromTheHelpWindow();
    void pauseOutlastsThePausingWindows();
    void trayIconMadeOnce();
    void timedPausesEndByThemselves();
    void optionsDialogSavesAndApplies();
    void whereAndWhenOptions();
    void wordsAndTheirLook();
    void colourSwatchesStandOut();
    void optionsDialogKeepsWhatItIsGiven_data();
    void optionsDialogKeepsWhatItIsGiven();
    void optionsDialogOffersEveryChoice();
    void optionsDialogOffersHours_data();
    void optionsDialogOffersHours();
    void sampleCopiesAreTheUsersPlainFiles();
};

void UiTest::helpWindowHoldsTheGuide()
{
    Running r;
    Help *help = r.app.windows().ensureHelp();
    QCOMPARE(help->windowTitle(), QString("Vantrel Help"));
    QCOMPARE(help->centralWidget()->size(), QSize(350, 348));
    QCOMPARE(help->TextArea1()->geometry(), QRect(20, 19, 310, 309));
    QVERIFY(help->TextArea1()->isReadOnly());
    const QString guide = help->TextArea1()->toPlainText();
    QCOMPARE(guide, helpText());
    QVERIFY2(guide.size() > 3500, qPrintable(QString::number(guide.size())));
    for (const char *quoted :
         {"Vantrel helps you explore the idea of subliminal images.   Does it work?  You decide.",
          "Images are flashed on top of everything, in the center of the main monitor unless you choose "
          "otherwise in Options (another monitor, every monitor at once, or a new place each time).",
          "takes place immediately", "(1 ms [1/1000 of a second] to 50 ms)", "(5 to 60 seconds)",
          "Auto Minimize Upon Launch", "\nImages flash as you work on other applications.\n",
          "\nImage Maintenance:\n",
          "\nThe Image Maintenance window (accessed from the menu bar) helps you manage images. \n",
          "\n     c. Super-click an image name to see the image.\n",
          "\n     d. Ctrl-click an image name to give its file a new name.\n",
          "     g. Only checked images are flashed.",
          "\nControl Panel settings and Image Maintenance Window contents are saved between sessions",
          // What came later: words, the Options, the pauses, and when no flash comes.
          "\n\nWords:\n\nVantrel can flash phrases as well as, or instead of, images. Choose Words... in the "
          "Images menu",
          "\n\nOptions:\n\nOptions... in the File menu", "every monitor at once",
          "vary the time between flashes", "flash only between two times of day", "Stop flashing when idle",
          "Pause key:", "\n\nPauses:\n\nPause Flashing in the File menu (Ctrl+Shift+P)",
          "Pause until Tomorrow", "outside the active hours",
          "never flashes over a locked screen or a screen saver", "(or words, see below)",
          "names the command that adds the sample pictures"})
        QVERIFY2(guide.contains(QString::fromUtf8(quoted)), quoted);
    for (const char letter : QByteArray("abcdefg"))
        QVERIFY(guide.contains(QStringLiteral("\n     %1. ").arg(QChar(letter))));
    // The keys as this keyboard names them: no Mac key is left, and the note that explains Mac names goes.
    for (const char *mac : {"Command", "Control-click", "On keyboards without"})
        QVERIFY2(!guide.contains(QLatin1String(mac)), mac);
    QVERIFY(guide.contains("Right-click an image name for the same two choices."));
    // A Mac's desktop words become this desktop's; on a Mac they stay.
    const QString mac = helpText(KeyPlatform::Mac);
    for (const char *word : {"Hide Vantrel menu pick", "Dock", "Qiv menu bar", "aliases",
                             "deletes the image from the folder", "its file from the folder"}) {
        QVERIFY2(!guide.contains(QLatin1String(word)), word);
        QVERIFY2(mac.contains(QLatin1String(word)), word);
    }
    for (const char *word : {"goes to the taskbar", "system tray", "symbolic link", "to the trash"})
        QVERIFY2(guide.contains(QLatin1String(word)), word);
}

// The guide's list of picture endings is the folder's: every ending it names is read as a picture, and
// every ending read as a picture (of all the formats Qt has readers for here) is named.
void UiTest::helpNamesTheEndingsTheFolderTakes()
{
    const QRegularExpressionMatch sentence =
        QRegularExpression(
            "Images may be ([a-z, ]+) files, and each file name must end with the matching suffix.")
            .match(helpText());
    QVERIFY2(sentence.hasMatch(), qPrintable(helpText()));
    QStringList named = sentence.captured(1).replace(" or ", ", ").split(", ");
    named.sort();
    QStringList candidates{"jpg", "jpeg", "jpe",  "jfif", "png",  "tif",  "tiff", "gif", "webp",
                           "bmp", "dib",  "svg",  "svgz", "ico",  "xpm",  "xbm",  "pbm", "pgm",
                           "ppm", "tga",  "wbmp", "icns", "heic", "avif", "jp2"};
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        candidates << QString::fromLatin1(format).toLower();
    QStringList taken;
    for (const QString &ending : candidates)
        if (FolderSync::isValidPictureName("photo." + ending) && !taken.contains(ending))
            taken << ending;
    taken.sort();
    QCOMPARE(named, taken);
    // The five of old are always among them.
    for (const char *ending : {"jpg", "tif", "tiff", "png", "gif"})
        QVERIFY(named.contains(QLatin1String(ending)));
}

// The Mac's words stay as they are there; elsewhere the same keys get the keyboard's names.
void UiTest::keyNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::newRow("see") << "Control-click an image to see it."
                         << "Super-click an image to see it.";
    QTest::newRow("change") << "Command-click an image to change the file name or delete the file."
                            << "Ctrl-click an image to change the file name or delete the file.";
    QTest::newRow("both, never fed into each other")
        << "Control-click to see; Command-click to change; Control-click again."
        << "Super-click to see; Ctrl-click to change; Super-click again.";
    QTest::newRow("the note on Mac names")
        << "Before. On keyboards without Command and Control keys, Ctrl does what Command does and the Super "
           "(Windows) key does what Control does. Right-click an image name for the same two choices."
        << "Before. Right-click an image name for the same two choices.";
    QTest::newRow("other words stay") << "Shift-double-click a Category."
                                      << "Shift-double-click a Category.";
}

void UiTest::keyNames()
{
    QFETCH(QString, text);
    QFETCH(QString, other);
    QCOMPARE(withNativeKeyNames(text, KeyPlatform::Mac), text);
    QCOMPARE(withNativeKeyNames(text, KeyPlatform::Other), other);
}

void UiTest::printing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    // Two full blocks and one line more, by the printing font's own line spacing.
    QFont courier("Courier");
    courier.setPixelSize(10);
    courier.setBold(true);
    const int perBlock = int(672 / QFontMetricsF(courier).lineSpacing());
    QString three;
    for (int i = 1; i <= 2 * perBlock + 1; ++i)
        three += QStringLiteral("Line %1 of a long guide.\n").arg(i);
    QTest::newRow("one page") << "A short guide." << 1;
    QTest::newRow("three pages") << three << 3;
    QTest::newRow("the real guide") << helpText() << -1;
}

void UiTest::printing()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    Running r;
    QTemporaryDir out;
    r.prompter.pdf = out.filePath("help.pdf");
    Help *help = r.app.windows().ensureHelp();
    help->TextArea1()->setPlainText(text);
    help->show();
    r.panel()->PictureFlashTimer()->setMode(ModeTimer::Mode::Off);
    const QString stamp = printTimeStamp();
    r.app.windows().printHelp();
    r.settle();
    QVERIFY(!r.app.windows().helpIfOpen()); // closed after printing
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);

    const QStringList printed = pdfPages(r.prompter.pdf);
    if (pages > 0)
        QCOMPARE(printed.size(), pages);
    else
        QVERIFY(printed.size() >= 1);
    for (int i = 0; i < printed.size(); ++i) {
        // Every page, the last one too, has exactly one footer with its number and the time stamp.
        QCOMPARE(printed[i].count(QRegularExpression("page \\d+")), 1);
        QVERIFY2(printed[i].contains(QStringLiteral("page %1").arg(i + 1)), qPrintable(printed[i]));
        QCOMPARE(printed[i].count(stamp), 1);
    }
    QVERIFY(printed.join(' ').contains(text.left(12)));
    if (pages == 3)
        QVERIFY(printed[2].contains(text.trimmed().section('\n', -1)));
}

// In a German locale the footer's date has its four-digit year (02.01.2027, not 02.01.27), and the PDF
// is titled, so a PDF viewer and a print queue name it.
void UiTest::printedInTheReadersLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    Running r;
    QTemporaryDir out;
    r.prompter.pdf = out.filePath("help.pdf");
    const QDate today = QDate::currentDate();
    r.app.windows().ensureHelp()->show();
    r.app.windows().printHelp();
    r.settle();
    const QStringList printed = pdfPages(r.prompter.pdf);
    QVERIFY(!printed.isEmpty());
    // The date of the day it was printed: the test may run across midnight.
    const QString day = today.toString("dd.MM.yyyy"), next = today.addDays(1).toString("dd.MM.yyyy");
    QVERIFY2(printed.last().contains(day) || printed.last().contains(next), qPrintable(printed.last()));
    QVERIFY2(!printed.last().contains(QRegularExpression("\\b\\d\\d\\.\\d\\d\\.\\d\\d\\b(?!\\d)")),
             qPrintable(printed.last()));

    QProcess info;
    info.start("pdfinfo", {r.prompter.pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString fields = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(
        fields.contains(QRegularExpression("^Title:\\s+Vantrel Help$", QRegularExpression::MultilineOption)),
        qPrintable(fields));
}

void UiTest::editCommandsOnTheReadOnlyGuide()
{
    Running r;
    Help *help = r.app.windows().ensureHelp();
    help->show();
    help->activateWindow();
    help->TextArea1()->setFocus();
    QApplication::setActiveWindow(help);
    QTRY_COMPARE(QApplication::focusWidget(), help->TextArea1());
    MenuCommands &commands = r.app.windows().commands();
    QVERIFY(!commands.reachable(help, "EditCopy")); // nothing selected yet
    QVERIFY(commands.run(help, "EditSelectAll"));
    QVERIFY(commands.run(help, "EditCopy"));
    QCOMPARE(QApplication::clipboard()->text(), helpText());
    for (const char *change : {"EditCut", "EditPaste", "EditClear", "EditUndo"})
        QVERIFY2(!commands.run(help, change), change);
    QCOMPARE(help->TextArea1()->toPlainText(), helpText());
}

void UiTest::menuBar1()
{
    MenuBar1 bar;
    const auto plain = QAction::NoRole;
    compareMenu(&bar, {
                          {"&File",
                           {{"FilePrintHelp", "&Print Help", "Ctrl+P", false, plain},
                            {"FileSeparator1", "", "", true, plain},
                            {"FilePauseFlashing", "P&ause Flashing", "Ctrl+Shift+P", false, plain},
                            {"FilePause30Minutes", "Pause for 30 &Minutes", "", false, plain},
                            {"FilePause1Hour", "Pause for 1 &Hour", "", false, plain},
                            {"FilePauseUntilTomorrow", "Pause until &Tomorrow", "", false, plain},
                            {"FileOptions", "&Options...", "", false, QAction::PreferencesRole},
                            {"FileSeparator2", "", "", true, plain},
                            {"FileQuit", "&Quit", "Ctrl+Q", false, QAction::QuitRole}}},
                          {"&Edit",
                           {{"EditUndo", "&Undo", "Ctrl+Z", false, plain},
                            {"UntitledMenu1", "", "", true, plain},
                            {"EditCut", "Cu&t", "Ctrl+X", false, plain},
                            {"EditCopy", "&Copy", "Ctrl+C", false, plain},
                            {"EditPaste", "&Paste", "Ctrl+V", false, plain},
                            {"EditClear", "&Delete", "", false, plain},
                            {"UntitledMenu0", "", "", true, plain},
                            {"EditSelectAll", "Select &All", "Ctrl+A", false, plain}}},
                          {"&Images",
                           {{"MessagesShow", "&Show Images", "", false, plain},
                            {"MessagesWords", "&Words...", "", false, plain}}},
                          {"Check for &Update",
                           {{"CheckforUpdateAbout", "&About...", "", false, QAction::AboutRole},
                            {"CheckforUpdateCheckNow", "Check &Now", "", false, plain}}},
                          {"Qiv &Help", {{"HelpShow", "&Show Qiv Help", "", false, plain}}},
                      });
    QCOMPARE(bar.menu("CheckforUpdateMenu")->menuAction()->menuRole(), QAction::ApplicationSpecificRole);
    // Nothing on the control panel can be edited.
    QVERIFY(!bar.menu("EditMenu")->menuAction()->isVisible());
}

void UiTest::menuBar2()
{
    MenuBar2 bar;
    const auto plain = QAction::NoRole;
    compareMenu(&bar, {
                          {"&File",
                           {{"FilePrintHelp", "&Print Help", "Ctrl+P", false, plain},
                            {"FileQuit", "&Quit", "Ctrl+Q", false, QAction::QuitRole}}},
                          {"&Edit",
                           {{"EditUndo", "&Undo", "Ctrl+Z", false, plain},
                            {"EditSeparator1", "", "", true, plain},
                            {"EditCut", "Cu&t", "Ctrl+X", false, plain},
                            {"EditCopy", "&Copy", "Ctrl+C", false, plain},
                            {"EditPaste", "&Paste", "Ctrl+V", false, plain},
                            {"EditClear", "&Delete", "", false, plain},
                            {"EditSeparator2", "", "", true, plain},
                            {"EditSelectAll", "Select &All", "Ctrl+A", false, plain}}},
                      });
}

// Alt and a letter opens each menu, and a letter picks each item: no menu or item without one, and no
// letter twice in the same bar or menu.
void UiTest::everyMenuHasItsOwnMnemonic()
{
    const auto mnemonic = [](const QString &text) {
        const int at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    MenuBar1 bar1;
    MenuBar2 bar2;
    for (MenuBar *bar : {static_cast<MenuBar *>(&bar1), static_cast<MenuBar *>(&bar2)}) {
        QSet<QChar> titles;
        for (QAction *title : bar->actions()) {
            const QChar key = mnemonic(title->text());
            QVERIFY2(key.isLetter(), qPrintable(title->text()));
            QVERIFY2(!titles.contains(key), qPrintable(title->text()));
            titles.insert(key);
            QSet<QChar> items;
            for (QAction *item : title->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                const QChar itemKey = mnemonic(item->text());
                QVERIFY2(itemKey.isLetter(), qPrintable(item->text()));
                QVERIFY2(!items.contains(itemKey), qPrintable(item->text()));
                items.insert(itemKey);
            }
        }
    }
}

void UiTest::commandsReachTheirWindows()
{
    Running r;
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);

    r.choose(r.bar1(), "MessagesShow");
    Maintenance *images = r.app.windows().maintenanceIfOpen();
    QVERIFY(images && images->isVisible());
    QCOMPARE(images->geometry().topLeft(), QPoint(10, 70));
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    r.choose(r.bar1(), "MessagesShow");
    QCOMPARE(r.app.windows().maintenanceIfOpen(), images); // the same window, in front

    r.choose(r.bar1(), "HelpShow");
    Help *help = r.app.windows().helpIfOpen();
    QVERIFY(help && help->isVisible());
    QCOMPARE(qobject_cast<MenuBar2 *>(help->menuBar()) != nullptr, true);
    // Flashing stays off while either window is still open.
    help->close();
    r.settle();
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    QVERIFY(images->isVisible());
    r.choose(r.bar1(), "HelpShow");
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    images->close();
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    r.app.windows().helpIfOpen()->close();
    r.settle();
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);

    r.choose(r.bar1(), "CheckforUpdateCheckNow");
    SelfTest *selfTest = r.app.windows().selfTestIfOpen();
    QVERIFY(selfTest && selfTest->isVisible());
    r.choose(r.bar1(), "CheckforUpdateCheckNow");
    QCOMPARE(r.app.windows().selfTestIfOpen(), selfTest);
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<SelfTest *>(w) != nullptr; }),
             1);
}

void UiTest::printHelpFromEitherWindow()
{
    Running r;
    QTemporaryDir out;
    // From the control panel with the help window closed: made, printed, closed; Cancel prints nothing.
    r.choose(r.bar1(), "FilePrintHelp");
    r.settle();
    QCOMPARE(r.prompter.printDialogs, 1);
    QVERIFY(!r.app.windows().helpIfOpen());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);

    // From the help window: its own handler, with the same result.
    r.choose(r.bar1(), "HelpShow");
    Help *help = r.app.windows().helpIfOpen();
    r.prompter.pdf = out.filePath("from-help.pdf");
    qobject_cast<MenuBar *>(help->menuBar())->item("FilePrintHelp")->trigger();
    r.settle();
    QCOMPARE(r.prompter.printDialogs, 2);
    QVERIFY(!r.app.windows().helpIfOpen());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);
    const QString printed = pdfPages(r.prompter.pdf).join(' ');
    QVERIFY(printed.contains("Vantrel helps you explore"));
    for (const char *word : {"Dock", "alias", "Hide Vantrel"})
        QVERIFY2(!printed.contains(QLatin1String(word)), word);

    // Windows without a menu bar print with the same shortcut.
    r.app.windows().showImages();
    Maintenance *images = r.app.windows().maintenanceIfOpen();
    images->activateWindow();
    QApplication::setActiveWindow(images);
    r.prompter.pdf.clear();
    QTest::keyClick(images, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(r.prompter.printDialogs, 3);
    r.settle();
    QVERIFY(!r.app.windows().helpIfOpen());
}

void UiTest::aboutBox()
{
    Running r;
    QVERIFY(r.app.windows().commands().run(r.panel(), "CheckforUpdateAbout"));
    AboutBox *about = r.app.windows().aboutIfOpen();
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->windowTitle(), QString("About..."));
    QCOMPARE(about->size(), QSize(346, 258));
    QCOMPARE(about->StaticText1()->text(), QString("Vantrel"));
    QCOMPARE(about->StaticText1()->font().pixelSize(), 30);
    QVERIFY(about->StaticText1()->font().bold());
    QCOMPARE(about->StaticText4()->text(), BuildInfo::LongVersion());
    QCOMPARE(about->StaticText2()->text().split('\n'),
             QStringList(
                 {"Developed by", BuildInfo::Developer(), "", "Sr. Beta Tester", BuildInfo::BetaTester()}));
    QVERIFY(!about->PushButton1()->isDefault() && !about->PushButton2()->isDefault());
    about->PushButton1()->click();
    about->PushButton2()->click();
    QCOMPARE(r.prompter.opened,
             QList<QUrl>({QUrl("mailto:" + BuildInfo::AuthorEmail()), QUrl(BuildInfo::WebSite())}));
    QVERIFY(about->isVisible());
    r.app.windows().commands().run(r.panel(), "CheckforUpdateAbout");
    QCOMPARE(r.app.windows().aboutIfOpen(), about);
}

void UiTest::enablingFollowsTheFrontWindow()
{
    Running r;
    r.app.windows().showAbout();
    MenuCommands &c = r.app.windows().commands();
    for (const char *item : {"MessagesShow", "CheckforUpdateCheckNow", "HelpShow"}) {
        QVERIFY2(c.reachable(r.panel(), item), item);
        QVERIFY2(!c.reachable(r.app.windows().aboutIfOpen(), item), item);
    }
    for (const char *item : {"FilePrintHelp", "CheckforUpdateAbout"})
        QVERIFY2(c.reachable(r.app.windows().aboutIfOpen(), item), item);
    c.updateEnabled(r.bar1(), r.panel());
    QVERIFY(r.bar1()->item("HelpShow")->isEnabled());
    QVERIFY(!r.bar1()->item("EditPaste")->isEnabled()); // no text field in the control panel
}

void UiTest::quitFromTheHelpWindow()
{
    Running r;
    r.choose(r.bar1(), "HelpShow");
    QFile::remove(QDir(r.paths.preferencesFolder).filePath("vantrel.txt"));
    qobject_cast<MenuBar *>(r.app.windows().helpIfOpen()->menuBar())->item("FileQuit")->trigger();
    QVERIFY(r.app.quitting());
    QVERIFY(QFile::exists(QDir(r.paths.preferencesFolder).filePath("vantrel.txt")));
}

// Pause for 30 Minutes, 1 Hour, until Tomorrow: the title says until when, the options file keeps
// it for the next start, and it ends by itself at its time.
void UiTest::timedPausesEndByThemselves()
{
    Running r;
    const QString file = QDir(r.paths.preferencesFolder).filePath("vantreloptions.txt");
    const QDateTime before = QDateTime::currentDateTime();
    r.choose(r.bar1(), "FilePause1Hour");
    QVERIFY(r.app.pauses().userPaused());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    const qint64 left = before.secsTo(r.app.options().pausedUntil);
    QVERIFY2(left >= 3600 && left <= 3602, qPrintable(QString::number(left)));
    QVERIFY2(r.panel()->windowTitle().startsWith("Vantrel (paused until "),
             qPrintable(r.panel()->windowTitle()));
    QVERIFY(test::readFile(file).contains(
        "#Paused " + r.app.options().pausedUntil.toUTC().toString(Qt::ISODate).toUtf8()));

    r.choose(r.bar1(), "FilePauseUntilTomorrow");
    QCOMPARE(r.app.options().pausedUntil, QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    r.choose(r.bar1(), "FilePause30Minutes");
    QVERIFY(qAbs(before.secsTo(r.app.options().pausedUntil) - 1800) <= 2);

    // Resumed by hand: no pause left in the file.
    r.choose(r.bar1(), "FilePauseFlashing");
    QVERIFY(!r.app.pauses().userPaused());
    QCOMPARE(r.panel()->windowTitle(), QString("Vantrel"));
    QVERIFY(test::readFile(file).contains("#Paused False\n"));

    // One whose time comes ends by itself, and flashing goes on.
    r.app.pauses().pauseUntil(QDateTime::currentDateTime().addMSecs(300));
    QVERIFY(r.app.pauses().userPaused());
    QTRY_VERIFY_WITH_TIMEOUT(!r.app.pauses().userPaused(), 5000);
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);
    QCOMPARE(r.panel()->windowTitle(), QString("Vantrel"));
    QVERIFY(test::readFile(file).contains("#Paused False\n"));
}

// The tray's first item, its tip and its icon as the pause is shown.
void compareTray(const App &app, bool paused, const QString &tip)
{
    QTRY_VERIFY(app.tray() && app.tray()->icon());
    const QSystemTrayIcon *icon = app.tray()->icon();
    QVERIFY(icon->contextMenu() && !icon->contextMenu()->actions().isEmpty());
    QCOMPARE(icon->contextMenu()->actions().first()->text(),
             paused ? QString("&Resume Flashing") : QString("P&ause Flashing"));
    QCOMPARE(icon->toolTip(), tip);
    QCOMPARE(icon->icon().pixmap(32).toImage(), appIcon(paused).pixmap(32).toImage());
    QVERIFY(icon->icon().pixmap(32).toImage() != appIcon(!paused).pixmap(32).toImage());
}

// Pause Flashing holds until the user resumes: opening and closing the windows that pause flashing
// does not end it. Its state shows in the title and in the menu item's words.
// However often the tray is started (a watcher heard twice: registered, then the answer to the second
// question), one icon and one menu are made: a second would show twice in the panel.
void UiTest::trayIconMadeOnce()
{
    TrayIcon tray([] { return PauseView{}; });
    tray.start();
    QTRY_VERIFY(tray.icon());
    const QSystemTrayIcon *first = tray.icon();
    const QMenu *menu = first->contextMenu();
    tray.start();
    QCOMPARE(tray.icon(), first);
    QCOMPARE(tray.icon()->contextMenu(), menu);
}

void UiTest::pauseOutlastsThePausingWindows()
{
    Running r;
    compareTray(r.app, false, "Vantrel");
    r.choose(r.bar1(), "FilePauseFlashing");
    QVERIFY(r.app.pauses().userPaused());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    QCOMPARE(r.panel()->windowTitle(), QString("Vantrel (paused)"));
    QCOMPARE(r.bar1()->item("FilePauseFlashing")->text(), QString("&Resume Flashing"));
    compareTray(r.app, true, "Vantrel: flashing paused");

    r.choose(r.bar1(), "MessagesShow");
    r.app.windows().maintenanceIfOpen()->close();
    r.choose(r.bar1(), "HelpShow");
    r.app.windows().helpIfOpen()->close();
    r.settle();
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    QVERIFY(r.app.pauses().userPaused());

    // Resuming while the picture list is open waits for the list to close.
    r.choose(r.bar1(), "MessagesShow");
    r.choose(r.bar1(), "FilePauseFlashing");
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    QCOMPARE(r.panel()->windowTitle(), QString("Vantrel"));
    QCOMPARE(r.bar1()->item("FilePauseFlashing")->text(), QString("P&ause Flashing"));
    compareTray(r.app, false, "Vantrel");
    r.app.windows().maintenanceIfOpen()->close();
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);
}

void UiTest::optionsDialogSavesAndApplies()
{
    Running r;
    QCOMPARE(r.app.options(), Options()); // no file: the defaults
    whenModal<OptionsDialog>([](OptionsDialog *dialog) {
        QVERIFY(dialog->PauseOnFullScreen()->isChecked());
        QCOMPARE(dialog->IdleMinutes()->value(), 5);
        dialog->PauseOnFullScreen()->setChecked(false);
        dialog->IdleMinutes()->setValue(0);
        QCOMPARE(dialog->IdleMinutes()->text(), QString("Never"));
        dialog->PauseKey()->setKeySequence(QKeySequence("Ctrl+Alt+F8, Ctrl+X"));
        dialog->accept();
    });
    r.choose(r.bar1(), "FileOptions");
    QCOMPARE(r.app.options().pauseOnFullScreen, false);
    QCOMPARE(r.app.options().idleMinutes, 0);
    QCOMPARE(r.app.options().pauseKey, QString("Ctrl+Alt+F8"));
    QCOMPARE(test::readFile(QDir(r.paths.preferencesFolder).filePath("vantreloptions.txt")),
             QByteArray("#PauseOnFullScreen False\n#IdleMinutes 0\n#PauseKey Ctrl+Alt+F8\n#Paused False\n"));
    // The settings file keeps its seven lines: it is written at quit only, and never with these.
    QVERIFY(!QFile::exists(QDir(r.paths.preferencesFolder).filePath("vantrel.txt")));

    // Cancel changes nothing.
    whenModal<OptionsDialog>([](OptionsDialog *dialog) {
        dialog->PauseOnFullScreen()->setChecked(true);
        dialog->reject();
    });
    r.choose(r.bar1(), "FileOptions");
    QCOMPARE(r.app.options().pauseOnFullScreen, false);
}

// The dialog's "Where and when" group writes its lines, and they take effect at once: the period drawn
// within its spread, the title waiting outside the hours. A dialog with no weekday chosen stays open.
void UiTest::whereAndWhenOptions()
{
    Running r;
    // Two hours from now, for an hour: outside the hours now, whatever the time of the run.
    const QTime now = QTime::currentTime();
    const QTime from(now.addSecs(2 * 3600).hour(), 0), to = from.addSecs(3600);
    whenModal<OptionsDialog>([&](OptionsDialog *dialog) {
        QCOMPARE(dialog->Placement()->currentIndex(), 0);
        QCOMPARE(dialog->PeriodVariation()->text(), QString("Not at all"));
        QVERIFY(!dialog->OnlyBetween()->isChecked());
        QVERIFY(!dialog->ActiveFrom()->isEnabled());
        for (int day = 0; day < 7; ++day)
            QVERIFY(dialog->ActiveDay(day)->isChecked());
        QVERIFY(dialog->DaysProblem()->isHidden());

        dialog->Placement()->setCurrentIndex(1);
        dialog->Monitors()->setCurrentIndex(dialog->Monitors()->findText("Every monitor at once"));
        dialog->PeriodVariation()->setValue(30);
        dialog->OnlyBetween()->setChecked(true);
        QVERIFY(dialog->ActiveFrom()->isEnabled());
        dialog->ActiveFrom()->setTime(from);
        dialog->ActiveTo()->setTime(to);
        for (int day = 0; day < 7; ++day)
            dialog->ActiveDay(day)->setChecked(false);
        dialog->accept();
        QVERIFY2(dialog->isVisible(), "accepted with no day to flash on");
        QVERIFY(!dialog->DaysProblem()->isHidden());
        for (int day = 0; day < 7; ++day)
            dialog->ActiveDay(day)->setChecked(true);
        QVERIFY(dialog->DaysProblem()->isHidden());
        dialog->accept();
    });
    r.choose(r.bar1(), "FileOptions");
    const QByteArray file = test::readFile(QDir(r.paths.preferencesFolder).filePath("vantreloptions.txt"));
    for (const QByteArray &line : {QByteArray("\n#PeriodVariation 30\n"),
                                   "\n#ActiveHours " + from.toString("HH:mm").toLatin1() + "-" +
                                       to.toString("HH:mm").toLatin1() + "\n",
                                   QByteArray("\n#Placement Random\n"), QByteArray("\n#Monitors All\n")})
        QVERIFY2(file.contains(line), file.constData());
    QVERIFY2(!file.contains("#ActiveDays"), file.constData()); // every day is the default
    // Today, or tomorrow when the hour is past midnight.
    const QString title = r.panel()->windowTitle();
    QVERIFY2(title.startsWith("Vantrel (waiting until ") && title.endsWith(from.toString("HH:mm") + ")"),
             qPrintable(title));

    // Each countdown drawn within ±30 % of the slider's period, not all the same; the read-out unchanged.
    ModeTimer *timer = r.panel()->PictureFlashTimer();
    const int period = timer->period();
    QSet<qint64> seconds;
    for (int i = 0; i < 20; ++i) {
        timer->setPeriod(period);
        const qint64 left = timer->nsecsLeft();
        QVERIFY2(left >= qint64(period) * 700'000 - 100'000'000 && left <= qint64(period) * 1'300'000,
                 qPrintable(QString::number(left)));
        seconds.insert(left / 100'000'000);
    }
    QVERIFY2(seconds.size() > 3, qPrintable(QString::number(seconds.size())));
    QCOMPARE(timer->period(), period);

    // Back to every hour of the day: the title is the program's name alone. The first monitor choice,
    // taken from another, is kept like any other.
    QCOMPARE(r.app.options().monitors, MonitorMode::All);
    whenModal<OptionsDialog>([](OptionsDialog *dialog) {
        QCOMPARE(dialog->Placement()->currentIndex(), 1);
        QCOMPARE(dialog->Monitors()->currentText(), QString("Every monitor at once"));
        QVERIFY(dialog->OnlyBetween()->isChecked());
        dialog->OnlyBetween()->setChecked(false);
        dialog->PeriodVariation()->setValue(0);
        dialog->Monitors()->setCurrentIndex(0);
        QCOMPARE(dialog->Monitors()->currentText(), QString("The main monitor"));
        dialog->accept();
    });
    r.choose(r.bar1(), "FileOptions");
    QCOMPARE(r.panel()->windowTitle(), QString("Vantrel"));
    QCOMPARE(r.app.options().monitors, MonitorMode::Main);
    QVERIFY(!test::readFile(QDir(r.paths.preferencesFolder).filePath("vantreloptions.txt"))
                 .contains("#Monitors"));
    timer->setPeriod(period);
    QVERIFY(timer->nsecsLeft() > qint64(period) * 1'000'000 - 100'000'000);
}

// The phrases are kept in their file as they are edited in the Words window, and what Options says of
// words reaches the flashes: which kind, and how a phrase looks. A colour that is none keeps the dialog.
void UiTest::wordsAndTheirLook()
{
    Running r;
    const QString wordsFile = QDir(r.paths.preferencesFolder).filePath("vantrelwords.txt");
    whenModal<OptionsDialog>([](OptionsDialog *dialog) {
        QCOMPARE(dialog->FlashContentChoice()->currentText(), QString("Pictures only"));
        QCOMPARE(dialog->PhraseFont()->currentIndex(), 0);
        QCOMPARE(dialog->PhraseSize()->value(), 72);
        QVERIFY(dialog->PhraseBold()->isChecked());
        QCOMPARE(dialog->PhraseColour()->currentText(), QString("#ffffff"));
        QCOMPARE(dialog->PhraseOutline()->currentText(), QString("#000000"));
        // The swatch shown is the colour's own: its item is the current one, one of its own when typed.
        QComboBox *outline = dialog->PhraseOutline();
        QCOMPARE(outline->currentIndex(), outline->findText("#000000"));
        outline->setEditText("#123456");
        QCOMPARE(outline->itemText(outline->currentIndex()), QString("#123456"));
        outline->setEditText("#000000");
        QCOMPARE(outline->currentIndex(), outline->findText("#000000"));
        dialog->FlashContentChoice()->setCurrentIndex(2);
        dialog->PhraseSize()->setValue(48);
        dialog->PhraseColour()->setCurrentText("#ffff0");
        dialog->accept();
        QVERIFY2(dialog->isVisible(), "accepted with a colour that is none");
        QVERIFY(!dialog->ColourProblem()->isHidden());
        // Typed key by key: the three figures on the way are not taken for a colour of three.
        dialog->PhraseColour()->lineEdit()->clear();
        QTest::keyClicks(dialog->PhraseColour(), "#abcdef");
        QCOMPARE(dialog->PhraseColour()->currentText(), QString("#abcdef"));
        QVERIFY(dialog->ColourProblem()->isHidden());
        dialog->accept();
    });
    r.choose(r.bar1(), "FileOptions");
    const QByteArray options = test::readFile(QDir(r.paths.preferencesFolder).filePath("vantreloptions.txt"));
    for (const char *line : {"\n#FlashContent Both\n", "\n#PhraseSize 48\n", "\n#PhraseColour #abcdef\n"})
        QVERIFY2(options.contains(line), options.constData());
    for (const char *key : {"#PhraseOutline", "#PhraseBold", "#PhraseFont"})
        QVERIFY2(!options.contains(key), options.constData()); // defaults stay unwritten

    r.choose(r.bar1(), "MessagesWords");
    WordsWindow *words = r.app.windows().wordsIfOpen();
    QVERIFY(words && words->isVisible());
    QCOMPARE(words->windowTitle(), QString("Words"));
    QCOMPARE(words->counts()->text(), QString("0 phrases, 0 checked"));
    QVERIFY(!words->addButton()->isEnabled());
    const QString arabic = QString::fromUtf8("نفس عميق");
    for (const QString &phrase : {QString("Breathe"), arabic}) {
        words->newPhrase()->setText(phrase);
        words->addButton()->click();
    }
    QCOMPARE(test::readFile(wordsFile), ("Breathe\t1\n" + arabic + "\t1\n").toUtf8());
    words->list()->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(test::readFile(wordsFile), ("Breathe\t1\n" + arabic + "\t0\n").toUtf8());
    QCOMPARE(words->counts()->text(), QString("2 phrases, 1 checked"));

    // The flashes take the checked phrases, in the look chosen.
    const FlashInputs inputs = r.app.overlay()->currentInputs();
    QCOMPARE(inputs.content, FlashContent::Both);
    QCOMPARE(inputs.phrases, QStringList{"Breathe"});
    QCOMPARE(inputs.phraseStyle.pointSize, 48);
    QCOMPARE(inputs.phraseStyle.fill, QColor(0xab, 0xcd, 0xef));

    // Moved, then emptied by an edit: gone from the list and the file.
    words->list()->setCurrentRow(1);
    words->moveSelected(-1);
    QCOMPARE(test::readFile(wordsFile), (arabic + "\t0\nBreathe\t1\n").toUtf8());
    words->list()->item(1)->setText("   ");
    QTRY_COMPARE(words->list()->count(), 1);
    QCOMPARE(test::readFile(wordsFile), (arabic + "\t0\n").toUtf8());
    QCOMPARE(r.app.overlay()->currentInputs().phrases, QStringList());
    words->list()->setCurrentRow(0);
    words->removeButton()->click();
    QCOMPARE(test::readFile(wordsFile), QByteArray());
    QCOMPARE(words->counts()->text(), QString("0 phrases, 0 checked"));
}

// The Words window from the keyboard alone: typing goes into the field for a new phrase at once, Tab
// runs through what can be used left to right and top to bottom, and Escape, Ctrl+W and Close close
// it, an edit under way kept as closing keeps it.
void UiTest::wordsWindowFromTheKeyboard()
{
    Running r;
    const QString wordsFile = QDir(r.paths.preferencesFolder).filePath("vantrelwords.txt");
    const auto open = [&] {
        r.choose(r.bar1(), "MessagesWords");
        WordsWindow *words = r.app.windows().wordsIfOpen();
        QApplication::setActiveWindow(words);
        return words;
    };
    WordsWindow *words = open();
    QVERIFY(words && words->isVisible());
    for (const char *phrase : {"Breathe", "Relax", "Now"}) {
        QCOMPARE(QApplication::focusWidget(), words->newPhrase());
        QTest::keyClicks(QApplication::focusWidget(), phrase);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(test::readFile(wordsFile), QByteArray("Breathe\t1\nRelax\t1\nNow\t1\n"));

    // Every button usable: the middle phrase selected, something typed to add.
    words->list()->setCurrentRow(1);
    words->newPhrase()->setText("Still");
    auto *close = words->findChild<QPushButton *>("Close");
    QVERIFY(close && close->isVisible());
    words->list()->setFocus();
    QList<QWidget *> stops{words->list()};
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == stops.first())
            break;
        stops.append(QApplication::focusWidget());
    }
    QStringList names;
    for (QWidget *w : stops) {
        const auto *b = qobject_cast<QPushButton *>(w);
        names << (b ? b->text() : w->objectName());
    }
    QCOMPARE(names.join(", "), QString("Phrases, NewPhrase, &Add, Move &Up, Move &Down, &Remove, &Close"));
    // Each stop on screen, below or to the right of the one before.
    for (int i = 1; i < stops.size(); ++i) {
        QVERIFY2(stops[i]->isVisible() && stops[i]->width() > 0, qPrintable(names[i]));
        const QRect before(stops[i - 1]->mapTo(words, QPoint()), stops[i - 1]->size());
        const QRect here(stops[i]->mapTo(words, QPoint()), stops[i]->size());
        QVERIFY2(here.top() >= before.bottom() ||
                     (here.top() < before.bottom() && here.left() > before.left()),
                 qPrintable(names[i]));
    }

    // Escape while a phrase is edited ends the edit only; then it closes the window.
    QListWidgetItem *relax = words->list()->item(1);
    words->list()->editItem(relax);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor) && editor != words->newPhrase());
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(words->isVisible());
    QCOMPARE(relax->text(), QString("Relax"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!words->isVisible());
    r.settle();
    QVERIFY(!r.app.windows().wordsIfOpen());

    // Ctrl+W in the middle of an edit: closed, the edit saved as the close box saves it.
    words = open();
    words->list()->editItem(words->list()->item(1));
    editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor) && editor != words->newPhrase());
    qobject_cast<QLineEdit *>(editor)->selectAll();
    QTest::keyClicks(editor, "Calm");
    QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!words->isVisible());
    QCOMPARE(test::readFile(wordsFile), QByteArray("Breathe\t1\nCalm\t1\nNow\t1\n"));
    r.settle();
    QVERIFY(!r.app.windows().wordsIfOpen());

    // And the Close button, reached from the keyboard.
    words = open();
    close = words->findChild<QPushButton *>("Close");
    QVERIFY(close);
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Space);
    QVERIFY(!words->isVisible());
}

// A phrase holds kMostPhraseCharacters at most: the window says so of a longer one in the field before
// it is added, adds its first ones only, and cuts one made longer in place with a word of why.
void UiTest::longPhrasesInTheWordsWindow()
{
    QString paragraph;
    while (paragraph.size() < 10'000)
        paragraph += "one more word ";
    // In the file at the start: told, cut for the flashes and the window, the file left as it is.
    const QByteArray before = ("Breathe\t1\n" + paragraph + "\t1\n").toUtf8();
    Running r([&](const Paths &paths) {
        test::writeFile(QDir(paths.preferencesFolder).filePath("vantrelwords.txt"), before);
        test::writeFile(QDir(paths.preferencesFolder).filePath("vantreloptions.txt"),
                        "#FlashContent Words\n");
    });
    const QString wordsFile = QDir(r.paths.preferencesFolder).filePath("vantrelwords.txt");
    const QStringList told = r.prompter.texts().filter("longer than");
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QString::number(kMostPhraseCharacters)) &&
                 told[0].contains(QDir::toNativeSeparators(wordsFile)),
             qPrintable(told[0]));
    QCOMPARE(test::readFile(wordsFile), before);
    const QStringList flashed = r.app.overlay()->currentInputs().phrases;
    QCOMPARE(flashed.size(), 2);
    QVERIFY(flashed[1].size() <= kMostPhraseCharacters && paragraph.startsWith(flashed[1]));
    r.choose(r.bar1(), "MessagesWords");
    WordsWindow *words = r.app.windows().wordsIfOpen();
    QCOMPARE(words->list()->item(1)->text(), paragraph);
    QCOMPARE(test::readFile(wordsFile), before);
    words->list()->setCurrentRow(0);
    words->removeButton()->click();
    words->removeButton()->click();
    QCOMPARE(test::readFile(wordsFile), QByteArray());

    // Typed or pasted in the window.
    auto *notice = words->findChild<QLabel *>("TooLong");
    QVERIFY(notice);
    QVERIFY(notice->isHidden());
    words->newPhrase()->setText(paragraph.left(kMostPhraseCharacters));
    QVERIFY(notice->isHidden());
    words->newPhrase()->setText(paragraph);
    QVERIFY(!notice->isHidden());
    QVERIFY2(notice->text().contains(QString::number(kMostPhraseCharacters)), qPrintable(notice->text()));
    words->addButton()->click();
    QVERIFY(notice->isHidden());
    const QString added = words->list()->item(0)->text();
    QVERIFY2(added.size() <= kMostPhraseCharacters && added.size() > kMostPhraseCharacters * 4 / 5,
             qPrintable(QString::number(added.size())));
    QVERIFY(paragraph.startsWith(added));
    QCOMPARE(test::readFile(wordsFile), (added + "\t1\n").toUtf8());

    words->list()->item(0)->setText(paragraph);
    QCOMPARE(words->list()->item(0)->text(), added);
    QVERIFY(!notice->isHidden());
    QCOMPARE(test::readFile(wordsFile), (added + "\t1\n").toUtf8());
    const FlashInputs inputs = r.app.overlay()->currentInputs();
    QVERIFY(std::all_of(inputs.phrases.begin(), inputs.phrases.end(),
                        [](const QString &p) { return p.size() <= kMostPhraseCharacters; }));

    // One letter longer than a phrase holds would be cut to nothing: neither an edit nor Add takes it.
    const QString marked = "e" + QString(QChar(0x0301)).repeated(kMostPhraseCharacters + 5);
    words->list()->item(0)->setText(marked);
    r.settle();
    QCOMPARE(words->list()->count(), 1);
    QCOMPARE(words->list()->item(0)->text(), added);
    QVERIFY2(notice->text().contains("left as it was"), qPrintable(notice->text()));
    QCOMPARE(test::readFile(wordsFile), (added + "\t1\n").toUtf8());
    words->newPhrase()->setText(marked);
    QVERIFY2(notice->text().contains("cannot be added"), qPrintable(notice->text()));
    words->addButton()->click();
    QCOMPARE(words->list()->count(), 1);
    QCOMPARE(words->newPhrase()->text(), marked);
    QCOMPARE(test::readFile(wordsFile), (added + "\t1\n").toUtf8());
    QCOMPARE(r.app.overlay()->currentInputs().phrases, QStringList{added});
}

// A long line the user wrote by hand is theirs: changes in Words to other phrases, or to its check
// box, save it as it was, every character of it.
void UiTest::untouchedLongPhrasesAreSavedWhole()
{
    QString line;
    for (int i = 0; line.size() < 1000; ++i)
        line += QString::number(i % 10);
    line = line.left(1000);
    Running r([&](const Paths &paths) {
        test::writeFile(QDir(paths.preferencesFolder).filePath("vantrelwords.txt"),
                        ("Breathe\t1\n" + line + "\t1\n").toUtf8());
        test::writeFile(QDir(paths.preferencesFolder).filePath("vantreloptions.txt"),
                        "#FlashContent Words\n");
    });
    const QString wordsFile = QDir(r.paths.preferencesFolder).filePath("vantrelwords.txt");
    const QStringList told = r.prompter.texts().filter("longer than");
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains("whole"), qPrintable(told[0]));
    r.choose(r.bar1(), "MessagesWords");
    WordsWindow *words = r.app.windows().wordsIfOpen();
    QVERIFY(words);
    QCOMPARE(words->list()->count(), 2);

    words->list()->item(0)->setText("Breathe out");
    QCOMPARE(test::readFile(wordsFile), ("Breathe out\t1\n" + line + "\t1\n").toUtf8());
    words->list()->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(test::readFile(wordsFile), ("Breathe out\t1\n" + line + "\t0\n").toUtf8());
    words->list()->item(1)->setCheckState(Qt::Checked);
    words->list()->setCurrentRow(0);
    words->moveSelected(1);
    QCOMPARE(test::readFile(wordsFile), (line + "\t1\nBreathe out\t1\n").toUtf8());
    QCOMPARE(r.app.phrases().at(0).text, line);
    // Flashed as far as a phrase goes.
    const QStringList flashed = r.app.overlay()->currentInputs().phrases;
    QCOMPARE(flashed.size(), 2);
    QCOMPARE(flashed[0], line.left(kMostPhraseCharacters));
}

void UiTest::helpAndAboutCloseFromTheKeyboard_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("help, Ctrl+W") << "help" << int(Qt::Key_W) << int(Qt::ControlModifier);
    QTest::newRow("help, Escape") << "help" << int(Qt::Key_Escape) << 0;
    QTest::newRow("about, Return") << "about" << int(Qt::Key_Return) << 0;
    QTest::newRow("about, Enter") << "about" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("about, Escape") << "about" << int(Qt::Key_Escape) << 0;
}

void UiTest::helpAndAboutCloseFromTheKeyboard()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Running r;
    QWidget *w = nullptr;
    if (window == "help") {
        r.choose(r.bar1(), "HelpShow");
        w = r.app.windows().helpIfOpen();
    } else {
        r.app.windows().showAbout();
        w = r.app.windows().aboutIfOpen();
    }
    QVERIFY(w && w->isVisible());
    QApplication::setActiveWindow(w);
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QVERIFY(focus->window() == w);
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!w->isVisible());
    r.settle();
    QVERIFY(window == "help" ? !r.app.windows().helpIfOpen() : !r.app.windows().aboutIfOpen());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);
    QCOMPARE(r.prompter.opened, QList<QUrl>()); // Enter on About sends no mail
}

// Checked in the Options dialog, the desktop's autostart folder holds an entry that starts this very
// program; unchecked, it is gone. A desktop that switched it off (Hidden=true) shows it unchecked.
void UiTest::startAtLogin()
{
    Running r;
    const QString entry = QDir(r.paths.preferencesFolder).filePath("autostart/vantrel.desktop");
    const auto answer = [](bool expected, bool wanted) {
        whenModal<OptionsDialog>([=](OptionsDialog *dialog) {
            QCOMPARE(dialog->StartAtLogin()->isChecked(), expected);
            dialog->StartAtLogin()->setChecked(wanted);
            dialog->accept();
        });
    };
    answer(false, true);
    r.choose(r.bar1(), "FileOptions");
    const QByteArray written = test::readFile(entry);
    QVERIFY2(written.contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"),
             written.constData());
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate did not run");
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

    answer(true, false);
    r.choose(r.bar1(), "FileOptions");
    QVERIFY(!QFile::exists(entry));

    test::writeFile(entry, written + "Hidden=true\n");
    answer(false, false);
    r.choose(r.bar1(), "FileOptions");
    QVERIFY(QFile::exists(entry)); // unchanged, as it was not asked to change
    QVERIFY(r.prompter.texts().isEmpty());
}

// Each control of the Options dialog has its own Alt key, and no label shows its '&' as text.
void UiTest::optionsDialogKeys()
{
    OptionsDialog dialog(Options{});
    QSet<QChar> keys;
    const auto take = [&](const QString &text) {
        const int at = text.indexOf('&');
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        const QChar key = text.at(at + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys.insert(key);
    };
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().contains('&')) {
            QVERIFY2(label->buddy(), qPrintable(label->text()));
            take(label->text());
        }
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        if (button->text().contains('&'))
            take(button->text());
    QVERIFY(keys.size() >= 5);
}

// A global key is taken from every program: the dialog refuses a bare key with a message, and Enter
// and Escape typed into the key's field act on the dialog instead of becoming the key.
void UiTest::pauseKeyHoldsAModifier()
{
    OptionsDialog dialog(Options{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QKeySequenceEdit *edit = dialog.PauseKey();
    edit->setFocus();
    QWidget *field = QApplication::focusWidget();
    QVERIFY(field);

    QTest::keyClick(field, Qt::Key_Space);
    QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), QString("Space"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(dialog.isVisible(), "OK took Space alone as the pause key");
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.PauseKeyProblem()->isVisible());
    QVERIFY2(dialog.PauseKeyProblem()->text().contains("Space alone"),
             qPrintable(dialog.PauseKeyProblem()->text()));
    QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText),
             QString("Space")); // Return was no key

    edit->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!dialog.PauseKeyProblem()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.options().pauseKey, QString("Ctrl+Alt+P"));

    OptionsDialog again(Options{});
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.PauseKey()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!again.isVisible());
    QCOMPARE(again.result(), int(QDialog::Rejected));
}

// With no picture at all, the first run says how to add the samples as the command can be typed where
// the program was started: the plain name only when that name on PATH is this very program.
void UiTest::firstRunNamesTheCommandAsItCanBeTyped()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QFileInfo started(program);
    const QString before = QDir::currentPath();
    const QByteArray oldPath = qgetenv("PATH");
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(before);
        qputenv("PATH", oldPath);
    });
    QTemporaryDir bin, elsewhere;
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const auto told = [] {
        const QString text =
            FolderSync::noValidFilesMessage("/home/you/Documents/QivPictures", KeyPlatform::Other);
        return text.mid(text.lastIndexOf("run: ") + 5);
    };
    // Started from the folder above its own (as build/vantrel from the source folder).
    QVERIFY(QDir::setCurrent(started.dir().filePath("..")));
    QCOMPARE(told(), started.dir().dirName() + '/' + started.fileName() + " --add-samples");
    QVERIFY(QDir::setCurrent(started.path()));
    QCOMPARE(told(), "./" + started.fileName() + " --add-samples");
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QCOMPARE(told(), program + " --add-samples");
    // A vantrel on PATH that is some other program is not this one.
    test::writeFile(bin.filePath("vantrel"), "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(bin.filePath("vantrel"), QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(told(), program + " --add-samples");
    // The one on PATH is this program (a link to it, as /usr/bin/vantrel may be).
    QVERIFY(QFile::remove(bin.filePath("vantrel")));
    QVERIFY(QFile::link(program, bin.filePath("vantrel")));
    QCOMPARE(told(), QString("vantrel --add-samples"));

    // A path the shell would split or read is quoted.
    QCOMPARE(FolderSync::samplesCommand("/home/a b/it's/vantrel", QString(), "/tmp"),
             QString("'/home/a b/it'\\''s/vantrel' --add-samples"));
}

// vantrel --help fits an 80-column terminal: a long description goes on under its own column, and
// nothing of it is lost.
void UiTest::helpOnTheCommandLineFitsATerminal()
{
    const QString help = CommandLine::helpText();
    const QStringList lines = help.split('\n');
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("%1 columns: %2").arg(line.size()).arg(line)));
    // --status, its description whole, the lines after its first one under the description column.
    const int at = int(lines.indexOf(QRegularExpression("^  --status +Show the session.*")));
    QVERIFY2(at >= 0, qPrintable(help));
    const int column = int(lines[at].indexOf("Show"));
    QString description = lines[at].mid(column);
    for (int i = at + 1; i < lines.size() && lines[i].startsWith(QString(column, ' ')); ++i) {
        QVERIFY(!lines[i].at(column).isSpace());
        description += ' ' + lines[i].mid(column);
    }
    QCOMPARE(description, QString("Show the session, how pictures would reach the screen and what tells of a "
                                  "lock, a screen saver, idleness and full screen, and end."));
    for (const char *option : {"--help", "--version", "--pictures-folder", "--add-samples", "--status",
                               "-platformpluginpath <value>", "-sync"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(
        help.simplified().contains("Without options it starts, or brings forward the control panel of the "
                                   "copy already running on this display."));
}

void UiTest::autostartExec_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("tryExec"); // a plain string value: never quoted, only escaped
    QTest::newRow("installed") << "/usr/bin/vantrel"
                               << "/usr/bin/vantrel"
                               << "/usr/bin/vantrel";
    QTest::newRow("space") << "/home/a b/vantrel"
                           << "\"/home/a b/vantrel\""
                           << "/home/a b/vantrel";
    QTest::newRow("line break, which would end the entry's line") << "/opt/a\nb/vantrel"
                                                                  << "\"/opt/a\\nb/vantrel\""
                                                                  << "/opt/a\\nb/vantrel";
    QTest::newRow("percent, which begins a field code") << "/opt/100%/vantrel"
                                                        << "\"/opt/100%%/vantrel\""
                                                        << "/opt/100%/vantrel";
    QTest::newRow("quote, dollar, backquote, backslash") << "/opt/x\"$`\\/vantrel"
                                                         << "\"/opt/x\\\\\"\\\\$\\\\`\\\\\\\\/vantrel\""
                                                         << "/opt/x\"$`\\\\/vantrel";
}

// The entry starts the program by its path, and names that path in TryExec, so that once the program
// is removed (apt remove leaves the user's autostart entry) the desktop skips the entry rather than
// fail at every login. The whole entry passes the freedesktop validator.
void UiTest::autostartExec()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QFETCH(QString, tryExec);
    QCOMPARE(Autostart::execArgument(program), exec);
    const QByteArray entry = Autostart::entry(program);
    const QList<QByteArray> lines = entry.split('\n');
    QVERIFY2(lines.contains("Exec=" + exec.toUtf8()), entry.constData());
    QVERIFY2(lines.contains("TryExec=" + tryExec.toUtf8()), entry.constData());

    QTemporaryDir folder;
    QVERIFY(Autostart::set(folder.path(), true, program));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {Autostart::filePath(folder.path())});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
             validate.readAll().constData());
}

// A named pipe where the autostart entry would be: Options opens at once, reading it as not there.
void UiTest::autostartFileNeverWaits()
{
    QTemporaryDir config;
    QVERIFY(QDir().mkpath(config.filePath("autostart")));
    QCOMPARE(::mkfifo(QFile::encodeName(Autostart::filePath(config.path())).constData(), 0600), 0);
    // On a thread of its own, so that a read that waits for a writer fails the test instead of hanging
    // it.
    auto done = std::make_shared<std::atomic<int>>(-1);
    std::thread([done, path = config.path()] { *done = Autostart::isOn(path) ? 1 : 0; }).detach();
    QVERIFY2(QTest::qWaitFor([&] { return *done >= 0; }, 5000),
             "reading the autostart entry waits on a pipe");
    QCOMPARE(done->load(), 0);

    // An entry that cannot be removed (here a folder in its place, which even root cannot unlink) is
    // told as a failure, with the reason, never as done.
    const QString entry = Autostart::filePath(config.path());
    QVERIFY(QFile::remove(entry));
    QVERIFY(QDir().mkpath(entry + "/inside"));
    QString error;
    QVERIFY(!Autostart::set(config.path(), false, "/usr/bin/vantrel", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(entry).isDir());
}

// Temporary files that interrupted saves of the settings, the list, the words and the autostart entry
// left go at the next start; an options file that cannot be saved is told, with the reason, on the screen and
// on standard error.
void UiTest::leftoversGoAndFailedSavesAreTold()
{
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
    const QDir prefs(paths.preferencesFolder);
    const QStringList leftovers{Autostart::filePath(paths.preferencesFolder) + ".Ab3dE9",
                                prefs.filePath(Settings::fileName()) + ".x1Y2z3",
                                paths.listFile() + ".Qq0000",
                                prefs.filePath(WordsFile::fileName()) + ".w0rds1"};
    for (const QString &leftover : leftovers) {
        test::writeFile(leftover, "half a save\n");
        QFile old(leftover);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(
            old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // The options file's place is taken by a folder: no save can replace it.
    QVERIFY(QDir().mkpath(Options::filePath(paths.preferencesFolder)));
    test::RecordingPrompter prompter;
    App app{paths, prompter};
    app.setStartTime(QDateTime::currentDateTime());
    app.Event_Open();
    for (const QString &leftover : leftovers)
        QVERIFY2(!QFile::exists(leftover), qPrintable(leftover));
    prompter.shown.clear();
    Options changed = app.options();
    changed.idleMinutes = 9;
    app.applyOptions(changed);
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY2(prompter.shown[0].text.startsWith("Vantrel could not save " +
                                               Options::filePath(paths.preferencesFolder)),
             qPrintable(prompter.shown[0].text));
    QVERIFY2(!prompter.shown[0].text.contains("unknown error"), qPrintable(prompter.shown[0].text));
    QCOMPARE(app.options().idleMinutes, 9); // it holds until the program ends
}

// A line of the options file that cannot be used is told at the start; a pause whose time is up is over,
// in the file too, and flashing goes on.
void UiTest::startTellsWhatTheOptionsFileGetsWrong()
{
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
    // Seven lines that cannot be used, by hand in any case, among good ones.
    const QList<std::pair<QString, QString>> bad{
        {"#Monitors Left", "Main is used"},
        {"#placement corner", "Centre is used"},
        {"#PeriodVariation lots", "not varied"},
        {"#ActiveHours 09:00:00-17:00", "allowed all day"},
        {"#ActiveDays Mon,Funday", "allowed every day"},
        {"#PhraseSize 4", "72 is used"},
        {"#PhraseColour yellow", "#ffffff is used"},
    };
    QByteArray file = "#Paused 2020-01-01T00:00:00Z\n#IdleMinutes 7\n";
    for (const auto &[line, fallback] : bad)
        file += line.toUtf8() + "\n";
    test::writeFile(Options::filePath(paths.preferencesFolder), file + "#FlashContent Both\n");
    test::RecordingPrompter prompter;
    App app{paths, prompter};
    app.Event_Open();
    // One message that waits for nobody, not a box for each; in it each line as written, with the
    // default used instead.
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(prompter.shown[0].notice);
    const QString told = prompter.shown[0].text;
    QVERIFY2(told.contains("vantreloptions.txt"), qPrintable(told));
    const QStringList toldLines = told.split('\n');
    for (const auto &[line, fallback] : bad)
        QVERIFY2(toldLines.filter(line).size() == 1 && toldLines.filter(line)[0].startsWith(line) &&
                     toldLines.filter(line)[0].contains(fallback),
                 qPrintable(line + " in:\n" + told));
    QCOMPARE(app.options().monitors, MonitorMode::Main);
    QCOMPARE(app.options().idleMinutes, 7);
    QCOMPARE(app.options().content, FlashContent::Both);
    QVERIFY(!app.options().paused);
    const QByteArray saved = test::readFile(Options::filePath(paths.preferencesFolder));
    QVERIFY2(saved.contains("\n#Paused False\n") && !saved.contains("2020"), saved.constData());
    QCOMPARE(app.windows().window1IfOpen()->PictureFlashTimer()->mode(), ModeTimer::Mode::Multiple);
}

// A flash still waiting for its picture when the user pauses is given up there and then, rather than
// left to come once the picture is made.
void UiTest::pauseGivesUpAFlashWaitingForItsPicture()
{
    Running r;
    MyOverlay *overlay = r.app.overlay();
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->preparing() && overlay->preparedForNow(), 20000);
    QSlider *darkness = r.panel()->Slider3();
    darkness->setValue(darkness->value() == darkness->maximum() ? darkness->minimum() : darkness->maximum());
    emit r.panel()->PictureFlashTimer()->action(); // the picture made ahead was for the old darkness
    QVERIFY(overlay->owesFlash());
    r.choose(r.bar1(), "FilePauseFlashing");
    QVERIFY(!overlay->owesFlash());
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Off);
    r.choose(r.bar1(), "FilePauseFlashing");
    QCOMPARE(r.flashMode(), ModeTimer::Mode::Multiple);
}

// Every colour offered for the phrases, white on a light list and black on a dark one too, shows as
// a square with an edge that stands out from the list (3:1 at least), its colour inside.
void UiTest::colourSwatchesStandOut()
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    QPalette dark = QApplication::style()->standardPalette();
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(0x2a, 0x2a, 0x2a));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        dark.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    for (const QPalette &palette : {QApplication::style()->standardPalette(), dark}) {
        QApplication::setPalette(palette);
        OptionsDialog dialog(Options{});
        for (QComboBox *box : {dialog.PhraseColour(), dialog.PhraseOutline()}) {
            QVERIFY(box->count() >= 8);
            for (int i = 0; i < box->count(); ++i) {
                const QImage swatch = box->itemIcon(i).pixmap(16, 16).toImage();
                QVERIFY(!swatch.isNull());
                const QColor colour = QColor::fromString(box->itemText(i));
                QCOMPARE(QColor(swatch.pixel(swatch.rect().center())), colour);
                for (const QColor &behind : {palette.color(QPalette::Base), palette.color(QPalette::Button)})
                    for (const QPoint edge :
                         {swatch.rect().topLeft(), swatch.rect().bottomRight(), QPoint(swatch.width() / 2, 0),
                          QPoint(0, swatch.height() / 2)}) {
                        const QColor at = swatch.pixelColor(edge);
                        QVERIFY2(
                            at.alpha() == 255 && contrast(at, behind) >= 3,
                            qPrintable(QStringLiteral("%1: its edge %2 on %3")
                                           .arg(box->itemText(i), at.name(QColor::HexArgb), behind.name())));
                    }
            }
        }
    }
}

void UiTest::optionsDialogKeepsWhatItIsGiven_data()
{
    QTest::addColumn<QByteArray>("lines"); // after the four lines always written
    QTest::addColumn<QString>("from");     // the hours shown, "" when every hour
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("font"); // the family shown, "" for the desktop's
    QTest::newRow("nothing but the defaults") << QByteArray() << ""
                                              << ""
                                              << "";
    QTest::newRow("working hours") << QByteArray("#ActiveHours 07:45-18:20\n") << "07:45"
                                   << "18:20"
                                   << "";
    QTest::newRow("night hours on some days")
        << QByteArray("#ActiveHours 22:30-06:15\n#ActiveDays Mon,Wed,Sat\n") << "22:30"
        << "06:15"
        << "";
    QTest::newRow("a font this desktop lacks") << QByteArray("#PhraseFont No Such Face 7\n") << ""
                                               << ""
                                               << "No Such Face 7";
    QTest::newRow("every line set by hand")
        << QByteArray("#FlashContent Both\n#Monitors InTurn\n#PeriodVariation 25\n#ActiveHours 13:05-14:55\n"
                      "#ActiveDays Tue,Sun\n#Placement Random\n#PhraseFont Missing Sans\n#PhraseSize 40\n"
                      "#PhraseBold False\n#PhraseColour #12ab34\n#PhraseOutline #fedcba\n#ALineOfLater 1\n")
        << "13:05"
        << "14:55"
        << "Missing Sans";
}

// Opened and closed with OK and nothing changed, the dialog leaves the options file as the user set
// it by hand, hours and a font the desktop lacks included, having shown what the file says.
void UiTest::optionsDialogKeepsWhatItIsGiven()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, font);
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
    const QByteArray file = "#PauseOnFullScreen True\n#IdleMinutes 5\n#PauseKey\n#Paused False\n" + lines;
    test::writeFile(Options::filePath(paths.preferencesFolder), file);
    test::RecordingPrompter prompter;
    App app{paths, prompter};
    app.Event_Open();
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.texts().join('\n')));
    // Read, then OK at once, so that what OK does is seen whatever was shown.
    bool answered = false, between = false;
    QString shownFrom, shownTo, shownFont, fontText;
    whenModal<OptionsDialog>([&](OptionsDialog *dialog) {
        between = dialog->OnlyBetween()->isChecked();
        shownFrom = dialog->ActiveFrom()->time().toString("HH:mm");
        shownTo = dialog->ActiveTo()->time().toString("HH:mm");
        shownFont = dialog->PhraseFont()->currentData().toString();
        fontText = dialog->PhraseFont()->currentText();
        dialog->accept();
        answered = true;
    });
    qobject_cast<MenuBar *>(app.windows().window1IfOpen()->menuBar())->item("FileOptions")->trigger();
    QVERIFY(answered);
    QCOMPARE(test::readFile(Options::filePath(paths.preferencesFolder)), file);
    QCOMPARE(between, !from.isEmpty());
    if (between) {
        QCOMPARE(shownFrom, from);
        QCOMPARE(shownTo, to);
    }
    QCOMPARE(shownFont, font);
    if (!font.isEmpty())
        QCOMPARE(fontText, font);
}

// Each list of the dialog offers every value of its option, named as the options' table names it, and
// shows and gives back whichever the options hold.
void UiTest::optionsDialogOffersEveryChoice()
{
    const QList<std::tuple<QString, QStringList, QComboBox *(OptionsDialog::*)() const>> lists{
        {"FlashContent", choiceNames(FlashContent()), &OptionsDialog::FlashContentChoice},
        {"Monitors", choiceNames(MonitorMode()), &OptionsDialog::Monitors},
        {"Placement", choiceNames(PlacementMode()), &OptionsDialog::Placement},
    };
    QStringList withChoices, keys;
    for (const OptionRow &r : Options::rows())
        if (r.choiceCount > 0)
            withChoices << r.key;
    for (const auto &[key, names, list] : lists)
        keys << key;
    QCOMPARE(withChoices, keys);
    for (const auto &[key, names, list] : lists) {
        const QList<OptionChoice> choices = Options::row(key)->choiceList();
        QCOMPARE(choices.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const Options o = Options::parse({'#' + key + ' ' + names[i]});
            OptionsDialog dialog(o);
            const QComboBox *box = (dialog.*list)();
            QCOMPARE(box->count(), choices.size());
            for (int at = 0; at < box->count(); ++at) {
                QCOMPARE(box->itemText(at), QString::fromUtf8(choices[at].label));
                QCOMPARE(box->itemData(at).toInt(), choices[at].value);
            }
            QCOMPARE(box->currentIndex(), i);
            QVERIFY2(dialog.options() == o, qPrintable(key + ' ' + names[i]));
        }
    }
}

void UiTest::optionsDialogOffersHours_data()
{
    QTest::addColumn<QString>("hours"); // as the options file writes them, "" for every hour
    QTest::addColumn<QString>("days");  // "" for every day
    QTest::addColumn<bool>("between");  // "Flash only between" ticked when opened
    QTest::addColumn<QString>("from");  // the hours shown
    QTest::addColumn<QString>("to");
    QTest::newRow("every hour") << ""
                                << "" << false << "09:00"
                                << "17:00";
    QTest::newRow("every hour on some days") << ""
                                             << "Mon,Wed,Sat" << false << "09:00"
                                             << "17:00";
    QTest::newRow("ends alike: every hour") << "10:00-10:00"
                                            << "" << false << "09:00"
                                            << "17:00";
    QTest::newRow("working hours on some days") << "07:45-18:20"
                                                << "Tue,Sun" << true << "07:45"
                                                << "18:20";
    QTest::newRow("night hours") << "22:30-06:15"
                                 << "" << true << "22:30"
                                 << "06:15";
}

// Set to every hour, the dialog offers the working day to tick; set to hours, it shows them. Ticked
// and taken with OK, the dialog gives back the hours shown and the days it was given.
void UiTest::optionsDialogOffersHours()
{
    QFETCH(QString, hours);
    QFETCH(QString, days);
    QFETCH(bool, between);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Options given;
    QVERIFY(hours.isEmpty() || given.activeHours.readHours(hours));
    QVERIFY(days.isEmpty() || given.activeHours.readDays(days));
    OptionsDialog dialog(given);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.OnlyBetween()->isChecked(), between);
    QCOMPARE(dialog.ActiveFrom()->text(), from);
    QCOMPARE(dialog.ActiveTo()->text(), to);
    for (QTimeEdit *edit : {dialog.ActiveFrom(), dialog.ActiveTo()})
        QCOMPARE(edit->isEnabled(), between);
    for (int day = 0; day < 7; ++day)
        QVERIFY2(dialog.ActiveDay(day)->isChecked() == bool(given.activeHours.days & (1 << day)),
                 qPrintable(dialog.ActiveDay(day)->text()));

    if (!between)
        QTest::mouseClick(dialog.OnlyBetween(), Qt::LeftButton);
    QVERIFY(dialog.OnlyBetween()->isChecked() && dialog.ActiveTo()->isEnabled());
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const ActiveHours taken = dialog.options().activeHours;
    QCOMPARE(taken.hoursText(), from + "-" + to);
    QCOMPARE(taken.daysText(), given.activeHours.daysText());
}

// The samples copied by --add-samples are the user's to edit, readable by others and never run,
// whatever modes they were installed with. (Qt's copy makes a read-only file writable by its owner
// by itself: only the exact modes show whether the program set them.)
void UiTest::sampleCopiesAreTheUsersPlainFiles()
{
    QTemporaryDir dir;
    const QString samples = dir.filePath("samples"), pictures = dir.filePath("Documents/QivPictures");
    const QList<std::pair<QString, mode_t>> installed = {
        {"read-only.png", 0444}, {"executable.png", 0555}, {"group-only.png", 0440}, {"writable.png", 0666}};
    for (const auto &[name, mode] : installed) {
        test::writePicture(samples + "/" + name);
        QCOMPARE(::chmod(QFile::encodeName(samples + "/" + name).constData(), mode), 0);
    }
    bool ok = false;
    QCOMPARE(addSamplePictures(samples, pictures, ok), "Put 4 sample pictures into " + pictures + ".");
    QVERIFY(ok);
    for (const auto &[name, mode] : installed) {
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(pictures + "/" + name).constData(), &st), 0);
        QVERIFY2((st.st_mode & 07777) == 0644, qPrintable(QStringLiteral("%1, installed %2: %3")
                                                              .arg(name)
                                                              .arg(mode, 0, 8)
                                                              .arg(st.st_mode & 07777, 0, 8)));
    }
}

QTEST_MAIN(UiTest)
#include "tst_ui.moc"

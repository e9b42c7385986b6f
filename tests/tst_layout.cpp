#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/BuildInfo.h"
#include "core/Fit.h"
#include "core/FlashList.h"
#include "core/Paths.h"
#include "flash/Window1.h"
#include "library/ChangeImageName.h"
#include "library/ImageListModel.h"
#include "library/Maintenance.h"
#include "library/WordwellView.h"
#include "support/ProgramParts.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "ui/AboutBox.h"
#include "ui/FitLayout.h"
#include "ui/Help.h"
#include "ui/MenuBars.h"
#include "ui/OptionsDialog.h"
#include "ui/WordsWindow.h"
#include "update/SelfTest.h"
#include "update/UpdateWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace vantrel;

namespace {

// The application's font at other sizes while it lives; the one before it back after.
class FontSize
{
public:
    FontSize() : m_original(QApplication::font()) {}
    explicit FontSize(int points) : FontSize() { set(points); }
    FontSize(const FontSize &) = delete;
    FontSize &operator=(const FontSize &) = delete;
    ~FontSize() { QApplication::setFont(m_original); }
    void set(int points) const
    {
        QFont font = m_original;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    const QFont &original() const { return m_original; }

private:
    const QFont m_original;
};

// Every window of the program, made at the application's font of the moment.
struct Windows : test::ProgramParts
{
    // Filled only for the rename window, which works on this list's library. It is a member so
    // that the library outlives make() and stays alive while the rename window is in use.
    std::unique_ptr<Maintenance> list;
    // Takes the update windows' requests and never answers, so that neither closes itself on a
    // refused connection before it has been looked at (which a busy machine made happen).
    QTcpServer silent;

    // The two lines of text become the two rows that rowsReadOnEitherPalette() counts: a category
    // and one picture in it. The picture file is written as well, so the entry has a real image
    // behind it.
    Windows() : ProgramParts("*Animals\t2\nlandscape.png\t1\n")
    {
        test::writePicture(picture("landscape.png"), 40, 30);
        // No port is given, so the system picks a free one and parallel runs do not collide.
        // silentServer() reads that port back, so listening has to start before any address is
        // built.
        silent.listen(QHostAddress::LocalHost);
    }
    QUrl silentServer() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    }

    std::unique_ptr<QWidget> make(const QString &name)
    {
        if (name == "control panel")
            return std::make_unique<Window1>(state, flash, new MenuBar1);
        if (name == "picture list")
            return std::make_unique<Maintenance>(state, paths, flash, prompter, control);
        if (name == "rename") {
            list = std::make_unique<Maintenance>(state, paths, flash, prompter, control);
            state.OldImageName = QStringLiteral("landscape.png");
            return std::make_unique<ChangeImageName>(state, list->library(), prompter);
        }
        if (name == "about")
            return std::make_unique<AboutBox>(prompter);
        if (name == "help")
            return std::make_unique<Help>(control);
        if (name == "self test")
            return std::make_unique<SelfTest>(silentServer(), prompter);
        if (name == "update")
            return std::make_unique<UpdateWindow>(silentServer(), prompter);
        if (name == "options")
            return std::make_unique<OptionsDialog>(Options{});
        if (name == "words")
            return std::make_unique<WordsWindow>();
        return {};
    }

    // The window on the screen, kept when it is closed; null when it never got there.
    std::unique_ptr<QWidget> shown(const QString &name)
    {
        std::unique_ptr<QWidget> w = make(name);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }
    template <class Window> std::unique_ptr<Window> shown(const QString &name)
    {
        return std::unique_ptr<Window>(static_cast<Window *>(shown(name).release()));
    }
};

// The flags and the list of contained items keep their defaults; a test that needs them sets them
// on the returned item.
FitItem item(const QRect &design, const QSize &needed)
{
    FitItem i;
    i.design = design;
    i.needed = needed;
    return i;
}

// Each entry must match a name in make() letter for letter. The list feeds
// everyWindowHoldsItsText_data(), so a window added here is tested at every font size there.
const QStringList kWindows = {"control panel", "picture list", "rename", "about",
                              "help",          "self test",    "update", "options"};

QRect inWindow(QWidget *w)
{
    // A widget's own position is relative to its parent. Mapping its corner to the window lets
    // deeply nested widgets be compared with the window's rectangle.
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// Why the text of `w` does not fit it, or nothing.
QString cut(QWidget *w)
{
    // The result compares two sizes: what the text needs and the room the widget leaves for it.
    // Each kind of widget below sets the first, and those whose frame or margin takes space narrow
    // the second.
    const QFontMetrics fm = w->fontMetrics();
    QSize text;
    QRect room = w->rect();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // A null pixmap has the cache key 0, so a nonzero key means that the label shows a picture
        // and has no text to measure.
        if (label->text().isEmpty() || label->pixmap().cacheKey())
            return {};
        room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
        // Wrapped text takes whatever width there is, so only its height can fail.
        // heightForWidth() counts the margin at top and bottom, which room already leaves out,
        // hence the subtraction.
        if (label->wordWrap())
            text = QSize(room.width(), label->heightForWidth(label->width()) - 2 * label->margin());
        else
            text = fm.size(Qt::TextShowMnemonic, label->text());
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // initFrom() copies only general widget state. Some styles reserve space around an
        // auto-default button, so without this flag the contents rectangle could come out larger
        // than the real one.
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // With TextShowMnemonic the ampersand that marks a shortcut is not counted as a character
        // of the text.
        text = fm.size(Qt::TextShowMnemonic, button->text());
    } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        // The indicator, the gap and the text, as the style measures them.
        text = w->sizeHint();
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        text = QSize(fm.horizontalAdvance(box->title()), fm.height());
    } else if (qobject_cast<QLineEdit *>(w)) {
        // The width is 0 because a line edit scrolls its contents, so long text is no fault. Only
        // the height of a line plus the frame above and below has to fit.
        text = QSize(0, fm.height() + 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    } else {
        // Other kinds of widget are not measured, and the caller treats the empty answer as a
        // pass.
        return {};
    }
    if (text.width() <= room.width() && text.height() <= room.height())
        return {};
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()),
             w->property("text").toString() + w->property("title").toString())
        .arg(text.width())
        .arg(text.height())
        .arg(room.width())
        .arg(room.height());
}

// The most common colour of `image`: what its text is drawn on.
QRgb background(const QImage &image)
{
    QHash<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++colours[image.pixel(x, y)];
    if (colours.isEmpty())
        return 0;
    return std::max_element(colours.keyValueBegin(), colours.keyValueEnd(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

// The first and last columns of `image` that differ from its most common colour, or -1, -1; within
// rows `top` to `bottom` when given.
QPair<int, int> inkColumns(const QImage &image, int top = 0, int bottom = -1)
{
    if (image.isNull())
        return {-1, -1};
    const QRgb paper = background(image);
    if (bottom < 0)
        bottom = image.height() - 1;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y <= bottom; ++y)
            if (image.pixel(x, y) != paper) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The bands of rows of `image` with ink in them, top to bottom: each line of a text, where lines do
// not touch.
QList<QPair<int, int>> inkRows(const QImage &image)
{
    const QRgb paper = background(image);
    QList<QPair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixel(x, y) != paper;
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void fitMovesOnlyWhatMust_data();
    void fitMovesOnlyWhatMust();
    void everyWindowHoldsItsText_data();
    void everyWindowHoldsItsText();
    void onlyAListMakesAWindowTaller_data();
    void onlyAListMakesAWindowTaller();
    void lineEditsHoldTheirLine_data();
    void lineEditsHoldTheirLine();
    void boxesHoldWhatTheyContain_data();
    void boxesHoldWhatTheyContain();
    void designGeometryAtTheDesignFont();
    void rowsReadOnEitherPalette();
    void escapeCloses_data();
    void escapeCloses();
    void tabReachesOnlyWhatIsSeen();
    void rightToLeftIsAMirrorImage_data();
    void rightToLeftIsAMirrorImage();
    void sliderLabelsSitAtTheirEnds_data();
    void sliderLabelsSitAtTheirEnds();
    void pictureListCaptionsLineUp();
    void aboutKeepsNamesWhole_data();
    void aboutKeepsNamesWhole();
    void widenedPanelSpreadsItsRows_data();
    void widenedPanelSpreadsItsRows();
    void aboutButtonsKeepTheirRoom_data();
    void aboutButtonsKeepTheirRoom();
    void boxesHoldTheirTitles_data();
    void boxesHoldTheirTitles();
    void aboutGrowsWithTheFont_data();
    void aboutGrowsWithTheFont();
    void aboutTextsSitAsDrawn_data();
    void aboutTextsSitAsDrawn();
};

void LayoutTest::fitMovesOnlyWhatMust_data()
{
    QTest::addColumn<QList<FitItem>>("items");
    QTest::addColumn<QList<QRect>>("rects");
    QTest::addColumn<QSize>("size");
    // Given 60 px more than its natural height, with the first item taking it.
    QTest::addColumn<QList<QRect>>("stretched");
    const QSize design(200, 100);
    QTest::newRow("as designed") << QList<FitItem>{item({10, 10, 80, 20}, {60, 16}),
                                                   item({100, 10, 80, 20}, {80, 20})}
                                 << QList<QRect>{{10, 10, 80, 20}, {100, 10, 80, 20}} << design
                                 << QList<QRect>{{10, 10, 80, 80}, {100, 10, 80, 20}};
    // A little wider than designed: into the margin, down to the least one; the window stays.
    QTest::newRow("into the margin") << QList<FitItem>{item({10, 10, 80, 20}, {60, 16}),
                                                       item({100, 10, 80, 20}, {90, 20})}
                                     << QList<QRect>{{10, 10, 80, 20}, {100, 10, 90, 20}} << design
                                     << QList<QRect>{{10, 10, 80, 80}, {100, 10, 90, 20}};
    // The right one moves by what the left one grew; the window grows, keeping the least margin.
    QTest::newRow("grows right") << QList<FitItem>{item({10, 10, 80, 20}, {110, 16}),
                                                   item({100, 10, 80, 20}, {80, 20})}
                                 << QList<QRect>{{10, 10, 110, 20}, {124, 10, 80, 20}} << QSize(214, 100)
                                 << QList<QRect>{{10, 10, 110, 80}, {124, 10, 80, 20}};
    // Drawn nearly touching the next: text that outgrows its box still keeps a space before it.
    QTest::newRow("drawn close") << QList<FitItem>{item({10, 10, 80, 20}, {82, 16}),
                                                   item({91, 10, 80, 20}, {80, 20})}
                                 << QList<QRect>{{10, 10, 82, 20}, {96, 10, 80, 20}} << QSize(200, 100)
                                 << QList<QRect>{{10, 10, 82, 80}, {96, 10, 80, 20}};
    // Below, in the same column, moves down; what is beside it in another column stays, also when
    // the one above it stretches.
    QTest::newRow("grows down") << QList<FitItem>{item({10, 10, 80, 20}, {80, 30}),
                                                  item({10, 40, 80, 20}, {80, 20}),
                                                  item({100, 40, 80, 20}, {80, 20})}
                                << QList<QRect>{{10, 10, 80, 30}, {10, 44, 80, 20}, {100, 40, 80, 20}}
                                << QSize(200, 100)
                                << QList<QRect>{{10, 10, 80, 90}, {10, 104, 80, 20}, {100, 40, 80, 20}};
    // A container grows around what it holds, which keeps its place inside it.
    FitItem box = item({10, 10, 180, 50}, {100, 20});
    box.contains = {1};
    QTest::newRow("container") << QList<FitItem>{box, item({120, 30, 60, 20}, {90, 20}),
                                                 item({10, 70, 80, 20}, {80, 20})}
                               << QList<QRect>{{10, 10, 210, 50}, {120, 30, 90, 20}, {10, 70, 80, 20}}
                               << QSize(230, 100)
                               << QList<QRect>{{10, 10, 210, 110}, {120, 30, 90, 20}, {10, 130, 80, 20}};
    // A label beside a container's title grows: the container moves right, and what it holds with it.
    FitItem besideBox = item({60, 10, 130, 60}, {100, 20});
    besideBox.contains = {2};
    QTest::newRow("container moves right")
        << QList<FitItem>{item({10, 10, 40, 20}, {100, 16}), besideBox, item({70, 40, 60, 20}, {60, 20})}
        << QList<QRect>{{10, 10, 100, 20}, {114, 10, 130, 60}, {124, 40, 60, 20}} << QSize(254, 100)
        << QList<QRect>{{10, 10, 100, 80}, {114, 10, 130, 60}, {124, 40, 60, 20}};
    // What grows above a container moves it down, and what it holds with it.
    FitItem belowBox = item({10, 40, 180, 50}, {100, 20});
    belowBox.contains = {2};
    QTest::newRow("container moves down")
        << QList<FitItem>{item({10, 10, 80, 20}, {80, 40}), belowBox, item({20, 60, 60, 20}, {60, 20})}
        << QList<QRect>{{10, 10, 80, 40}, {10, 54, 180, 50}, {20, 74, 60, 20}} << QSize(200, 114)
        << QList<QRect>{{10, 10, 80, 100}, {10, 114, 180, 50}, {20, 134, 60, 20}};
    // Beyond the window by design: neither seen nor counted.
    QTest::newRow("beyond") << QList<FitItem>{item({10, 10, 80, 20}, {80, 20}),
                                              item({250, 10, 80, 20}, {300, 20})}
                            << QList<QRect>{{10, 10, 80, 20}, {250, 10, 300, 20}} << design
                            << QList<QRect>{{10, 10, 80, 80}, {250, 10, 300, 20}};
    // A list with a button below it and one beside it, and a dividing line the window's height.
    FitItem line = item({95, 10, 1, 80}, {1, 80});
    line.fullHeight = true;
    QTest::newRow("a list and a dividing line")
        << QList<FitItem>{item({10, 10, 80, 50}, {80, 20}), item({10, 70, 80, 20}, {80, 20}),
                          item({100, 10, 80, 20}, {80, 20}), line}
        << QList<QRect>{{10, 10, 80, 50}, {10, 70, 80, 20}, {100, 10, 80, 20}, {95, 10, 1, 80}} << design
        << QList<QRect>{{10, 10, 80, 110}, {10, 130, 80, 20}, {100, 10, 80, 20}, {95, 10, 1, 140}};
    // A heading across grows a little taller and moves the columns below it down, and the dividing
    // line between them while they are placed; the row of buttons below the line's end is kept clear
    // of the columns only, as the line keeps to its margins in the end, whatever it was moved by.
    FitItem divider = item({95, 35, 1, 35}, {1, 35});
    divider.fullHeight = true;
    QTest::newRow("a dividing line under a heading")
        << QList<FitItem>{item({10, 35, 80, 20}, {80, 20}), item({10, 10, 180, 20}, {180, 23}),
                          item({100, 35, 80, 20}, {80, 20}), divider, item({10, 75, 180, 20}, {180, 20})}
        << QList<QRect>{{10, 37, 80, 20},
                        {10, 10, 180, 23},
                        {100, 37, 80, 20},
                        {95, 35, 1, 35},
                        {10, 75, 180, 20}}
        << design
        << QList<QRect>{
               {10, 37, 80, 80}, {10, 10, 180, 23}, {100, 37, 80, 20}, {95, 35, 1, 95}, {10, 135, 180, 20}};
    // The same line down to the window's foot: its move while the columns were placed does not make
    // the window taller.
    FitItem toFoot = item({95, 35, 1, 55}, {1, 55});
    toFoot.fullHeight = true;
    QTest::newRow("a dividing line to the foot under a heading")
        << QList<FitItem>{item({10, 35, 80, 20}, {80, 20}), item({10, 10, 180, 20}, {180, 23}),
                          item({100, 35, 80, 20}, {80, 20}), toFoot}
        << QList<QRect>{{10, 37, 80, 20}, {10, 10, 180, 23}, {100, 37, 80, 20}, {95, 35, 1, 55}} << design
        << QList<QRect>{{10, 37, 80, 80}, {10, 10, 180, 23}, {100, 37, 80, 20}, {95, 35, 1, 115}};
    // Beside a control that grows taller, in columns that only touch (one's right edge next to the
    // other's left): a thin rule along the foot stays, and the grown one keeps its margin below. When
    // the columns share one pixel, the rule is below it and moves down, by the stretch too.
    const FitItem tall = item({10, 10, 80, 30}, {80, 90}), tallRight = item({100, 10, 80, 30}, {80, 90});
    QTest::newRow("columns touch, to the right")
        << QList<FitItem>{tall, item({90, 97, 80, 3}, {80, 3})}
        << QList<QRect>{{10, 10, 80, 90}, {90, 97, 80, 3}} << QSize(200, 110)
        << QList<QRect>{{10, 10, 80, 150}, {90, 97, 80, 3}};
    QTest::newRow("columns touch, to the left")
        << QList<FitItem>{tallRight, item({20, 97, 80, 3}, {80, 3})}
        << QList<QRect>{{100, 10, 80, 90}, {20, 97, 80, 3}} << QSize(200, 110)
        << QList<QRect>{{100, 10, 80, 150}, {20, 97, 80, 3}};
    QTest::newRow("columns share a pixel, to the right")
        << QList<FitItem>{tall, item({89, 97, 80, 3}, {80, 3})}
        << QList<QRect>{{10, 10, 80, 90}, {89, 104, 80, 3}} << QSize(200, 107)
        << QList<QRect>{{10, 10, 80, 150}, {89, 164, 80, 3}};
    QTest::newRow("columns share a pixel, to the left")
        << QList<FitItem>{tallRight, item({21, 97, 80, 3}, {80, 3})}
        << QList<QRect>{{100, 10, 80, 90}, {21, 104, 80, 3}} << QSize(200, 107)
        << QList<QRect>{{100, 10, 80, 150}, {21, 164, 80, 3}};
    // Drawn a pixel into the next one, a box larger than its content ends where the next starts.
    QTest::newRow("a column into the next")
        << QList<FitItem>{item({10, 10, 81, 20}, {60, 16}), item({90, 10, 80, 20}, {80, 20})}
        << QList<QRect>{{10, 10, 80, 20}, {90, 10, 80, 20}} << design
        << QList<QRect>{{10, 10, 80, 80}, {90, 10, 80, 20}};
    QTest::newRow("a row into the next, to the right")
        << QList<FitItem>{item({10, 10, 80, 30}, {80, 20}), item({89, 39, 80, 20}, {80, 20})}
        << QList<QRect>{{10, 10, 80, 29}, {89, 39, 80, 20}} << design
        << QList<QRect>{{10, 10, 80, 89}, {89, 99, 80, 20}};
    QTest::newRow("a row into the next, to the left")
        << QList<FitItem>{item({100, 10, 80, 30}, {80, 20}), item({21, 39, 80, 20}, {80, 20})}
        << QList<QRect>{{100, 10, 80, 29}, {21, 39, 80, 20}} << design
        << QList<QRect>{{100, 10, 80, 89}, {21, 99, 80, 20}};
    // Rows overlapping by no more than a touch are no band: what is right of a grown control stays,
    // and the upper box ends where the lower starts.
    QTest::newRow("rows touch, lower")
        << QList<FitItem>{item({10, 10, 80, 20}, {110, 16}), item({100, 26, 80, 20}, {80, 20})}
        << QList<QRect>{{10, 10, 110, 16}, {100, 26, 80, 20}} << design
        << QList<QRect>{{10, 10, 110, 76}, {100, 86, 80, 20}};
    QTest::newRow("rows touch, higher")
        << QList<FitItem>{item({10, 30, 80, 20}, {110, 16}), item({100, 14, 80, 20}, {80, 16})}
        << QList<QRect>{{10, 30, 110, 20}, {100, 14, 80, 16}} << design
        << QList<QRect>{{10, 30, 110, 80}, {100, 14, 80, 16}};
    // A grown control in the corner keeps the design's margins, narrower than the least one, exactly:
    // 5 px right of it and below it.
    QTest::newRow("grows in the corner")
        << QList<FitItem>{item({10, 10, 80, 20}, {60, 16}), item({100, 70, 95, 25}, {110, 30})}
        << QList<QRect>{{10, 10, 80, 20}, {100, 70, 110, 30}} << QSize(215, 105)
        << QList<QRect>{{10, 10, 80, 80}, {100, 70, 110, 30}};
    // What a container holds grows taller: the container grows down with it, its margin below kept.
    FitItem tallInBox = item({10, 10, 180, 50}, {100, 20});
    tallInBox.contains = {1};
    QTest::newRow("container grows down") << QList<FitItem>{tallInBox, item({20, 30, 80, 20}, {80, 35})}
                                          << QList<QRect>{{10, 10, 180, 65}, {20, 30, 80, 35}} << design
                                          << QList<QRect>{{10, 10, 180, 125}, {20, 30, 80, 35}};
}

void LayoutTest::fitMovesOnlyWhatMust()
{
    QFETCH(QList<FitItem>, items);
    QFETCH(QList<QRect>, rects);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, stretched);
    const FitResult result = fit(items, QSize(200, 100));
    QCOMPARE(result.rects, rects);
    QCOMPARE(result.size, size);

    // Height given beyond the natural one goes to the stretching item and moves what lies below it,
    // in its column.
    QList<FitItem> tall = items;
    tall[0].stretch = true;
    const FitResult taller = fit(tall, QSize(200, 100), size.height() + 60);
    QCOMPARE(taller.size, size + QSize(0, 60));
    QCOMPARE(taller.rects, stretched);

    // Whatever moved, what a container holds stays inside it, at least as far in as drawn.
    for (const FitResult &placed : {result, taller})
        for (int c = 0; c < items.size(); ++c)
            for (const int i : items[c].contains) {
                const QRect box = placed.rects[c], held = placed.rects[i];
                const QPoint drawn = items[i].design.topLeft() - items[c].design.topLeft();
                const QPoint now = held.topLeft() - box.topLeft();
                QVERIFY2(box.contains(held) && now.x() >= drawn.x() && now.y() >= drawn.y(),
                         qPrintable(QStringLiteral("item %1 at %2,%3 %4x%5, %6,%7 into its container at "
                                                   "%8,%9 %10x%11, drawn %12,%13 into it")
                                        .arg(i)
                                        .arg(held.x())
                                        .arg(held.y())
                                        .arg(held.width())
                                        .arg(held.height())
                                        .arg(now.x())
                                        .arg(now.y())
                                        .arg(box.x())
                                        .arg(box.y())
                                        .arg(box.width())
                                        .arg(box.height())
                                        .arg(drawn.x())
                                        .arg(drawn.y())));
            }
}

void LayoutTest::everyWindowHoldsItsText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("points");
    for (const QString &window : kWindows)
        for (const int points : {9, 10, 11, 12, 14})
            QTest::addRow("%s, %d pt", qPrintable(window), points) << window << points;
}

// At the desktop fonts people have, under the scale factor of the run: each text whole, no two controls
// over each other, every menu on the bar, the window on a 1366x768 screen.
void LayoutTest::everyWindowHoldsItsText()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    const FontSize fontSize(points);

    Windows windows;
    const std::unique_ptr<QWidget> w = windows.shown(window);
    QVERIFY(w);

    QVERIFY2(w->width() <= 1366 && w->height() <= 768,
             qPrintable(QStringLiteral("%1x%2").arg(w->width()).arg(w->height())));
    QList<QWidget *> seen;
    for (QWidget *child : w->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(w.get()) || child->isWindow())
            continue;
        const QString problem = cut(child);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QRect r = inWindow(child);
        QVERIFY2(w->rect().contains(r), qPrintable(child->metaObject()->className()));
        seen.append(child);
    }
    // Controls of the same parent, side by side: none over another.
    for (QWidget *a : std::as_const(seen))
        for (QWidget *b : std::as_const(seen))
            if (a < b && a->parentWidget() == b->parentWidget() &&
                !qobject_cast<QMenuBar *>(a->parentWidget()) &&
                (qobject_cast<QAbstractButton *>(a) || qobject_cast<QLabel *>(a) ||
                 qobject_cast<QLineEdit *>(a) || qobject_cast<QGroupBox *>(a)))
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(QStringLiteral("%1 \"%2\" over %3 \"%4\"")
                                        .arg(a->metaObject()->className(), a->property("text").toString(),
                                             b->metaObject()->className(), b->property("text").toString())));
    // Every column of a list whole in its view: a chosen row never scrolls the check boxes away.
    for (QTableView *table : w->findChildren<QTableView *>())
        if (table->isVisibleTo(w.get()))
            QVERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
                     qPrintable(QStringLiteral("columns %1 wide in a view of %2")
                                    .arg(table->horizontalHeader()->length())
                                    .arg(table->viewport()->width())));
    if (auto *bar = w->findChild<QMenuBar *>()) {
        // Qt's overflow button appears when a menu title no longer fits the bar.
        for (QToolButton *more : bar->findChildren<QToolButton *>())
            QVERIFY2(!more->isVisible(), "a menu is in the menu bar's overflow");
    }
}

void LayoutTest::onlyAListMakesAWindowTaller_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("stretches");
    for (const QString &window : kWindows)
        if (window != "options")
            QTest::addRow("%s", qPrintable(window)) << window << (window == "picture list");
}

// A window with a list that takes the height is made taller by its user, and the list grows with it;
// the others keep their natural height, with no empty space below, and no window grows wider.
void LayoutTest::onlyAListMakesAWindowTaller()
{
    QFETCH(QString, window);
    QFETCH(bool, stretches);
    Windows windows;
    const std::unique_ptr<QWidget> w = windows.shown(window);
    QVERIFY(w);
    int fits = 0;
    for (QLayout *layout : w->findChildren<QLayout *>())
        if (auto *fit = dynamic_cast<FitLayout *>(layout)) {
            ++fits;
            const QSize natural = fit->minimumSize();
            QCOMPARE(fit->maximumSize().width(), natural.width());
            QCOMPARE(fit->maximumSize().height(), stretches ? QLAYOUTSIZE_MAX : natural.height());
        }
    QCOMPARE(fits, 1);

    QTableView *list = stretches ? static_cast<Maintenance *>(w.get())->Wordwell() : nullptr;
    const QSize before = w->size();
    const int listBefore = list ? list->height() : 0;
    w->resize(before + QSize(100, 150));
    if (stretches) {
        QTRY_COMPARE(w->height(), before.height() + 150);
        QTRY_COMPARE(list->height(), listBefore + 150);
    } else {
        QCoreApplication::processEvents();
        QCOMPARE(w->height(), before.height());
    }
    QCOMPARE(w->width(), before.width());
}

void LayoutTest::lineEditsHoldTheirLine_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("points");
    for (const QString &window : kWindows)
        for (const int points : {9, 10, 11, 12, 14, 16, 18, 20})
            QTest::addRow("%s, %d pt", qPrintable(window), points) << window << points;
}

// A field to type in is as tall as its line and the frame above and below it, or a descender is cut.
void LayoutTest::lineEditsHoldTheirLine()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    const FontSize fontSize(points);

    Windows windows;
    const std::unique_ptr<QWidget> w = windows.shown(window);
    QVERIFY(w);
    int fields = 0;
    for (QLineEdit *edit : w->findChildren<QLineEdit *>()) {
        // A combo box's, a spin box's or a key field's line is sized by its box.
        const QWidget *box = edit->parentWidget();
        if (!edit->isVisibleTo(w.get()) || box->inherits("QComboBox") || box->inherits("QAbstractSpinBox") ||
            box->inherits("QKeySequenceEdit"))
            continue;
        ++fields;
        // Inside the style's frame QLineEdit keeps a pixel above and below its line.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const int room =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).height() - 2;
        QVERIFY2(room >= edit->fontMetrics().height(),
                 qPrintable(QStringLiteral("a field %1 tall, %2 for its line, at %3 pt needs %4 (%5)")
                                .arg(edit->height())
                                .arg(room)
                                .arg(QFontInfo(edit->font()).pointSizeF())
                                .arg(edit->fontMetrics().height())
                                .arg(box->metaObject()->className())));
    }
    if (window == "rename" || window == "picture list")
        QVERIFY(fields > 0);
}

void LayoutTest::boxesHoldWhatTheyContain_data()
{
    everyWindowHoldsItsText_data();
}

// What a group box holds lies inside it, below its title, at every font; at the design's font, where
// the design put it ("List Order" and "Random" in "Images Chosen By").
void LayoutTest::boxesHoldWhatTheyContain()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    const FontSize fontSize(points);

    Windows windows;
    const std::unique_ptr<QWidget> w = windows.shown(window);
    QVERIFY(w);
    int held = 0;
    for (QGroupBox *box : w->findChildren<QGroupBox *>()) {
        if (!box->isVisibleTo(w.get()))
            continue;
        const int title = box->fontMetrics().height();
        for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(w.get()) || child->isWindow())
                continue;
            ++held;
            const QRect inside = box->rect().adjusted(0, title, 0, 0);
            QVERIFY2(inside.contains(child->geometry()),
                     qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in \"%7\", %8x%9")
                                    .arg(child->metaObject()->className(), child->property("text").toString())
                                    .arg(child->x())
                                    .arg(child->y())
                                    .arg(child->width())
                                    .arg(child->height())
                                    .arg(box->title().trimmed())
                                    .arg(box->width())
                                    .arg(box->height())));
        }
    }
    if (window == "control panel") {
        QCOMPARE(held, 2);
        if (points == fontSize.original().pointSize()) {
            // In the design's coordinates: those of the box's parent, below the menu bar.
            auto *panel = static_cast<Window1 *>(w.get());
            const auto designed = [](QWidget *button) {
                return QRect(button->mapTo(button->parentWidget()->parentWidget(), QPoint()), button->size());
            };
            QCOMPARE(designed(panel->ListOrderButton()), QRect(34, 65, 100, 20));
            QCOMPARE(designed(panel->RandomButton()), QRect(220, 65, 84, 20));
        }
    }
}

// At the font the design was made for, the windows keep its sizes.
void LayoutTest::designGeometryAtTheDesignFont()
{
    Windows windows;
    const QList<QPair<QString, QSize>> sizes = {{"picture list", {622, 422}},
                                                {"rename", {272, 163}},
                                                {"about", {346, 258}},
                                                {"self test", {231, 99}},
                                                {"update", {300, 120}}};
    for (const auto &[name, size] : sizes) {
        const std::unique_ptr<QWidget> w = windows.shown(name);
        QVERIFY(w);
        QVERIFY2(w->size() == size,
                 qPrintable(QStringLiteral("%1: %2x%3").arg(name).arg(w->width()).arg(w->height())));
    }
}

// The contrast of two colours, as accessibility guidelines measure it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Luminance weighs the three channels by how bright each looks, and the weights add up to 1.
    // White therefore gives 1 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            // Stored colour values are not proportional to light, so each channel is made linear
            // first: a plain division near black, a power curve above it.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value as the numerator makes the order of the colours irrelevant. Black
    // and white give 1.05 / 0.05 = 21, and two equal colours give 1. The dark palette's text on
    // its base gives about 12.6.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Category rows and picture rows keep text readable (4.5:1 at least) under a light and a dark palette.
void LayoutTest::rowsReadOnEitherPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    for (const QPalette &palette : {QApplication::style()->standardPalette(), dark}) {
        // Built anew for each palette, so that nothing set for the first one carries over to the
        // second.
        Windows windows;
        std::unique_ptr<QWidget> w = windows.make("picture list");
        // The cast holds because make() returns a Maintenance for this name.
        auto *list = static_cast<Maintenance *>(w.get());
        // The palette has to be set before the colours are read below, as the view's palette
        // supplies those that the model leaves open.
        list->Wordwell()->setPalette(palette);
        const QAbstractItemModel *model = list->Wordwell()->model();
        QCOMPARE(model->rowCount(), 2);
        // Without a background of its own the category row would be measured against the plain
        // base colour, and the loop below would not test what it is meant to.
        QVERIFY(model->index(0, 1).data(Qt::BackgroundRole).isValid()); // the category row
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex name = model->index(row, 1);
            const QVariant fg = name.data(Qt::ForegroundRole), bg = name.data(Qt::BackgroundRole);
            // Where the model gives no colour, the view's palette decides, so the fallback is what
            // the row is drawn with. The background below works the same way.
            const QColor text =
                fg.isValid() ? fg.value<QColor>() : list->Wordwell()->palette().color(QPalette::Text);
            const QColor base =
                bg.isValid() ? bg.value<QColor>() : list->Wordwell()->palette().color(QPalette::Base);
            QVERIFY2(
                contrast(text, base) >= 4.5,
                qPrintable(
                    QStringLiteral("%1 on %2: %3").arg(text.name(), base.name()).arg(contrast(text, base))));
        }
    }
}

void LayoutTest::escapeCloses_data()
{
    QTest::addColumn<QString>("window");
    // The names must be ones that make() knows. The control panel, the self test and the update
    // window are not covered here.
    for (const char *w : {"about", "help", "picture list", "rename", "options"})
        QTest::newRow(w) << QString(w);
}

void LayoutTest::escapeCloses()
{
    QFETCH(QString, window);
    Windows windows;
    std::unique_ptr<QWidget> w = windows.make(window);
    // The window is asked for its visibility after it has closed, so it must survive closing.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // A key press goes to the widget with the focus, as it would for a user. If nothing has the
    // focus, the window itself gets the key.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
    QTest::keyClick(focus, Qt::Key_Escape);
    // Closing may need a turn of the event loop, so the condition is retried until it holds or
    // times out.
    QTRY_VERIFY(!w->isVisible());
}

// Tab goes round what can be seen and used, and nothing else.
void LayoutTest::tabReachesOnlyWhatIsSeen()
{
    Windows windows;
    for (const QString &name : {QStringLiteral("control panel"), QStringLiteral("picture list")}) {
        std::unique_ptr<QWidget> w = windows.make(name);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QSet<QWidget *> stops;
        // Forty presses are meant to go round the window more than once, so that the step from the
        // last stop back to the first is tested too. The focus is checked before each press, which
        // includes the widget focused at the start.
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus->isVisible() && w->rect().contains(inWindow(focus)),
                     qPrintable(name + ": " + focus->metaObject()->className()));
            stops.insert(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        // The set counts each widget once. Without this check, focus stuck on a single visible
        // widget would pass all forty rounds.
        QVERIFY(stops.size() > 2);
    }
}

void LayoutTest::rightToLeftIsAMirrorImage_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("points");
    for (const QString &window : kWindows + QStringList{"words"})
        for (const int points : {9, 11})
            QTest::addRow("%s, %d pt", qPrintable(window), points) << window << points;
}

// Under a right-to-left language every window is its left-to-right self seen in a mirror: the same
// size, and each control where the mirror puts it.
void LayoutTest::rightToLeftIsAMirrorImage()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    const FontSize fontSize(points);
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });

    struct Shown
    {
        QSize size;
        QList<QPair<QString, QRect>> children;
        QList<QPair<int, int>> ink; // each label's text: its first and last column drawn, or -1
    };
    const auto show = [&](Qt::LayoutDirection direction) {
        QApplication::setLayoutDirection(direction);
        Windows windows;
        std::unique_ptr<QWidget> w = windows.make(window);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        Shown shown;
        if (!QTest::qWaitForWindowExposed(w.get()))
            return shown;
        shown.size = w->size();
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(w.get()) || child->isWindow())
                continue;
            shown.children.append({QString::fromLatin1(child->metaObject()->className()) + " \"" +
                                       child->property("text").toString() +
                                       child->property("title").toString() + "\"",
                                   inWindow(child)});
            if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty())
                shown.ink.append(inkColumns(label->grab().toImage()));
        }
        return shown;
    };
    const Shown ltr = show(Qt::LeftToRight);
    const Shown rtl = show(Qt::RightToLeft);
    QVERIFY(!ltr.size.isEmpty());
    QCOMPARE(rtl.size, ltr.size);
    QCOMPARE(rtl.children.size(), ltr.children.size());
    for (int i = 0; i < ltr.children.size(); ++i) {
        const QRect r = ltr.children[i].second;
        const QRect mirrored(ltr.size.width() - r.x() - r.width(), r.y(), r.width(), r.height());
        QVERIFY2(rtl.children[i].second == mirrored,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, its mirror image at %6,%7")
                                .arg(rtl.children[i].first)
                                .arg(rtl.children[i].second.x())
                                .arg(rtl.children[i].second.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(mirrored.x())
                                .arg(mirrored.y())));
    }
    // Inside its label, a text keeps to the mirrored side (letters are not mirrored: a pixel or two of
    // their sides' bearings may differ). The dialogs Qt lays out keep Qt's rule instead, a text to the
    // side its own language reads from, which their translation gives.
    QCOMPARE(rtl.ink.size(), ltr.ink.size());
    if (window == "options" || window == "words")
        return;
    int label = 0;
    for (int i = 0; i < ltr.children.size(); ++i) {
        if (!ltr.children[i].first.startsWith("QLabel") || ltr.children[i].first == "QLabel \"\"")
            continue;
        const int width = ltr.children[i].second.width();
        const auto [left, right] = ltr.ink[label];
        const auto [rtlLeft, rtlRight] = rtl.ink[label];
        ++label;
        if (left < 0)
            continue;
        QVERIFY2(std::abs(rtlLeft - (width - 1 - right)) <= 3 && std::abs(rtlRight - (width - 1 - left)) <= 3,
                 qPrintable(QStringLiteral("%1, %2 wide: its text at %3..%4, in the mirror image at %5..%6")
                                .arg(ltr.children[i].first)
                                .arg(width)
                                .arg(rtlLeft)
                                .arg(rtlRight)
                                .arg(width - 1 - right)
                                .arg(width - 1 - left)));
    }
}

void LayoutTest::sliderLabelsSitAtTheirEnds_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// A click on a slider under one of its end labels moves the handle towards that end: the least value
// under "1 ms", "5 sec" and "Lighter", whichever side the language puts them.
void LayoutTest::sliderLabelsSitAtTheirEnds()
{
    QFETCH(Qt::LayoutDirection, direction);
    QApplication::setLayoutDirection(direction);
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    Windows windows;
    std::unique_ptr<QWidget> w = windows.make("control panel");
    auto *panel = static_cast<Window1 *>(w.get());
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The scale's labels, not those that show the value.
    const auto labelled = [panel](const QString &text) {
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->text() == text && l != panel->Time() && l != panel->Time1() && l != panel->DarkPercent())
                return l;
        return static_cast<QLabel *>(nullptr);
    };
    const QList<std::tuple<QSlider *, QString, QString>> sliders = {{panel->Slider1(), "1 ms", "50 ms"},
                                                                    {panel->Slider2(), "5 sec", "60 sec"},
                                                                    {panel->Slider3(), "Lighter", "Darker"}};
    for (const auto &[slider, least, most] : sliders) {
        for (const QString &end : {least, most}) {
            QLabel *label = labelled(end);
            QVERIFY2(label, qPrintable(end));
            const int middle = (slider->minimum() + slider->maximum()) / 2;
            slider->setValue(middle);
            const int x =
                label->mapTo(panel, label->rect().center()).x() - slider->mapTo(panel, QPoint()).x();
            QVERIFY2(x > 0 && x < slider->width(), qPrintable(end + " is not over its slider"));
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
            QVERIFY2(end == least ? slider->value() < middle : slider->value() > middle,
                     qPrintable(QStringLiteral("a click under \"%1\" took the slider from %2 to %3")
                                    .arg(end)
                                    .arg(middle)
                                    .arg(slider->value())));
        }
    }
}

// The counters' captions start at one left edge, at any font.
void LayoutTest::pictureListCaptionsLineUp()
{
    const FontSize fontSize;
    for (const int points : {9, 11, 14}) {
        fontSize.set(points);
        Windows windows;
        const std::unique_ptr<QWidget> w = windows.shown("picture list");
        QVERIFY(w);
        QMap<QString, int> lefts;
        for (QLabel *label : w->findChildren<QLabel *>())
            if (label->text().startsWith("Number of"))
                lefts[label->text()] = inWindow(label).left();
        QCOMPARE(lefts.size(), 3);
        QVERIFY2(lefts.first() == lefts.last() && lefts.first() == lefts.value("Number of Images:"),
                 qPrintable(QStringLiteral("%1 pt: %2, %3, %4")
                                .arg(points)
                                .arg(lefts.value("Number of Checked Images:"))
                                .arg(lefts.value("Number of Images:"))
                                .arg(lefts.value("Number of Categories:"))));
    }
}

void LayoutTest::aboutKeepsNamesWhole_data()
{
    QTest::addColumn<int>("points");
    for (const int points : {9, 10, 11, 12, 14, 18})
        QTest::addRow("%d pt", points) << points;
}

// The credits break between names, never inside one: each line of them fits the label's width whole,
// and the label is as high as those lines.
void LayoutTest::aboutKeepsNamesWhole()
{
    QFETCH(int, points);
    const FontSize fontSize(points);
    Windows windows;
    const std::unique_ptr<AboutBox> about = windows.shown<AboutBox>("about");
    QVERIFY(about);
    QLabel *credits = about->StaticText2();
    const QStringList lines = credits->text().split('\n');
    QVERIFY(lines.contains(BuildInfo::Developer()));
    const QFontMetrics fm = credits->fontMetrics();
    const QRect room = credits->contentsRect();
    for (const QString &line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= room.width(),
                 qPrintable(QStringLiteral("\"%1\" needs %2, has %3")
                                .arg(line)
                                .arg(fm.horizontalAdvance(line))
                                .arg(room.width())));
    QVERIFY2(room.height() >= lines.size() * fm.lineSpacing(),
             qPrintable(QStringLiteral("%1 lines in %2").arg(lines.size()).arg(room.height())));
    QVERIFY(about->rect().contains(inWindow(credits)));
}

void LayoutTest::widenedPanelSpreadsItsRows_data()
{
    QTest::addColumn<int>("points");
    // With a longer title the box is the widest row, past the window less the margins it keeps: it is
    // centred again, and what it holds must go with it.
    QTest::addColumn<bool>("boxWidest");
    for (const int points : {11, 14})
        QTest::addRow("%d pt", points) << points << false;
    for (const int points : {9, 11, 14})
        QTest::addRow("%d pt, the box widest", points) << points << true;
}

// A panel widened for its widest row spreads the rows drawn across its width: the box, the line and
// the sliders keep even margins, the box's buttons their places in it, and each slider's last scale
// label ends at its slider's end.
void LayoutTest::widenedPanelSpreadsItsRows()
{
    QFETCH(int, points);
    QFETCH(bool, boxWidest);
    const FontSize fontSize(points);
    Windows windows;
    const std::unique_ptr<Window1> w = windows.shown<Window1>("control panel");
    QVERIFY(w);
    Window1 *panel = w.get();
    QWidget *content = panel->centralWidget();
    auto *box = panel->findChild<QGroupBox *>();
    QVERIFY(box);
    if (boxWidest) {
        // Padded as the design pads it, until the box reaches 16 px into the right margin of 20: the
        // window widens only a little, for a box wider than it less its margins.
        const int before = content->width();
        QString title = box->title();
        while (box->fontMetrics().horizontalAdvance(title) + 24 < before - 24)
            title += QLatin1Char(' ');
        box->setTitle(title);
        QTRY_VERIFY(content->width() > before);
    }
    const auto inContent = [content](QWidget *child) {
        return QRect(child->mapTo(content, QPoint()), child->size());
    };
    QList<QPair<QString, QWidget *>> spanning = {{"box", box},
                                                 {"slider 1", panel->Slider1()},
                                                 {"slider 2", panel->Slider2()},
                                                 {"slider 3", panel->Slider3()}};
    for (QFrame *frame : content->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (frame->frameShape() == QFrame::HLine)
            spanning.append({"line", frame});
    QCOMPARE(spanning.size(), 5);
    for (const auto &[name, widget] : spanning) {
        QVERIFY(widget);
        const QRect r = inContent(widget);
        const int left = r.left(), right = content->width() - (r.right() + 1);
        QVERIFY2(std::abs(left - right) <= 2, qPrintable(QStringLiteral("%1 pt, %2: margins %3 and %4 in %5")
                                                             .arg(points)
                                                             .arg(name)
                                                             .arg(left)
                                                             .arg(right)
                                                             .arg(content->width())));
    }
    if (boxWidest)
        QVERIFY2(inContent(box).right() + 1 > content->width() - 20,
                 qPrintable(QStringLiteral("%1 pt: the box ends at %2 in %3, short of the margin")
                                .arg(points)
                                .arg(inContent(box).right() + 1)
                                .arg(content->width())));
    // Where each button was drawn in the box: the design's places, less the box's at 20, 40.
    for (const auto &[button, drawn] : QList<QPair<QRadioButton *, QPoint>>{
             {panel->ListOrderButton(), {14, 25}}, {panel->RandomButton(), {200, 25}}}) {
        QVERIFY(button && button->parentWidget() == box);
        QVERIFY2(button->pos() == drawn,
                 qPrintable(QStringLiteral("%1 pt: \"%2\" at %3,%4 in the box, drawn at %5,%6")
                                .arg(points)
                                .arg(button->text())
                                .arg(button->x())
                                .arg(button->y())
                                .arg(drawn.x())
                                .arg(drawn.y())));
    }
    const auto scaleLabel = [panel](const QString &text) {
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->text() == text && l != panel->Time() && l != panel->Time1() && l != panel->DarkPercent())
                return l;
        return static_cast<QLabel *>(nullptr);
    };
    for (const auto &[slider, last] : QList<QPair<QSlider *, QString>>{
             {panel->Slider1(), "50 ms"}, {panel->Slider2(), "60 sec"}, {panel->Slider3(), "Darker"}}) {
        QLabel *label = scaleLabel(last);
        QVERIFY(label);
        const int textEnd = inContent(label).left() + label->contentsRect().left() +
                            label->fontMetrics().horizontalAdvance(last);
        const int sliderEnd = inContent(slider).right() + 1;
        QVERIFY2(std::abs(textEnd - sliderEnd) <= 6 && textEnd <= content->width(),
                 qPrintable(QStringLiteral("%1 pt: \"%2\" ends at %3, its slider at %4")
                                .arg(points)
                                .arg(last)
                                .arg(textEnd)
                                .arg(sliderEnd)));
    }
}

void LayoutTest::aboutButtonsKeepTheirRoom_data()
{
    QTest::addColumn<int>("points");
    for (const int points : {9, 11, 14})
        QTest::addRow("%d pt", points) << points;
}

// At a larger font the About box grows with its buttons: each keeps room around its text and stays
// as centred as drawn (6 px off in 346), a gap to the other, and both stay clear of the credits above.
void LayoutTest::aboutButtonsKeepTheirRoom()
{
    QFETCH(int, points);
    const FontSize fontSize(points);
    Windows windows;
    const std::unique_ptr<AboutBox> about = windows.shown<AboutBox>("about");
    QVERIFY(about);
    for (QPushButton *button : {about->PushButton1(), about->PushButton2()}) {
        // Where the style draws the text, and the window's margins either side of the button.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        const int side = (room.width() - text) / 2;
        const QRect r = inWindow(button);
        const int left = r.left(), right = about->width() - (r.right() + 1);
        QVERIFY2(side >= 4 && std::abs(left - right) <= 6 * about->width() / 346 + 2,
                 qPrintable(QStringLiteral("%1 pt: \"%2\" %3 wide in %4, %5 px a side; margins %6 and %7")
                                .arg(points)
                                .arg(button->text())
                                .arg(text)
                                .arg(room.width())
                                .arg(side)
                                .arg(left)
                                .arg(right)));
    }
    const QRect first = inWindow(about->PushButton1()), second = inWindow(about->PushButton2());
    QVERIFY2(second.top() - (first.bottom() + 1) >= 4,
             qPrintable(QStringLiteral("%1 pt: buttons at %2..%3 and %4..%5")
                            .arg(points)
                            .arg(first.top())
                            .arg(first.bottom())
                            .arg(second.top())
                            .arg(second.bottom())));
    QLabel *credits = about->StaticText2();
    const int lines = int(credits->text().split('\n').size());
    const int textBottom = inWindow(credits).top() + credits->contentsRect().top() +
                           lines * credits->fontMetrics().lineSpacing();
    QVERIFY2(first.top() - textBottom >= 4,
             qPrintable(QStringLiteral("%1 pt: credits end at %2, a button at %3")
                            .arg(points)
                            .arg(textBottom)
                            .arg(first.top())));
}

void LayoutTest::boxesHoldTheirTitles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("points");
    for (const QString &window : kWindows + QStringList{"words", "a long title"})
        for (const int points : {9, 14, 20})
            QTest::addRow("%s, %d pt", qPrintable(window), points) << window << points;
}

// A group box is wider than its title by a space and the frame's line on either side: where the
// title is the widest thing in it, the title never runs into the frame's corner.
void LayoutTest::boxesHoldTheirTitles()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    const FontSize fontSize(points);

    Windows windows;
    std::unique_ptr<QWidget> w = windows.make(window);
    if (!w) {
        // A box drawn narrower than its title, with a button inside it.
        w = std::make_unique<QWidget>();
        auto *fit = new FitLayout(w.get(), QSize(200, 80));
        fit->setSizeConstraint(QLayout::SetFixedSize);
        auto *box = new QGroupBox(QStringLiteral("Pictures and phrases to flash"));
        fit->add(box, {10, 10, 180, 60});
        fit->add(new QRadioButton(QStringLiteral("One"), box), {20, 35, 60, 20}, FitLayout::Plain, box);
    }
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    int boxes = 0;
    for (QGroupBox *box : w->findChildren<QGroupBox *>()) {
        if (!box->isVisibleTo(w.get()))
            continue;
        ++boxes;
        // Where the style draws the title, and its frame's line.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title =
            box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QFontMetrics fm = box->fontMetrics();
        const int text = std::max(title.width(), fm.horizontalAdvance(box->title()));
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
        const int needs = text + 2 * (fm.horizontalAdvance(QLatin1Char(' ')) + frame);
        QVERIFY2(box->width() >= needs,
                 qPrintable(QStringLiteral("\"%1\", its title %2 wide: %3 wide, needs %4")
                                .arg(box->title().trimmed())
                                .arg(text)
                                .arg(box->width())
                                .arg(needs)));
    }
    if (window == "control panel" || window == "a long title")
        QVERIFY(boxes > 0);
}

void LayoutTest::aboutGrowsWithTheFont_data()
{
    QTest::addColumn<int>("points");
    // From 22 pt the design's two-pixel overlap of the name and the caption, grown, once read as one
    // row: the caption moved right and the name was squeezed to its left.
    for (const int points : {12, 14, 18, 22, 24})
        QTest::addRow("%d pt", points) << points;
    // A smaller font leaves the box as drawn, the texts too.
    QTest::addRow("7 pt") << 7;
}

// At a larger font the whole About box grows with it: its size, the name, and the version's caption
// and figure where they were drawn and as tall, all as at the design's font scaled by the font's size.
void LayoutTest::aboutGrowsWithTheFont()
{
    QFETCH(int, points);
    const FontSize fontSize;
    struct Shown
    {
        double points = 0;
        QSize size;
        QRect name, caption, figure;
        int figureInkEnd = 0;
        // The height of each text's ink, in the box's pixels.
        double nameInk = 0, captionInk = 0, figureInk = 0;
    };
    const auto show = [](Shown &shown) {
        Windows windows;
        const std::unique_ptr<AboutBox> about = windows.shown<AboutBox>("about");
        QVERIFY(about);
        shown.points = QFontInfo(about->font()).pointSizeF();
        shown.size = about->size();
        const auto inkHeight = [](QLabel *label) {
            const QImage image = label->grab().toImage();
            const QList<QPair<int, int>> rows = inkRows(image);
            return rows.isEmpty() ? 0.0
                                  : (rows.last().second + 1 - rows.first().first) / image.devicePixelRatio();
        };
        for (QLabel *label : about->findChildren<QLabel *>())
            if (label->text() == "Version:") {
                shown.caption = inWindow(label);
                shown.captionInk = inkHeight(label);
            } else if (label->text() == "Vantrel") {
                shown.name = inWindow(label);
                shown.nameInk = inkHeight(label);
            }
        shown.figure = inWindow(about->StaticText4());
        shown.figureInk = inkHeight(about->StaticText4());
        // Where the figure's ink ends: at the label's right edge, as it was drawn.
        const QImage figure = about->StaticText4()->grab().toImage();
        shown.figureInkEnd = -1;
        for (int x = 0; x < figure.width(); ++x)
            for (int y = 0; y < figure.height(); ++y)
                if (figure.pixel(x, y) != figure.pixel(0, 0))
                    shown.figureInkEnd = x;
        shown.figureInkEnd = shown.figureInkEnd * shown.figure.width() / std::max(1, figure.width());
        QVERIFY(!shown.caption.isEmpty() && !shown.name.isEmpty());
    };
    Shown designed, grown;
    show(designed);
    fontSize.set(points);
    show(grown);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(std::abs(grown.points / designed.points - 1) > 0.2);
    const double by = std::max(1.0, grown.points / designed.points);
    for (const Shown *shown : {&designed, &grown})
        QVERIFY2(shown->figureInkEnd >= shown->figure.width() - 4,
                 qPrintable(QStringLiteral("the version's figure ends %1 px into a label %2 wide at %3 pt")
                                .arg(shown->figureInkEnd + 1)
                                .arg(shown->figure.width())
                                .arg(shown->points)));
    const auto near = [by](int designed, int grown) { return std::abs(designed * by - grown) <= 2; };
    const auto nearRect = [&](const QRect &d, const QRect &g) {
        return near(d.x(), g.x()) && near(d.y(), g.y()) && near(d.width(), g.width()) &&
               near(d.height(), g.height());
    };
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(near(designed.size.width(), grown.size.width()) &&
                 near(designed.size.height(), grown.size.height()) && nearRect(designed.name, grown.name) &&
                 nearRect(designed.caption, grown.caption) && nearRect(designed.figure, grown.figure),
             qPrintable(QStringLiteral("%1 times the design: the box %2x%3 (drawn %4x%5), the caption at %6 "
                                       "(drawn %7), the figure at %8 (drawn %9), the name at %10 (drawn %11)")
                            .arg(by)
                            .arg(grown.size.width())
                            .arg(grown.size.height())
                            .arg(designed.size.width())
                            .arg(designed.size.height())
                            .arg(text(grown.caption), text(designed.caption), text(grown.figure),
                                 text(designed.figure), text(grown.name), text(designed.name))));
    // The letters' hinting, rounded at each size, puts a few per cent on a tall name.
    const auto nearInk = [by](double designed, double grown) {
        return std::abs(designed * by - grown) <= 1 + 0.05 * designed * by;
    };
    QVERIFY2(
        nearInk(designed.nameInk, grown.nameInk) && nearInk(designed.captionInk, grown.captionInk) &&
            nearInk(designed.figureInk, grown.figureInk),
        qPrintable(QStringLiteral("%1 times the design: the name's ink %2 px tall (drawn %3), the caption's "
                                  "%4 (drawn %5), the figure's %6 (drawn %7)")
                       .arg(by)
                       .arg(grown.nameInk)
                       .arg(designed.nameInk)
                       .arg(grown.captionInk)
                       .arg(designed.captionInk)
                       .arg(grown.figureInk)
                       .arg(designed.figureInk)));
}

void LayoutTest::aboutTextsSitAsDrawn_data()
{
    QTest::addColumn<int>("points");
    for (const int points : {9, 14, 18})
        QTest::addRow("%d pt", points) << points;
}

// In the About box each line of the credits is centred under the name, as the name is in the box,
// and the version's figure stands on its caption's baseline.
void LayoutTest::aboutTextsSitAsDrawn()
{
    QFETCH(int, points);
    const FontSize fontSize(points);
    Windows windows;
    const std::unique_ptr<AboutBox> about = windows.shown<AboutBox>("about");
    QVERIFY(about);
    // A grab of the box, in the screen's pixels; the margins below in the box's.
    const QImage box = about->grab().toImage();
    const double dpr = box.devicePixelRatio();
    const auto device = [dpr](const QRect &r) {
        return QRect(QPoint(int(std::lround(r.left() * dpr)), int(std::lround(r.top() * dpr))),
                     QPoint(int(std::lround((r.right() + 1) * dpr)) - 1,
                            int(std::lround((r.bottom() + 1) * dpr)) - 1));
    };
    const auto inBox = [&](QLabel *label) { return box.copy(device(inWindow(label))); };
    // Where `ink` leaves room in the box: its left and right margins, which are equal when centred.
    const auto margins = [&](QLabel *label, QPair<int, int> ink) {
        const int left = device(inWindow(label)).left() + ink.first;
        return qMakePair(
            int(std::lround(left / dpr)),
            int(std::lround((box.width() - (device(inWindow(label)).left() + ink.second + 1)) / dpr)));
    };

    QLabel *name = about->StaticText1();
    const auto [nameLeft, nameRight] = margins(name, inkColumns(inBox(name)));
    // The letters' own sides put the ink of a large name a pixel or two off the middle.
    const int nameSlack = 2 + name->font().pixelSize() / 20;
    QVERIFY2(nameLeft >= 0 && std::abs(nameLeft - nameRight) <= nameSlack,
             qPrintable(QStringLiteral("%1 pt: the name's margins %2 and %3 in %4")
                            .arg(points)
                            .arg(nameLeft)
                            .arg(nameRight)
                            .arg(about->width())));

    QLabel *credits = about->StaticText2();
    const QImage creditsInk = inBox(credits);
    const QList<QPair<int, int>> rows = inkRows(creditsInk);
    QStringList lines = credits->text().split('\n');
    lines.removeAll(QString());
    QCOMPARE(rows.size(), lines.size());
    for (int i = 0; i < rows.size(); ++i) {
        const auto [left, right] = margins(credits, inkColumns(creditsInk, rows[i].first, rows[i].second));
        // A letter's side bearing, at the first and last letter, and where a screen's scale rounds the
        // line's start put a pixel or two on either margin.
        QVERIFY2(std::abs(left - right) <= 3, qPrintable(QStringLiteral("%1 pt: \"%2\" has margins %3 and %4")
                                                             .arg(points)
                                                             .arg(lines[i])
                                                             .arg(left)
                                                             .arg(right)));
    }
    QVERIFY(credits->alignment() & Qt::AlignHCenter);

    QLabel *caption = nullptr;
    for (QLabel *label : about->findChildren<QLabel *>())
        if (label->text() == "Version:")
            caption = label;
    QVERIFY(caption);
    // Neither has a descender: the last row of ink is the baseline.
    const auto baseline = [&](QLabel *label) {
        const QList<QPair<int, int>> ink = inkRows(inBox(label));
        return ink.isEmpty() ? -1
                             : int(std::lround((device(inWindow(label)).top() + ink.last().second) / dpr));
    };
    QVERIFY2(baseline(caption) >= 0 && std::abs(baseline(caption) - baseline(about->StaticText4())) <= 1,
             qPrintable(QStringLiteral("%1 pt: \"Version:\" on %2, \"%3\" on %4")
                            .arg(points)
                            .arg(baseline(caption))
                            .arg(about->StaticText4()->text())
                            .arg(baseline(about->StaticText4()))));
}

// Creates the application object that widgets need and runs the slots of LayoutTest. The include
// after it brings in the meta-object code, which is needed here because the class is declared in a
// source file and not in a header.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"

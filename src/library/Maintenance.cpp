#include "Maintenance.h"

#include "core/AppControl.h"
#include "core/Prompter.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <tuple>

namespace vantrel {

namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 422;

QLabel *label(QWidget *parent, const QRect &geometry, const QString &text,
              Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

Maintenance::Maintenance(const Paths &paths, FlashList &flashList, Prompter &prompter, AppControl &control,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), m_prompter(prompter), m_control(control),
      m_library(paths, flashList, prompter, control)
{
    setWindowTitle(QStringLiteral("Image Maintenance"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, 32000);
    createControls();
    connect(&m_library, &ImageLibrary::countsChanged, this, &Maintenance::showCounts);
    connect(&m_library, &ImageLibrary::checkedCountChanged, this,
            [this](int checked) { m_checkedImages->setText(QString::number(checked)); });
    Event_Open();
}

void Maintenance::createControls()
{
    m_wordwell = new QTableView(this);
    m_wordwell->setGeometry(20, 20, 282, 210);
    m_wordwell->setModel(&m_library.wordwell());
    m_wordwell->horizontalHeader()->hide();
    m_wordwell->verticalHeader()->hide();
    // Fixed row heights keep a 100,000-row list from measuring every row.
    m_wordwell->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_wordwell->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_wordwell->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wordwell->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wordwell->setShowGrid(true);
    m_wordwell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wordwell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wordwell->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int inner =
        282 - 2 * m_wordwell->frameWidth() - m_wordwell->verticalScrollBar()->sizeHint().width();
    m_wordwell->setColumnWidth(0, inner / 10);
    m_wordwell->setColumnWidth(1, inner - inner / 10);
    m_wordwell->setColumnHidden(2, true);

    const auto anchored = [this](QWidget *w) {
        m_bottomAnchored.append({w, w->y()});
        return w;
    };
    anchored(label(this, {18, 236, 192, 20}, QStringLiteral("Number of Checked Images:")));
    m_checkedImages = static_cast<QLabel *>(anchored(label(this, {228, 236, 72, 20}, {}, Qt::AlignHCenter)));
    anchored(label(this, {18, 261, 134, 20}, QStringLiteral("Number of Images:")));
    m_totalImages = static_cast<QLabel *>(anchored(label(this, {228, 261, 72, 20}, {}, Qt::AlignHCenter)));
    anchored(label(this, {20, 286, 156, 20}, QStringLiteral("Number of Categories:")));
    m_numCategories = static_cast<QLabel *>(anchored(label(this, {228, 286, 72, 20}, {}, Qt::AlignHCenter)));
    anchored(label(this, {18, 317, 282, 20}, QStringLiteral("New Category"), Qt::AlignHCenter));

    auto *newWord = new QLineEdit(this);
    newWord->setObjectName(QStringLiteral("NewWord"));
    newWord->setGeometry(20, 339, 282, 22);
    anchored(newWord);
    for (const auto &[name, text, x] :
         {std::tuple{"AddWord", "Add Category", 18}, {"DeleteWord", "Delete Category", 175}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, 382, 125, 20);
        button->setAutoDefault(false);
        QFont f = button->font();
        f.setBold(true);
        button->setFont(f);
        anchored(button);
    }

    m_line1 = new QFrame(this);
    m_line1->setFrameShape(QFrame::VLine);
    m_line1->setStyleSheet(QStringLiteral("color: black"));
    m_line1->setGeometry(320, 20, 1, kHeight - 40);

    auto *sample = new QLabel(this);
    sample->setObjectName(QStringLiteral("Sample"));
    sample->setGeometry(340, 21, 262, 209);
    sample->setFocusPolicy(Qt::NoFocus);
    label(this, {340, 230, 262, 20}, {}, Qt::AlignHCenter)->setObjectName(QStringLiteral("ImageName"));
    QLabel *help =
        label(this, {340, 248, 262, 161},
              QStringLiteral("To reorder, click and drag a row.\n"
                             "Control-click an image to see it.\n"
                             "Command-click an image to change the file name or delete the file.\n"
                             "Double-click a Category to check all images in that Category.\n"
                             "Shift-double-click a Category to uncheck all images in that Category."),
              Qt::AlignHCenter);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Beyond the window's width: never seen.
    m_myImages = new QListView(this);
    m_myImages->setGeometry(645, 20, 229, 115);
    m_myImages->setModel(&m_library.myImages());
}

void Maintenance::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int grow = height() - kHeight;
    m_wordwell->resize(282, 210 + grow);
    for (const auto &[widget, baseTop] : std::as_const(m_bottomAnchored))
        widget->move(widget->x(), baseTop + grow);
    m_line1->resize(1, height() - 20 - 20);
}

void Maintenance::showCounts()
{
    const ImageCounts &c = m_library.shownCounts();
    m_checkedImages->setText(groupedCount(c.checked));
    m_totalImages->setText(groupedCount(c.pictures));
    m_numCategories->setText(groupedCount(c.categories));
}

void Maintenance::Event_Open()
{
    m_library.clear();
    m_library.LoadImageList();
}

void Maintenance::Event_Close()
{
    const ImageCounts &shown = m_library.shownCounts();
    if (shown.pictures > 0 && shown.checked == 0) {
        m_prompter.message(
            QStringLiteral("You must have at least one checked image.  I will check the first "
                           "image in the list! and then close app.  You may then relaunch app to "
                           "continue!"),
            Prompter::Icon::Caution, isVisible() ? this : nullptr);
        m_library.checkFirstPicture();
        m_library.SaveImageList();
        m_control.closeControlPanel();
        return;
    }
    m_library.SaveImageList();
    m_control.resumeFlashing();
}

void Maintenance::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        Event_Close();
    }
    event->accept();
}

} // namespace vantrel

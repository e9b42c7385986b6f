#pragma once

#include "PhraseImage.h"
#include "PictureDecoder.h"
#include "core/FlashChoices.h"
#include "core/Picture.h"
#include "core/PictureChoice.h"
#include "core/ScreenMap.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace vantrel {

// What a flash's picture depends on, read on the GUI thread. A picture made ready for other inputs is
// not the one the flash would show.
struct FlashInputs
{
    QStringList names;     // the flash list
    int listPosition = -1; // before choosing
    bool random = false;
    bool fill = false;
    int darkness = 0; // the darkness slider
    double maskLevel = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    ScreenMap map;
    QString picturesFolder; // empty without a Documents folder
    quint32 placeSeed = 0;  // where on the screen, drawn for each flash; 0: centred
    // Every monitor at once: all of them, the main one first, in the overlay's coordinates; empty
    // for one monitor.
    QList<MonitorInfo> monitors;
    // Phrases: the checked ones, where each kind's list order stands and whose turn it is.
    FlashContent content = FlashContent::Pictures;
    QStringList phrases;
    int phrasePosition = -1;
    bool wordsNext = false;
    PhraseStyle phraseStyle; // its scale is the map's
    // The placement's scale as it stands; it changes no pixel, so it does not count in comparisons.
    double pictureScale = 0;

    bool operator==(const FlashInputs &o) const;
    bool operator!=(const FlashInputs &o) const { return !(*this == o); }
};

// The next flash's row, of the pictures or of the phrases, and where the choice leaves each kind.
struct FlashChoice
{
    bool phrase = false;
    int row = -1;
    int listPositionAfter = -1;
    int phrasePositionAfter = -1;
    bool wordsNextAfter = false;
};

// A flash's picture chosen, decoded as far as it will be seen and composed with its darkness, so that
// the flash only has to put it on the screen.
struct PreparedFlash
{
    FlashInputs inputs;
    int row = -1;
    int listPositionAfter = -1;
    bool phrase = false; // a phrase drawn into a picture: `name` is its text
    bool spans = false;  // one copy on each monitor, all in one window: `window` covers them
    int phrasePositionAfter = -1;
    bool wordsNextAfter = false;
    QString name;
    PictureDecoder::FileStamp stamp; // the file as it was read; not existing when it was missing
    QSize size;                      // upright; empty when the file is not a picture that decodes
    QRect window;                    // the overlay's rectangle
    QRect part;                      // where `picture` lies in the window: the part of it over the screens
    Picture picture; // the part seen, at the drawn size, with its darkness mask; null: nothing to draw
    QImage composed; // the window's pixels over `part`: premultiplied, or RGB32 where all are opaque

    // Why the file was not decoded, where the user can do something about it.
    PictureDecoder::Refusal refused = PictureDecoder::Refusal::None;

    // Reads the picture of `row` and composes it. Touches nothing shared, so it runs on any thread.
    static PreparedFlash make(const FlashInputs &in, int row, int listPositionAfter);
    // The same for a row of the pictures or of the phrases. A phrase is drawn at its natural size,
    // never scaled to the screen, wrapped to four fifths of the screen's width, as many lines as fit
    // on it; taken from `phrases` when it was drawn before.
    static PreparedFlash make(const FlashInputs &in, const FlashChoice &choice,
                              PhraseCache *phrases = nullptr);
};

// Makes one flash ready at a time on a worker thread.
class FlashPreparer : public QObject
{
    Q_OBJECT
public:
    explicit FlashPreparer(QObject *parent = nullptr);
    ~FlashPreparer() override;

    // Starts making the flash of `row` for `in`, dropping any made before. Not while busy().
    void start(FlashInputs in, int row, int listPositionAfter);
    void start(FlashInputs in, FlashChoice choice);
    bool busy() const { return m_job.isRunning(); }
    // Whether a flash is ready, or being made, for `now`.
    bool readyFor(const FlashInputs &now) const;
    // The flash made ready, if there is one and it is not being made again.
    const PreparedFlash *ready() const { return m_jobInputs || !m_ready ? nullptr : &*m_ready; }
    // The flash made for `now`, if it is ready; nothing, never waiting, when it is still being made,
    // when there is none, or when it was made for other inputs (then it is gone).
    std::optional<PreparedFlash> take(const FlashInputs &now);
    void drop();
    // Nothing more is made: the program is ending.
    void stop();
    // The phrases drawn so far, shared with the job under way.
    const PhraseCache &phrases() const { return *m_phrases; }

signals:
    // A flash has been made ready.
    void prepared();

private:
    void finished();

    QFuture<PreparedFlash> m_job;
    QFutureWatcher<PreparedFlash> m_watcher;
    std::optional<FlashInputs> m_jobInputs;
    std::optional<PreparedFlash> m_ready;
    std::shared_ptr<PhraseCache> m_phrases = std::make_shared<PhraseCache>();
    bool m_stopped = false;
};

} // namespace vantrel

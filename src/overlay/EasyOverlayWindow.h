#pragma once

#include "NativeOverlayWindow.h"
#include "core/Picture.h"

#include <QColor>
#include <optional>

namespace vantrel {

struct AppState;

// A drawing surface over the native overlay window: top-left-origin integer coordinates, a current
// colour, alpha, line width and font, a Paint event in which a subclass draws, and window-relative
// mouse events.
class EasyOverlayWindow : public NativeOverlayWindow
{
    Q_OBJECT
public:
    explicit EasyOverlayWindow(const AppState &state, QObject *parent = nullptr);

    bool Moveable = false;

    void Init(int left, int top, int width, int height, QWidget *parent);
    void InitCustom(int left, int top, int width, int height, QWidget *parent);
    void InitCustom1(int left, int top, int width, int height, QWidget *parent);
    void Refresh();
    void Update();
    void Clear();
    void DrawWindow();

    void setForeColor(const QColor &c);
    QColor ForeColor() const { return m_myForeColor; }
    void setTransparency(int alpha);
    double Transparency() const { return m_myTransparency; }
    void setLineWidth(int width);
    int LineWidth() const { return m_myLineWidth; }
    void setTextFont(const QString &name) { m_myTextFont = name; }
    QString TextFont() const { return m_myTextFont; }
    void setTextSize(int size) { m_myTextSize = size; }
    int TextSize() const { return m_myTextSize; }

    void FillRect(int x, int y, int w, int h);
    void DrawRect(int x, int y, int w, int h);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawOval(int x, int y, int w, int h);
    void FillOval(int x, int y, int w, int h);
    void doDrawRoundRect(int x, int y, int w, int h, int cw, int ch, bool fill);
    void DrawRoundRect(int x, int y, int w, int h, int cw, int ch);
    void FillRoundRect(int x, int y, int w, int h, int cw, int ch);
    void DrawString(const QString &s, int x, int y);
    void DrawStringWithShadow(const QString &s, int x, int y, int offset, int shadowAlpha,
                              const QColor &shadowColor);
    int StringWidth(const QString &s) const;
    // False when there is no picture to draw.
    bool DrawPicture(Picture &p, int x, int y);
    // Takes pixels composed ahead (premultiplied, the size of the window's part over the screens) as
    // the window's whole content. False when they do not fit; nothing is drawn then.
    bool SetComposedPixels(const QImage &pixels);
    void DrawBevelFrame(int x, int y, int w, int h, const QColor &light, const QColor &dark);

    // The conversions into the context's bottom-left, y-up coordinates (H is the window's height).
    static ContextPoint contextPoint(int x, int y, int H);
    static ContextRect contextRect(int x, int y, int w, int h, int H);
    static ContextRect strokedRect(int x, int y, int w, int h, int lineWidth, int H);
    static ContextPoint strokedOvalCentre(int x, int y, int w, int h, int lineWidth, int H);
    static ContextPoint filledOvalCentre(int x, int y, int w, int h, int H);
    static QPoint windowPoint(double screenX, double screenY, int left, int top);

    // The plug-in's mouse events, turned into the window-relative events below.
    bool MouseDown(double x, double y, int a, int b, int c) override;
    bool MouseUp(double x, double y, int a, int b, int c) override;
    bool MouseDragged(double x, double y, int a, double dx, double dy, int c) override;
    bool MouseMoved(double x, double y, int a, double, double) override;

protected:
    // The events a subclass handles.
    virtual void Event_Paint(EasyOverlayWindow *w);
    virtual bool Event_MouseDown(int x, int y, int a, int b, int c);
    virtual void Event_MouseDrag(int x, int y, int a, int c);
    virtual void Event_MouseUp(int x, int y, int a, int b, int c);
    virtual void Event_MouseMove(int x, int y, int a);
    virtual void Event_WindowDragAction(int left, int top);
    // Refresh has flushed what Paint drew to the screen.
    virtual void Event_Flushed();

    const AppState &m_state;

private:
    void AddOval(DrawingContext &context, ContextPoint centre, double rx, double ry);
    void applyColours();

    std::optional<ContextRect> m_myRect;
    DrawingContext m_myContext;
    int m_myTransparency = 0;
    QColor m_myForeColor = QColor(0, 0, 0);
    int m_myLineWidth = 0;
    QString m_myTextFont;
    int m_myTextSize = 0;
    bool m_mouseClicked = false;
};

} // namespace vantrel

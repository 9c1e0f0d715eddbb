// Colours and fonts of the layer in Qt terms, the image with its recorded
// canvas, and the colour swatches.
//
// The canvas is replayed in design pixels under a painter scaled to the
// screen, with the desktop toolkit's pixel rules: FillRect and the outline
// figures exclude their right and bottom edge, a 1-pixel pen is one device
// pixel wide at any scale, text stands with its top-left corner at the given
// point on the brush colour unless the brush is clear.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/qt/internal.h"

namespace tqt {

QColor ResolveColor(TColor c, const QColor& fallback) {
    if (c == clDefault) return fallback;
    if (IsSystemColor(c)) {
        const QPalette pal = QApplication::palette();
        switch (c) {
        case clBtnFace:
            return pal.color(QPalette::Active, QPalette::Window);
        case clGrayText:
            return pal.color(QPalette::Disabled, QPalette::WindowText);
        case clWindow:
            return pal.color(QPalette::Active, QPalette::Base);
        case clWindowText:
            return pal.color(QPalette::Active, QPalette::Text);
        default:
            c = ColorToRGB(c);
        }
    }
    return QColor(Red(c), Green(c), Blue(c));
}

namespace {
void ApplyFace(const TFont& f, QFont& q) {
    if (!f.Name.empty() && f.Name != "default") q.setFamilies({QString::fromStdString(f.Name)});
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
}
} // namespace

QFont MakeFont(const TFont& f, const QFont& inherited, double scale) {
    QFont q = inherited;
    if (f == TFont{}) return q;
    ApplyFace(f, q);
    // Hinted in full, every glyph advances by whole pixels, as on the desktop
    // toolkit the layouts were drawn with: the widths of their auto-sized
    // labels ("Elementos:" 74, "Comprimento:" 93, "6.500E+02" 71 pixels in
    // Arial 15 px) are those of the hinted face. The outline's fractional
    // advances make such texts a few percent wider than their layouts allow.
    q.setHintingPreference(QFont::PreferFullHinting);
    if (f.Height != 0)
        q.setPixelSize(std::max(1, int(std::lround(std::abs(f.Height) * scale))));
    else if (f.Size > 0)
        q.setPointSizeF(f.Size);
    return q;
}

QFont MakeDesignFont(const TFont& f, const QFont& inherited) {
    QFont q = inherited;
    ApplyFace(f, q);
    q.setHintingPreference(QFont::PreferFullHinting); // as MakeFont
    // Points at the design density of 120 ppi.
    if (f.Height != 0)
        q.setPixelSize(std::abs(f.Height));
    else if (f.Size > 0)
        q.setPixelSize(std::max(1, int(std::lround(f.Size * 120.0 / 72.0))));
    return q;
}

namespace {

QPen MakePen(const TPen& p) {
    QPen pen(ResolveColor(p.Color, Qt::black));
    if (p.Width <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
    } else {
        pen.setWidth(p.Width);
    }
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush MakeBrush(const TBrush& b) {
    if (b.Style == bsClear) return Qt::NoBrush;
    return QBrush(ResolveColor(b.Color, Qt::white));
}

// The rectangle of two corners, right and bottom edges excluded.
QRect Box(const TPoint& a, const TPoint& b) {
    QRect r(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
            QPoint(std::max(a.X, b.X) - 1, std::max(a.Y, b.Y) - 1));
    return r;
}

void Replay(QPainter& p, const std::vector<CanvasOp>& ops, const QFont& base) {
    for (const CanvasOp& op : ops) {
        switch (op.kind) {
        case CanvasOp::FillRect:
            if (op.points.size() >= 2 && op.brush.Style != bsClear)
                p.fillRect(Box(op.points[0], op.points[1]), MakeBrush(op.brush));
            break;
        case CanvasOp::Rectangle:
        case CanvasOp::Ellipse:
            if (op.points.size() >= 2) {
                p.setPen(MakePen(op.pen));
                p.setBrush(MakeBrush(op.brush));
                // The outline runs on the box's last pixels, as the desktop
                // toolkit draws it.
                QRect r = Box(op.points[0], op.points[1]);
                QRect outline(r.topLeft(), QSize(r.width() - 1, r.height() - 1));
                if (op.kind == CanvasOp::Rectangle)
                    p.drawRect(outline);
                else
                    p.drawEllipse(outline);
            }
            break;
        case CanvasOp::Polygon: {
            QPolygon poly;
            for (const TPoint& pt : op.points)
                poly << QPoint(pt.X, pt.Y);
            p.setPen(MakePen(op.pen));
            p.setBrush(MakeBrush(op.brush));
            p.drawPolygon(poly);
            break;
        }
        case CanvasOp::TextOut: {
            if (op.points.empty()) break;
            QFont f = MakeDesignFont(op.font, base);
            p.setFont(f);
            QFontMetrics fm(f);
            QString text = QString::fromStdString(op.text);
            QPoint at(op.points[0].X, op.points[0].Y);
            if (op.brush.Style != bsClear)
                p.fillRect(QRect(at, QSize(fm.horizontalAdvance(text), fm.height())),
                           MakeBrush(op.brush));
            p.setPen(ResolveColor(op.font.Color, ResolveColor(clWindowText)));
            p.drawText(QPoint(at.x(), at.y() + fm.ascent()), text);
            break;
        }
        }
    }
}

class PaintedWidget : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> on_paint;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!on_paint) return;
        QPainter p(this);
        on_paint(p);
    }
};

class ImagePeer : public Peer {
  public:
    ImagePeer(QtBackend& b, TImage& c) : Peer(b, c), image_(c) {}
    void Build(QWidget* parent) override {
        w_ = new PaintedWidget(parent);
        w_->on_paint = Guarded([this](QPainter& p) { Paint(p); });
        SetWidget(w_);
    }
    void Apply(Prop what) override {
        if (what == Prop::Canvas)
            w_->update();
        else
            Peer::Apply(what);
    }
    void Refresh() override { w_->update(); }

  private:
    void Paint(QPainter& p) {
        if (!control_) return;
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawPicture(p);
        double s = backend_.scale();
        // The base font of the text in design pixels.
        QFont base = w_->font();
        base.setPixelSize(std::max(1, int(std::lround(QFontInfo(w_->font()).pixelSize() / s))));
        p.save();
        p.scale(s, s);
        Replay(p, image_.Canvas().Ops(), base);
        p.restore();
    }
    void DrawPicture(QPainter& p) {
        if (image_.PictureFile.empty()) return;
        if (picture_file_ != image_.PictureFile) {
            picture_file_ = image_.PictureFile;
            picture_ = QPixmap(QString::fromStdString(picture_file_));
        }
        if (picture_.isNull()) return;
        QSizeF area = w_->size();
        double s = backend_.scale();
        QSizeF size(picture_.width() * s, picture_.height() * s);
        bool fits = size.width() <= area.width() && size.height() <= area.height();
        if (image_.Stretch || (image_.Proportional && !fits)) {
            if (image_.Proportional)
                size.scale(area, Qt::KeepAspectRatio);
            else
                size = area;
        }
        QPointF at(0, 0);
        if (image_.Center)
            at = QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawPixmap(QRectF(at, size), picture_, QRectF(picture_.rect()));
    }
    TImage& image_;
    PaintedWidget* w_ = nullptr;
    std::string picture_file_;
    QPixmap picture_;
};

class ShapePeer : public Peer {
  public:
    ShapePeer(QtBackend& b, TShape& c) : Peer(b, c), shape_(c) {}
    void Build(QWidget* parent) override {
        w_ = new PaintedWidget(parent);
        w_->on_paint = Guarded([this](QPainter& p) { Paint(p); });
        SetWidget(w_);
    }
    void Apply(Prop what) override {
        if (what == Prop::Color)
            w_->update();
        else
            Peer::Apply(what);
    }
    void Refresh() override { w_->update(); }

  private:
    void Paint(QPainter& p) {
        if (!control_) return;
        QRect r = w_->rect();
        if (shape_.Shape == stSquare || shape_.Shape == stCircle) {
            int side = std::min(r.width(), r.height());
            r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side,
                      side);
        }
        QPen pen = MakePen(shape_.Pen);
        int inset = shape_.Pen.Width > 1 ? backend_.Px(shape_.Pen.Width) / 2 : 0;
        if (shape_.Pen.Width > 1) pen.setWidth(backend_.Px(shape_.Pen.Width));
        QRect outline = r.adjusted(inset, inset, -inset - 1, -inset - 1);
        p.setPen(pen);
        p.setBrush(MakeBrush(shape_.Brush()));
        switch (shape_.Shape) {
        case stRectangle:
        case stSquare:
            p.drawRect(outline);
            break;
        case stRoundRect: {
            p.setRenderHint(QPainter::Antialiasing, true);
            double radius = std::min(r.width(), r.height()) / 4.0;
            p.drawRoundedRect(outline, radius, radius);
            break;
        }
        case stEllipse:
        case stCircle:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawEllipse(outline);
            break;
        }
    }
    TShape& shape_;
    PaintedWidget* w_ = nullptr;
};

} // namespace

std::unique_ptr<Peer> MakeImagePeer(QtBackend& b, TImage& c) {
    return std::make_unique<ImagePeer>(b, c);
}

std::unique_ptr<Peer> MakeShapePeer(QtBackend& b, TShape& c) {
    return std::make_unique<ShapePeer>(b, c);
}

} // namespace tqt

// SPDX-License-Identifier: GPL-3.0-or-later
// render-art: draws the program's own pictures.
//
//   render-art REPOSITORY_DIR
//
// writes the application icon at the sizes desktops ask for,
// packaging/icons/<N>x<N>/vantorel.png (the shapes of packaging/icons/vantorel.svg
// on a 256-unit grid), and the Info window's illustration of the spacecraft,
// ui/resources/spacecraft.jpg (237 x 183 pixels): a CubeSat with deployed solar
// wings and whip antennas above the Earth's limb. Everything is drawn here with
// QPainter from fixed numbers, so a run reproduces the committed files.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <array>
#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// Each size gets its own packaging/icons/NxN directory in main.
constexpr std::array IconSizes{16, 22, 24, 32, 48, 64, 128, 256};
constexpr int IllustrationWidth = 237;
constexpr int IllustrationHeight = 183;
// Everything is drawn at four times the output size and then scaled down smoothly, which averages
// each 4 x 4 block into one pixel.
constexpr int Supersampling = 4;

QPen pen(const char* colour, double width) {
    QPen result{QColor(QLatin1StringView(colour)), width};
    result.setCapStyle(Qt::RoundCap);
    return result;
}

QColor colour(const char* name) {
    return QColor(QLatin1StringView(name));
}

// The icon on its 256-unit grid; the painter scales it to the size asked for.
void drawIcon(QPainter& painter) {
    // The tile leaves an 8-unit margin on the 256 grid. Its rounded path is also the clip for the
    // planet below.
    const QRectF tile(8, 8, 240, 240);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 44, 44);
    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, colour("#0b1a3a"));
    sky.setColorAt(1, colour("#1d3f7a"));
    painter.fillPath(tilePath, sky);

    // The circle centred far below the tile, at y = 440 with radius 236, reaches up to y = 204.
    // The clip keeps only the arc inside the tile, which reads as a planet's curve. save and
    // restore drop the clip again before the spacecraft is drawn.
    painter.save();
    painter.setClipPath(tilePath);
    painter.setPen(QPen(colour("#9ad8ff"), 8));
    painter.setBrush(colour("#2d7dd2"));
    painter.drawEllipse(QPointF(128, 440), 236, 236);
    painter.restore();

    // The mast runs up from the top of the body (y = 76) and ends at the yellow dot. The two legs
    // leave the bottom corners of the body.
    painter.setPen(pen("#e8eef5", 5));
    painter.drawLine(QLineF(128, 76, 128, 38));
    painter.drawLine(QLineF(108, 148, 86, 178));
    painter.drawLine(QLineF(148, 148, 170, 178));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour("#ffcc4d"));
    painter.drawEllipse(QPointF(128, 34), 7, 7);

    // The short hinge lines join the body (x 104..152) to the wings, which end at x 96 and start
    // at x 160. Each 72 x 44 wing is split by two vertical lines and one horizontal line into 3 x
    // 2 cells.
    painter.setPen(QPen(colour("#9fb3c8"), 4));
    painter.drawLine(QLineF(96, 112, 104, 112));
    painter.drawLine(QLineF(152, 112, 160, 112));
    painter.setBrush(colour("#1f4fa0"));
    for (const double left : {24.0, 160.0}) {
        painter.drawRect(QRectF(left, 90, 72, 44));
        painter.drawLine(QLineF(left + 24, 90, left + 24, 134));
        painter.drawLine(QLineF(left + 48, 90, left + 48, 134));
        painter.drawLine(QLineF(left, 112, left + 72, 112));
    }

    // The body is drawn last so its outline covers the inner ends of the mast, legs and hinges.
    // The two dark rectangles are its panels.
    painter.setPen(QPen(colour("#5d6b7a"), 4));
    painter.setBrush(colour("#c9d2dc"));
    painter.drawRoundedRect(QRectF(104, 76, 48, 72), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour("#24324a"));
    painter.drawRect(QRectF(112, 86, 32, 24));
    painter.drawRect(QRectF(112, 114, 32, 24));
}

// For size 16 the canvas is 64 x 64 and the scale is 0.25, so the 256-unit grid fills it exactly.
// The transparent fill leaves the corners outside the rounded tile clear. The result is converted
// from premultiplied to plain ARGB32 before it is saved.
QImage renderIcon(int size) {
    QImage image(size * Supersampling, size * Supersampling, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * Supersampling / 256.0, size * Supersampling / 256.0);
    drawIcon(painter);
    painter.end();
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// A small linear congruential generator: the same stars on every run and
// every machine.
class Stars final {
public:
    // The multiplication wraps modulo 2^64, which unsigned arithmetic guarantees. The top 53 bits
    // divided by 2^53 give a double in [0, 1). The fixed seed of 2015 makes the stars the same on
    // every run.
    double next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    std::uint64_t m_state = 2015;
};

// Earth: centre and radius chosen so the limb runs from y = 122 at the left
// edge down to y = 167 at the right edge, the sunlit side to the left.
const QPointF EarthCentre(40, 560);
constexpr double EarthRadius = 440;

// The gradient fills the whole canvas, so the image needs no clearing first. Each star takes four
// draws in a fixed order; changing the count or the order moves every later star. Stars fall in y
// 0..150, and those below the limb are covered when the Earth is drawn afterwards. Radii run from
// 0.25 to 0.8 and brightness from 120 to 254, with blue capped at 255.
void drawSpace(QPainter& painter) {
    QLinearGradient space(0, 0, 0, IllustrationHeight);
    space.setColorAt(0, colour("#02040b"));
    space.setColorAt(1, colour("#0c1838"));
    painter.fillRect(QRectF(0, 0, IllustrationWidth, IllustrationHeight), space);

    Stars stars;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        const double x = stars.next() * IllustrationWidth;
        const double y = stars.next() * 150;
        const double radius = 0.25 + 0.55 * stars.next();
        const int brightness = 120 + static_cast<int>(135 * stars.next());
        painter.setBrush(QColor(brightness, brightness, std::min(255, brightness + 25)));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }

    // The sun glow is centred near the top-left corner, so most of it falls outside the image and
    // only a quarter-disc shows.
    QRadialGradient sun(QPointF(6, 8), 46);
    sun.setColorAt(0, QColor(255, 250, 230, 235));
    sun.setColorAt(0.15, QColor(255, 236, 190, 150));
    sun.setColorAt(1, QColor(255, 220, 160, 0));
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(6, 8), 46, 46);
}

// The curve passes through the midpoints between neighbouring points and uses each point as a
// quadratic control, so the outline rounds off the corners instead of touching them. It starts and
// ends at the midpoint of the last and first points, which closes it smoothly.
QPainterPath blob(std::initializer_list<QPointF> points) {
    // A closed smooth outline through the points, for continents and clouds.
    const std::vector<QPointF> p(points);
    QPainterPath path;
    const std::size_t n = p.size();
    path.moveTo((p[n - 1] + p[0]) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF& control = p[i];
        const QPointF end = (p[i] + p[(i + 1) % n]) / 2;
        path.quadTo(control, end);
    }
    path.closeSubpath();
    return path;
}

void drawEarth(QPainter& painter) {
    QPainterPath earth;
    earth.addEllipse(EarthCentre, EarthRadius, EarthRadius);

    // The ocean gradient is centred on the left, the sunlit side, and darkens outwards.
    QRadialGradient ocean(QPointF(70, 150), 260);
    ocean.setColorAt(0, colour("#3f95e8"));
    ocean.setColorAt(0.5, colour("#1d5aa8"));
    ocean.setColorAt(1, colour("#0b2a5c"));
    painter.fillPath(earth, ocean);

    painter.save();
    // Clipping to the Earth keeps land, clouds and the night shading from spilling into space. The
    // restore below removes the clip before the atmosphere is drawn outside the limb.
    painter.setClipPath(earth);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour("#5b8a3c"));
    painter.drawPath(blob(
        {{18, 138}, {52, 128}, {78, 140}, {70, 160}, {96, 176}, {60, 190}, {28, 172}, {8, 156}}));
    painter.setBrush(colour("#8c7b4e"));
    painter.drawPath(blob({{40, 150}, {58, 146}, {62, 160}, {46, 166}}));
    painter.setBrush(colour("#4f7a36"));
    painter.drawPath(blob({{140, 160}, {176, 152}, {196, 166}, {170, 186}, {132, 184}}));

    painter.setBrush(QColor(255, 255, 255, 170));
    painter.drawPath(blob({{60, 132}, {110, 128}, {130, 134}, {96, 140}, {62, 140}}));
    painter.drawPath(blob({{100, 158}, {150, 150}, {120, 162}}));
    painter.drawPath(blob({{180, 170}, {230, 166}, {236, 174}, {196, 180}}));
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawPath(blob({{4, 128}, {30, 124}, {44, 130}, {12, 134}}));

    // Night falls towards the right.
    QLinearGradient night(60, 0, IllustrationWidth, 0);
    // The shading is clear up to x = 60 and reaches alpha 170 at the right edge. It is filled over
    // the whole canvas but only shows inside the clip.
    night.setColorAt(0, QColor(0, 0, 20, 0));
    night.setColorAt(1, QColor(0, 0, 20, 170));
    painter.fillRect(QRectF(0, 0, IllustrationWidth, IllustrationHeight), night);
    painter.restore();

    // The atmosphere: a thin bright rim fading outwards.
    painter.setBrush(Qt::NoBrush);
    // The rings lie at radii 446 down to 441. Their alpha is 22 * (7 - step): 22 for the outermost
    // ring, up to 132 for the one next to the limb. The closing line at the radius itself gives
    // the bright rim.
    for (int step = 6; step >= 1; --step) {
        painter.setPen(QPen(QColor(120, 190, 255, 22 * (7 - step)), 1.2));
        painter.drawEllipse(EarthCentre, EarthRadius + step, EarthRadius + step);
    }
    painter.setPen(QPen(QColor(190, 230, 255, 220), 0.8));
    painter.drawEllipse(EarthCentre, EarthRadius, EarthRadius);
}

// A solar wing of 4 x 2 cells in the rectangle.
void drawWing(QPainter& painter, const QRectF& wing) {
    painter.setPen(QPen(colour("#b8c2cc"), 0.9));
    QLinearGradient cells(wing.topLeft(), wing.bottomRight());
    cells.setColorAt(0, colour("#2c56b0"));
    cells.setColorAt(1, colour("#14306e"));
    painter.setBrush(cells);
    painter.drawRect(wing);
    painter.setPen(QPen(QColor(120, 160, 230, 200), 0.5));
    // Lines at the quarter widths and one at the middle height split the wing into 4 x 2 cells.
    for (int column = 1; column < 4; ++column) {
        const double x = wing.left() + wing.width() * column / 4;
        painter.drawLine(QLineF(x, wing.top(), x, wing.bottom()));
    }
    painter.drawLine(QLineF(wing.left(), wing.center().y(), wing.right(), wing.center().y()));
}

void drawSpacecraft(QPainter& painter) {
    // An oblique cube: front face, top face and right side, lit from the upper left.
    const QRectF front(106, 52, 30, 32);
    const QPointF depth(11, -8);
    const QPolygonF top{front.topLeft(), front.topLeft() + depth, front.topRight() + depth,
                        front.topRight()};
    const QPolygonF side{front.topRight(), front.topRight() + depth, front.bottomRight() + depth,
                         front.bottomRight()};

    // Wings on hinges at the middle of the left and right edges.
    painter.setPen(QPen(colour("#b8c2cc"), 1.2));
    painter.drawLine(
        QLineF(front.left(), front.center().y(), front.left() - 6, front.center().y()));
    // The right hinge is the middle of the back right edge, (147, 60). The right wing therefore
    // spans x 153..211 and y 48..72, and the left wing x 42..100 and y 56..80.
    const QPointF rightHinge = (front.topRight() + depth + front.bottomRight() + depth) / 2;
    painter.drawLine(QLineF(rightHinge, rightHinge + QPointF(6, 0)));
    drawWing(painter, QRectF(front.left() - 64, front.center().y() - 12, 58, 24));
    drawWing(painter, QRectF(rightHinge.x() + 6, rightHinge.y() - 12, 58, 24));

    // Whip antennas from the bottom and top corners.
    painter.setPen(QPen(QColor(235, 235, 235, 230), 0.7));
    painter.drawLine(QLineF(front.bottomLeft(), front.bottomLeft() + QPointF(-14, 26)));
    painter.drawLine(QLineF(front.bottomRight(), front.bottomRight() + QPointF(12, 27)));
    painter.drawLine(QLineF(front.topLeft() + depth, front.topLeft() + depth + QPointF(-10, -24)));
    painter.drawLine(QLineF(front.topRight() + depth, front.topRight() + depth + QPointF(14, -22)));

    // The faces are drawn after the wings and antennas so that the body covers their inner ends.
    painter.setPen(QPen(colour("#6d7a88"), 0.8));
    painter.setBrush(colour("#e4e9ef"));
    painter.drawPolygon(top);
    painter.setBrush(colour("#8d99a6"));
    painter.drawPolygon(side);
    painter.setBrush(colour("#c3ccd6"));
    painter.drawRect(front);

    // Body-mounted cells on the front and the side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour("#1d3470"));
    // The two cell panels cover y 55..67 and 69..81, leaving a 2-unit strip at y 67..69 where the
    // lens sits, at the centre (121, 68).
    painter.drawRect(front.adjusted(3, 3, -3, -17));
    painter.drawRect(front.adjusted(3, 17, -3, -3));
    painter.setBrush(colour("#142650"));
    const QPointF inset(0, 3);
    painter.drawPolygon(QPolygonF{
        front.topRight() + QPointF(2, 1) + inset, front.topRight() + depth + QPointF(-2, 1) + inset,
        front.bottomRight() + depth + QPointF(-2, -5), front.bottomRight() + QPointF(2, -3)});

    // A camera lens and a glint of sunlight on the top edge.
    painter.setBrush(colour("#0a0f1a"));
    painter.setPen(QPen(colour("#d0d6de"), 0.6));
    painter.drawEllipse(QPointF(front.center().x(), front.center().y()), 2.4, 2.4);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 0.8));
    painter.drawLine(QLineF(front.topLeft(), front.topLeft() + depth));
}

QImage renderIllustration() {
    // RGB32 has no alpha channel, which JPEG could not store anyway; drawSpace paints every pixel.
    QImage image(IllustrationWidth * Supersampling, IllustrationHeight * Supersampling,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(Supersampling, Supersampling);
    drawSpace(painter);
    drawEarth(painter);
    drawSpacecraft(painter);
    painter.end();
    return image.scaled(IllustrationWidth, IllustrationHeight, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        err << "usage: render-art REPOSITORY_DIR\n";
        return 2;
    }
    const QDir root(arguments[1]);

    // mkpath also succeeds when the directory already exists. The first failure stops the run, and
    // the sizes written before it stay on disk.
    for (const int size : IconSizes) {
        // Both %1 placeholders take the same size, so 16 gives "packaging/icons/16x16".
        const QString dir = u"packaging/icons/%1x%1"_s.arg(size);
        const QString path = root.filePath(dir + u"/vantorel.png"_s);
        if (!root.mkpath(dir) || !renderIcon(size).save(path, "PNG")) {
            err << "render-art: cannot write " << path << '\n';
            return 1;
        }
    }
    const QString illustration = root.filePath(u"ui/resources/spacecraft.jpg"_s);
    // The illustration is saved as JPEG at quality 90. A write failure exits with 1, while a usage
    // error exits with 2.
    if (!root.mkpath(u"ui/resources"_s) || !renderIllustration().save(illustration, "JPEG", 90)) {
        err << "render-art: cannot write " << illustration << '\n';
        return 1;
    }
    return 0;
}

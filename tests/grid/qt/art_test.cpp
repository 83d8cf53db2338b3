// The pictures reach a program that links the art target, in the sizes the
// windows expect.
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

// Qt Test runs each private slot as a test of its own. The pictures are read by their resource
// paths, so one that is not linked in fails as an unreadable file or a null image.
class ArtTest : public QObject {
    Q_OBJECT

  private slots:
    void iconHoldsSmallAndLargeImages() {
        QImageReader reader(":/torvane/torvane.ico");
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QList<QSize> sizes;
        // The reader stands on the first image from the start, so each image is read before the
        // jump to the next.
        do {
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            sizes << image.size();
        } while (reader.jumpToNextImage());
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        const QIcon icon(":/torvane/torvane.ico");
        QVERIFY(!icon.isNull());
    }

    void iconImagesHaveTransparentCornersAndDrawnMiddle() {
        for (const char* path : {":/torvane/torvane-16.png", ":/torvane/torvane-32.png"}) {
            const QImage image(path);
            QVERIFY(!image.isNull());
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
        }
    }

    void exportPictureIsSizedForTheButton() {
        const QImage image(":/torvane/export.png");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(91, 14));
        QVERIFY(image.hasAlphaChannel());
        int transparent = 0, green = 0, black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Every pixel counts at most once: clear ones first, then clearly green ones, then
                // dark ones. Dark pixels in columns 0 to 16 are left out, so that they can't pass
                // for the words.
                if (c.alpha() == 0) {
                    ++transparent;
                } else if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) {
                    ++green;
                } else if (c.lightness() < 60 && x > 16) {
                    ++black;
                }
            }
        }
        // Of the 91 x 14 = 1274 pixels, more than 637 must be fully transparent.
        QVERIFY(transparent > image.width() * image.height() / 2);
        QVERIFY(green > 20);  // the spreadsheet sign
        QVERIFY(black > 60);  // the words
    }
};

QTEST_MAIN(ArtTest)
#include "art_test.moc"

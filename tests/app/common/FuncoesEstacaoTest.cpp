/*
 * Checks the workstation facts, which depend on the machine and so are tested for shape rather
 * than value, and the in-place scaling of an image to a given height.
 */
#include "UFuncoes.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(FuncoesEstacao, WorkstationFacts)
{
    bool ok = false;
    TFuncoesEstacao::getSerialHD().toInt(&ok);
    EXPECT_TRUE(ok) << TFuncoesEstacao::getSerialHD().toStdString();
    EXPECT_FALSE(TFuncoesEstacao::getSO().isEmpty());
    EXPECT_FALSE(TFuncoesEstacao::getSOUsername().isEmpty());
    EXPECT_TRUE(TFuncoesEstacao::getVariaveisAmbiente().contains(QStringLiteral("CLIENTNAME = ")));
}

TEST(FuncoesImagem, ScalesToTheHeightKeepingTheAspect)
{
    const struct {
        // The width follows the height ratio, rounded to the nearest pixel: 100x300 at height 100
        // gives 33.3, so 33, and 3x2 at height 3 gives 4.5, so 5.
        int width, height, newHeight, expectedWidth;
    } cases[] = {{200, 100, 50, 100}, {100, 300, 100, 33}, {3, 2, 3, 5}};
    for (const auto &c : cases) {
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::red);
        TFuncoesImagem::RedimensionarImagem(image, c.newHeight);
        EXPECT_EQ(image.size(), QSize(c.expectedWidth, c.newHeight)) << c.width << "x" << c.height;
        EXPECT_GT(qRed(image.pixel(0, 0)), 200);
    }
    // A null image and a height of 0 both leave the image as it was.
    QImage empty;
    TFuncoesImagem::RedimensionarImagem(empty, 50);
    EXPECT_TRUE(empty.isNull());
    QImage image(20, 10, QImage::Format_RGB32);
    TFuncoesImagem::RedimensionarImagem(image, 0);
    EXPECT_EQ(image.size(), QSize(20, 10));
}

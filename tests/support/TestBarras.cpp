/*
 * Scans the page from the top, one pixel row at a time, and cuts each row into runs of dark
 * pixels. Runs that lie close together form a group, and consecutive rows whose groups match form
 * a block. The first block that is tall enough is measured on its middle row, in pixels turned
 * into millimetres. When none qualifies, the result keeps its defaults, with Achou false.
 */
#include "TestBarras.h"

#include <cstdlib>
#include <vector>

namespace {

struct TFaixa {
    int Inicio = 0, Fim = 0; // first and last dark pixel of a run
};

std::vector<TFaixa> Faixas(const QImage &AImagem, int ALinha)
{
    std::vector<TFaixa> faixas;
    const uchar *linha = AImagem.constScanLine(ALinha);
    for (int x = 0; x < AImagem.width(); ++x) {
        // The picture has one byte per pixel, 0 for black to 255 for white, so anything from 128
        // up counts as paper.
        if (linha[x] >= 128)
            continue;
        if (!faixas.empty() && faixas.back().Fim == x - 1)
            faixas.back().Fim = x;
        else
            faixas.push_back({x, x});
    }
    return faixas;
}

struct TGrupo {
    int Primeira = -1, Ultima = -1; // indexes into the row's runs
    int Inicio = 0, Fim = 0, Barras = 0;
};

// The first group of runs closer than AFolga pixels with at least AMinimo runs.
TGrupo GrupoDeBarras(const std::vector<TFaixa> &AFaixas, int AFolga, int AMinimo)
{
    for (size_t i = 0; i < AFaixas.size();) {
        size_t j = i;
        while (j + 1 < AFaixas.size() && AFaixas[j + 1].Inicio - AFaixas[j].Fim <= AFolga)
            ++j;
        // Fim is stored one past the last dark pixel, so Fim - Inicio is the width: pixels 10 to
        // 19 give 20 - 10 = 10.
        if (int(j - i + 1) >= AMinimo)
            return {int(i), int(j), AFaixas[i].Inicio, AFaixas[j].Fim + 1, int(j - i + 1)};
        i = j + 1;
    }
    return {};
}

} // namespace

TMedidaBarras MedirBarras(const QImage &APagina, double ADpi, int AMinimoBarras)
{
    const QImage cinza = APagina.convertToFormat(QImage::Format_Grayscale8);
    const double mm = 25.4 / ADpi;
    // At 300 dpi a pixel is 0.0847 mm, so folga is int(17.7) = 17 pixels.
    const int folga = int(1.5 / mm);
    TMedidaBarras medida;
    TGrupo anterior;
    int primeiraLinha = -1;
    for (int y = 0; y < cinza.height(); ++y) {
        const std::vector<TFaixa> faixas = Faixas(cinza, y);
        const TGrupo grupo = GrupoDeBarras(faixas, folga, AMinimoBarras);
        // Each row is compared with the one just before it, so edges may drift a pixel per row,
        // but the number of bars must stay the same.
        const bool igual = grupo.Primeira >= 0 && primeiraLinha >= 0 && grupo.Barras == anterior.Barras &&
                           std::abs(grupo.Inicio - anterior.Inicio) <= 1 && std::abs(grupo.Fim - anterior.Fim) <= 1;
        if (igual) {
            anterior = grupo;
            continue;
        }
        // A block of alike rows taller than 3 mm is the bar code; text lines are not so tall.
        if (primeiraLinha >= 0 && (y - primeiraLinha) * mm > 3) {
            medida.Achou = true;
            medida.Topo = primeiraLinha * mm;
            medida.Altura = (y - primeiraLinha) * mm;
            const int meio = (primeiraLinha + y) / 2;
            const std::vector<TFaixa> linha = Faixas(cinza, meio);
            const TGrupo barras = GrupoDeBarras(linha, folga, AMinimoBarras);
            medida.Esquerda = barras.Inicio * mm;
            medida.Largura = (barras.Fim - barras.Inicio) * mm;
            // A run before the group is taken as the frame line. If it covers pixels 10 to 12, its
            // middle is (10 + 12 + 1) / 2 = 11.5.
            if (barras.Primeira > 0) {
                const TFaixa &moldura = linha[size_t(barras.Primeira - 1)];
                medida.DaMoldura = barras.Inicio * mm - (moldura.Inicio + moldura.Fim + 1) / 2.0 * mm;
            }
            return medida;
        }
        primeiraLinha = grupo.Primeira >= 0 ? y : -1;
        anterior = grupo;
    }
    return medida;
}

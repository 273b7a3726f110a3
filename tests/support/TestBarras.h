#pragma once
// Measures a printed linear bar code on a page picture as a ruler would: the box from its first
// bar to its last, and the distance of its first bar from the frame line to its left.

#include <QImage>

struct TMedidaBarras {
    bool Achou = false;
    double Esquerda = 0, Topo = 0, Largura = 0, Altura = 0; // mm from the picture's top-left corner
    // mm from the middle of the vertical line left of the bars to the first bar; -1 when none.
    double DaMoldura = -1;
};

// The first bar code from the top of APagina (rendered at ADpi): rows that cross at least
// AMinimoBarras bars spaced less than 1.5 mm apart, all alike from one row to the next.
TMedidaBarras MedirBarras(const QImage &APagina, double ADpi, int AMinimoBarras = 40);

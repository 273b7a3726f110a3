#pragma once
// The load of the 2016 revenue-nature model from the file the municipality supplies: UTF-8, one
// nature a line, nine fields separated by tabs (category, origin, kind, heading, sub-heading,
// sub-sub-heading, code, name, description). The whole file is read and checked before the first
// insert, and a valid file is written in one transaction, so a bad file never leaves part of a
// table that would then count as loaded.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Logging.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.Persistence.Explorer.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace Zar {

// A file refused, naming the file and the first fault found; nothing was written.
class EReceitaModeloInvalido : public Tarvik::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EReceitaModeloInvalido"); }
};

struct TReceitaModeloLinha {
    int Linha = 0; // in the file, from 1
    QString Codigo;
    // Category, origin, kind, heading, sub-heading, sub-sub-heading.
    std::array<int32_t, 6> Partes{};
    QString Especificacao;
    QString Descricao; // empty: none
};

// What a model's table must hold as a whole.
struct TReceitaModeloFiguras {
    int Total = 0;
    std::map<int, int> PorCategoria;
    // By the two first digits, for every row whose origin is not zero (the origin's own row
    // included).
    std::map<int, int> PorOrigem;
    // Rows at levels 1 to 6.
    std::array<int, 6> PorNivel{};
    // The codes below level 1 whose parent is not in the table, in ascending order.
    QStringList SemPai;

    // The natures of fiscal year 2016.
    static const TReceitaModeloFiguras &Exercicio2016();
};

// 1 (category) to 6 (sub-sub-heading): the position of the last part that is not zero.
int NivelReceita(const std::array<int32_t, 6> &APartes);
// The code with the nature's last non-zero part set to zeros; empty at level 1.
QString CodigoPaiReceita(const QString &ACodigo, const std::array<int32_t, 6> &APartes);

// Reads and checks every line; EReceitaModeloInvalido names the file, the line and the fault.
std::vector<TReceitaModeloLinha> LerArquivoReceitaModelo(const QString &AArquivo);

// The figures of the rows, compared with those expected; EReceitaModeloInvalido names the file
// and the first figure that differs.
void VerificarReceitaModelo(const QString &AArquivo, const std::vector<TReceitaModeloLinha> &ALinhas,
                            const TReceitaModeloFiguras &AEsperado);

// Loads the 2016 model when it holds no row: nothing is read while 2016 rows are stored; without
// a file a warning goes to the log and nothing is written. Raises for a refused file or a
// database failure, with the table as it was.
void PopularReceitaModelo2016(const Tarvik::IDBConnectionPoolPtr &APool, const std::shared_ptr<Tarvik::TMappingExplorer> &AExplorer,
                              const QString &AArquivo, const TReceitaModeloFiguras &AEsperado, Tarvik::ITkLogger &ALogger);

} // namespace Zar

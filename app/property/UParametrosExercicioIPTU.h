#pragma once
// What the IPTU fiscal-year parameters window does, without widgets: the year list, the year row,
// the factor catalogue and the year's factor values, the due-date checks and the save of a year
// (row, single rate and factor values in one transaction).

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One factor of the window's factor panels: code, item count, decimals, panel title, tab.
struct TFatorPainelIPTU {
    QString Fator;
    int Itens = 0;
    int Decimais = 2;
    QString Titulo;
    bool Edificacao = false; // on the building tab, else on the general tab

    // "ed_" + the lower-case code + "_" + the item code.
    QString NomeEditor(int ACodItem) const;
};

// The eight formula texts of a year being edited.
struct TFormulas {
    QString vvt, vve, vvi, iptu, tcc, tcl, tip, tlp;

    // The text of a code ("VVT", "IPTU", ...; any case); nullptr for an unknown code.
    QString *Texto(const QString &ACodigo);
    static TFormulas De(const TParametroIptu &AParametro);
    void Para(TParametroIptu &AParametro) const;
};

// The due dates as the window holds them, for the checks before a save.
struct TVencimentosIPTU {
    QDate Exercicio;
    QDate CotaUnica;                 // null when empty
    QDate Parcela[3];                // null when empty
    bool ParcelaHabilitada[3] = {false, false, false};
    bool ModoFator = false;          // the rate mode "F" chosen
    bool FatorEscolhido = false;     // a land factor picked for mode "F"
};

// The first failing due-date check: its message, the tab to show and the editor to focus.
struct TFalhaVencimentoIPTU {
    QString Mensagem;
    QString Aba;
    QString Editor;
};

// What a save writes besides the row's own edited members.
struct TGravacaoExercicioIPTU {
    std::shared_ptr<TParametroIptu> Editado; // the edited members (dates, flags, values)
    QString TipoAliquota;                    // "U", "V" or "F"
    std::optional<double> AliquotaUnica;     // mode "U"
    QString FatorAliquota;                   // mode "F" with a factor picked; else empty
    TFormulas Formulas;
    // Value of each factor editor of the window by its name (empty editor: none; stored as 0).
    QMap<QString, std::optional<double>> ValoresFator;
};

class TParametrosExercicioIPTU {
public:
    // ADAO: the window's data access (null: one of its own on the thread's connection).
    explicit TParametrosExercicioIPTU(std::shared_ptr<Tarvik::IDAO<>> ADAO = nullptr);

    static const QString NenhumRegistro;
    static const QString FormatoExercicio; // "dd.MM.yyyy"
    // The 13 factors of the panels, in the order they are loaded and saved.
    static const QList<TFatorPainelIPTU> &FatoresPainel();

    // Every year, newest first, as "dd.mm.yyyy"; the single item "<Nenhum registro>" when none.
    QStringList Exercicios();
    // The year row of a date, reread from the database; null when the year does not exist.
    std::shared_ptr<TParametroIptu> Parametro(const QDate &AExercicio);

    // The factor catalogue (by code, then description) and the item catalogue, read once.
    const std::vector<std::shared_ptr<TFator>> &Fatores();
    const std::vector<std::shared_ptr<TFatorItem>> &Itens();
    // The item id of (factor, item code); -1 when there is none.
    int32_t IdItem(const QString &AFator, int32_t ACodItem);
    // The item's name; empty when there is none.
    QString NomeItem(const QString &AFator, int32_t ACodItem);
    // The year's value of an item; none when the row is missing or has no value.
    std::optional<double> ValorFator(const QDate &AExercicio, const QString &AFator, int32_t ACodItem);

    // The first failing due-date check, in the window's order; none when all pass.
    static std::optional<TFalhaVencimentoIPTU> ValidarVencimentos(const TVencimentosIPTU &AVencimentos);
    // True for a Saturday or a Sunday.
    static bool FimDeSemana(const QDate &AData);

    // Writes the year (reread first, so the stored values are the base), its rate mode, its single
    // rate for mode "U", its formulas and its factor values in one transaction: all or nothing.
    void Salvar(const QDate &AExercicio, const TGravacaoExercicioIPTU &AGravacao);

private:
    std::shared_ptr<Tarvik::IDAO<>> FDAO;
    std::optional<std::vector<std::shared_ptr<TFator>>> FFatores;
    std::optional<std::vector<std::shared_ptr<TFatorItem>>> FItens;
};

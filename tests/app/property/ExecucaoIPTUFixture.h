/*
 * Prepares a database in which a batch calculation can run from start to end, and records what the
 * run reports. A test begins with the row SetUp stores, writes the year's formulas with
 * Parametros, creates properties and a batch with Lote, and hands the batch id to RodarExecucao.
 * That call blocks until the run's thread has ended and returns the events as plain copies. Linha
 * and Lancamentos read the stored rows back afterwards, and Tipos reduces the events to their
 * sequence of kinds. Year and due date both derive from Ano, so the parameter row and the batch
 * agree.
 */
#pragma once
// The fixture of the IPTU run tests: a municipality parameter row with the five revenue ids, the
// fiscal year's parameters, a batch over new properties, and a run started on its own thread
// whose events are collected.

#include "PropertyDatabase.h"
#include "TestEntidades.h"
#include "TestHelpers.h"

#include "UFuncoesCalculoIPTU.h"
#include "UMigrationSupport.h"
#include "UProcessadorIPTU.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include <map>

using namespace Tarvik;
using T = TProcessadorTipoMensagem;

inline const QDate Ano(2025, 1, 1);

// Holds the id instead of the TIptuLancamento pointer, so an event can still be examined after the
// run object is gone.
struct TEvento {
    T Tipo;
    int32_t Atual;
    QString Mensagem;
    int32_t Lancamento; // 0 without one
    int32_t Total;
};

class ExecucaoIPTU : public PropertyDatabase {
protected:
    static void SetUpTestSuite()
    {
        PropertyDatabase::SetUpTestSuite();
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
    }
    void SetUp() override
    {
        PropertyDatabase::SetUp();
        TUsuarioLogado::Definir("FISCAL");
        Executar("delete from tb_parametros");
        auto parametro = std::static_pointer_cast<TParametro>(
            ComObrigatorios(Dados->Manager(), Explorer->Descriptor<TParametro>()));
        parametro->IdReceitaIptu = 1;
        parametro->IdReceitaTcl = 2;
        parametro->IdReceitaTcc = 3;
        parametro->IdReceitaTip = 4;
        parametro->IdReceitaTlp = 5;
        Dados->Manager().Save(parametro);
    }

    // The year's parameters with the eight formulas (kind -> text, empty ones assign 0).
    static void Parametros(const std::map<QString, QString> &formulas, const QVariant &minimo = 50.0)
    {
        // The due date falls two months after the year's start, on 1 March 2025, the same date
        // Lote passes. minimo is a QVariant, so a test can store null as well as an amount.
        QVariantMap valores{{"ano", Ano}, {"cota", Ano.addMonths(2)}, {"minimo", minimo}};
        for (const char *tipo : {"vvt", "vve", "vvi", "iptu", "tcl", "tcc", "tip", "tlp"}) {
            const QString t = QString::fromLatin1(tipo);
            const auto f = formulas.find(t);
            // A kind absent from the map gets a formula that assigns 0: vvt becomes "VVT := 0;"
            // and iptu becomes "IPTU_VALOR := 0;", as the three vv kinds name their result without
            // the suffix. The lookup uses the lower-case key, so an entry under "VVT" would be
            // passed over.
            valores.insert(t, f != formulas.end() ? f->second
                                                  : t.toUpper() + (t.startsWith(QLatin1String("vv")) ? QString()
                                                                                       : QStringLiteral("_VALOR")) +
                                                        QStringLiteral(" := 0;"));
        }
        Executar(QStringLiteral("insert into tb_parametros_imovel_iptu (data_exercicio, data_vencimento_cota_unica, "
                                "exercicio_encerrado, tipo_aliquota_iptu, valor_minimo_iptu, desconto_cota_unica, "
                                "formula_vvt, formula_vve, formula_vvi, formula_iptu, formula_tcl, formula_tcc, "
                                "formula_tip, formula_tlp) values (:ano, :cota, 'N', 'U', :minimo, 10, :vvt, :vve, "
                                ":vvi, :iptu, :tcl, :tcc, :tip, :tlp)"),
                 valores);
    }
    static int32_t IdItem(const QString &fator, int cod)
    {
        return Valor(QStringLiteral("select id_item from ti_fator_itens where fator = :fator and cod_item = :cod"),
                     {{"fator", fator}, {"cod", cod}})
            .toInt();
    }
    // n properties, none exempt, built; a batch over them.
    int32_t Lote(int n)
    {
        for (int i = 1; i <= n; ++i)
            Imovel(1, 1, 1, i, 0);
        // Without a where clause the update reaches every property in the table, including those a
        // test added before this call, and it has to follow the loop to reach the new ones.
        Executar("update tb_imovel set fator_isento_iptu = :n1, fator_isento_tsu = :n2, fator_ocupacao = :c",
                 {{"n1", IdItem("FT_ISE_IPTU", 2)}, {"n2", IdItem("FT_ISE_TSU", 2)}, {"c", IdItem("FT_OCU", 3)}});
        return TFuncoesCalculoIPTU::IncluirNovoLote("LOTE", Ano, Ano.addMonths(2), std::nullopt, std::nullopt,
                                                    std::nullopt, 1, 1, 1, 1, 0, 1, 1, 1, 99, 0);
    }
    // Runs a run of that kind on its own thread and returns its events.
    template <class TExecucao>
    static std::vector<TEvento> RodarExecucao(int32_t lote, int32_t lancamento = 0,
                                              const std::function<void(TExecucaoLoteIPTU &, const TEvento &)> &reagir = {})
    {
        std::vector<TEvento> eventos;
        TExecucao run(lote, lancamento);
        // Set before start(), or the first events could be missed. The lambda refers to eventos,
        // run and reagir, which stay alive because wait() returns before this function does.
        run.setNotifyProc([&](T tipo, int32_t atual, const QString &msg, const TIptuLancamento *l, int32_t total) {
            eventos.push_back({tipo, atual, msg, l ? l->IdLancamento : 0, total});
            // reagir gets the running object itself, so a test can act on the run in the middle of
            // it.
            if (reagir)
                reagir(run, eventos.back());
        });
        run.start();
        run.wait();
        return eventos;
    }
    // colunas is pasted into the SQL text, so it may be a comma-separated list, and the values
    // come back in that order. An id without a row gives an empty list.
    static QVariantList Linha(int32_t lancamento, const QString &colunas)
    {
        const auto linhas = QueryRows(Connection(),
                                      QStringLiteral("select ") + colunas +
                                          QStringLiteral(" from tb_iptu_lancamentos where id_lancamento = :id"),
                                      {{QStringLiteral("id"), lancamento}});
        return linhas.empty() ? QVariantList() : linhas.front();
    }
    static std::vector<int32_t> Lancamentos(int32_t lote)
    {
        std::vector<int32_t> ids;
        for (const auto &l : QueryRows(Connection(),
                                       QStringLiteral("select id_lancamento from tb_iptu_lancamentos where id_lote = "
                                                      ":l order by id_lancamento"),
                                       {{QStringLiteral("l"), lote}}))
            ids.push_back(l[0].toInt());
        return ids;
    }
    static std::vector<T> Tipos(const std::vector<TEvento> &eventos)
    {
        std::vector<T> tipos;
        for (const auto &e : eventos)
            tipos.push_back(e.Tipo);
        return tipos;
    }
};

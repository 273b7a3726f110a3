/*
 * Lists, reads, saves and deletes the value bands of a fiscal year for four kinds of band that
 * live in different tables. The kind selects the table, columns and messages, and the shared code
 * builds its SQL from those names, while values are bound as parameters. Saving and deleting first
 * check the user's permission, and each writes in a transaction of its own. A conflict between
 * bands comes back as a message, and a database error as an exception.
 */
#include "UFaixasExercicioIPTU.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "UFuncoesCalculoIPTU.h"

#include <cmath>

using namespace Tarvik;

namespace {

// Called first by both writing methods. Nothing is returned, so a refusal can reach the screen
// only as an exception.
void exigirPermissaoEdicaoIPTU()
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("PAR_IPTU_EDI"));
}

} // namespace

// Uses the given data-access object or makes its own. Queries and transactions both go through it,
// so they share one connection.
TFaixasExercicioIPTU::TFaixasExercicioIPTU(std::shared_ptr<IDAO<>> ADAO)
    : FDAO(ADAO ? std::move(ADAO) : std::make_shared<TGenericDAO<>>(true))
{
}

// Salvar also derives the generator's name from this one by adding "_PK", so a new table needs a
// generator named that way.
QString TFaixasExercicioIPTU::Tabela(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return QStringLiteral("TB_IPTU_REGRA_ALIQUOTA");
    case TTipoFaixaIPTU::Parcela: return QStringLiteral("TB_IPTU_REGRA_PARCELAS");
    case TTipoFaixaIPTU::Previo: return QStringLiteral("TB_IPTU_REGRA_PREVIO");
    case TTipoFaixaIPTU::FatorGleba: return QStringLiteral("TB_FATOR_GLEBA");
    }
    return {};
}

// The lower bound, which is also the order in which Linhas lists the bands.
QString TFaixasExercicioIPTU::ColunaMinimo(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return QStringLiteral("VALOR_VENAL_MINIMO");
    case TTipoFaixaIPTU::Parcela: return QStringLiteral("VALOR_IPTU_MINIMO");
    case TTipoFaixaIPTU::Previo: return QStringLiteral("VALOR_IPTU1");
    case TTipoFaixaIPTU::FatorGleba: return QStringLiteral("AREA_TERRENO_MINIMO");
    }
    return {};
}

QString TFaixasExercicioIPTU::ColunaMaximo(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return QStringLiteral("VALOR_VENAL_MAXIMO");
    case TTipoFaixaIPTU::Parcela: return QStringLiteral("VALOR_IPTU_MAXIMO");
    case TTipoFaixaIPTU::Previo: return QStringLiteral("VALOR_IPTU2");
    case TTipoFaixaIPTU::FatorGleba: return QStringLiteral("AREA_TERRENO_MAXIMO");
    }
    return {};
}

// Preview bands have only bounds and no value, so the name is empty. Every caller must test for
// that before putting it into a statement.
QString TFaixasExercicioIPTU::ColunaValor(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return QStringLiteral("ALIQUOTA");
    case TTipoFaixaIPTU::Parcela: return QStringLiteral("QTD_PARCELAS");
    case TTipoFaixaIPTU::Previo: return {};
    case TTipoFaixaIPTU::FatorGleba: return QStringLiteral("VALOR_FATOR");
    }
    return {};
}

// Instalment rules and preview bands are both bounded by the tax amount and share one message.
QString TFaixasExercicioIPTU::MensagemConflito(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota:
        return QStringLiteral("Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!");
    case TTipoFaixaIPTU::Parcela:
    case TTipoFaixaIPTU::Previo:
        return QStringLiteral("Existe um conflito de faixa dos valores mínimo e máximo do IPTU. Não foi possível salvar!");
    case TTipoFaixaIPTU::FatorGleba:
        return QStringLiteral("Existe um conflito de faixa das áreas mínima e máxima. Não foi possível salvar!");
    }
    return {};
}

QString TFaixasExercicioIPTU::PerguntaExclusao(TTipoFaixaIPTU ATipo)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return QStringLiteral("Excluir a alíquota selecionada?");
    case TTipoFaixaIPTU::Parcela: return QStringLiteral("Excluir a regra de parcelamento selecionada?");
    case TTipoFaixaIPTU::Previo: return QStringLiteral("Excluir a faixa selecionada?");
    case TTipoFaixaIPTU::FatorGleba: return QStringLiteral("Excluir o fator de gleba selecionado?");
    }
    return {};
}

// Each row holds the id, the minimum, the maximum, the value if the kind has one and, for rates,
// the item id. AIdItem matters for rates only.
QVector<QVariantList> TFaixasExercicioIPTU::Linhas(TTipoFaixaIPTU ATipo, const QDate &AExercicio, int32_t AIdItem)
{
    QVector<QVariantList> linhas;
    // Without a valid year there is nothing to list, and the database is not asked.
    if (!AExercicio.isValid())
        return linhas;
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    QString colunas = QStringLiteral("id, ") + ColunaMinimo(ATipo) + QStringLiteral(", ") + ColunaMaximo(ATipo);
    if (!ColunaValor(ATipo).isEmpty())
        colunas += QStringLiteral(", ") + ColunaValor(ATipo);
    if (ATipo == TTipoFaixaIPTU::Aliquota)
        colunas += QStringLiteral(", id_item");
    query->SQL() << QStringLiteral("select ") + colunas + QStringLiteral(" from ") + Tabela(ATipo)
                 << QStringLiteral("where data = :data");
    // Rates are kept per item, so the list is narrowed to one; the parameter is bound below under
    // the same test.
    if (ATipo == TTipoFaixaIPTU::Aliquota)
        query->SQL() << QStringLiteral("and id_item = :id_item");
    query->SQL() << QStringLiteral("order by ") + ColunaMinimo(ATipo);
    query->setParamValue(QStringLiteral("data"), AExercicio);
    if (ATipo == TTipoFaixaIPTU::Aliquota)
        query->setParamValue(QStringLiteral("id_item"), AIdItem);
    query->Open();
    TDataSet &dados = query->getDataset();
    // Counts the columns by their commas: a rate has four commas and five columns, a preview band
    // two and three. A column expression with a comma of its own would break the count.
    const int n = colunas.count(QLatin1Char(',')) + 1;
    for (dados.First(); !dados.Eof(); dados.Next()) {
        QVariantList linha;
        for (int i = 0; i < n; ++i)
            linha << dados.CurrentValue(i);
        linhas << linha;
    }
    return linhas;
}

// Reads one band by id, whatever its year; empty when the row does not exist.
std::optional<TFaixaIPTU> TFaixasExercicioIPTU::Faixa(TTipoFaixaIPTU ATipo, int32_t AId)
{
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    // Constants take the place of columns the kind lacks, so the four results keep their
    // positions: a preview band reads as value 0 and item -1.
    const QString valor = ColunaValor(ATipo).isEmpty() ? QStringLiteral("0") : ColunaValor(ATipo);
    const QString item = ATipo == TTipoFaixaIPTU::Aliquota ? QStringLiteral("id_item") : QStringLiteral("-1");
    query->SQL() << QStringLiteral("select %1, %2, %3, %4 from %5 where id = :id")
                        .arg(ColunaMinimo(ATipo), ColunaMaximo(ATipo), valor, item, Tabela(ATipo));
    query->setParamValue(QStringLiteral("id"), AId);
    query->Open();
    TDataSet &dados = query->getDataset();
    if (dados.IsEmpty())
        return std::nullopt;
    dados.First();
    TFaixaIPTU faixa;
    faixa.Id = AId;
    faixa.Minimo = dados.CurrentValue(0).toDouble();
    faixa.Maximo = dados.CurrentValue(1).toDouble();
    faixa.Valor = dados.CurrentValue(2).toDouble();
    faixa.IdItem = dados.CurrentValue(3).toInt();
    return faixa;
}

// Rates are tested with their item as well as the year, the other kinds with the year alone. The
// band's own id goes along in each case.
bool TFaixasExercicioIPTU::conflito(TTipoFaixaIPTU ATipo, const QDate &AExercicio, const TFaixaIPTU &AFaixa)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota:
        return TFuncoesCalculoIPTU::ExisteConflitoFaixaAliquota(AExercicio, AFaixa.IdItem, AFaixa.Minimo, AFaixa.Maximo,
                                                                AFaixa.Id);
    case TTipoFaixaIPTU::Parcela:
        return TFuncoesCalculoIPTU::ExisteConflitoRegraParcelamento(AExercicio, AFaixa.Minimo, AFaixa.Maximo, AFaixa.Id);
    case TTipoFaixaIPTU::Previo:
        return TFuncoesCalculoIPTU::ExisteConflitoRegraPrevio(AExercicio, AFaixa.Minimo, AFaixa.Maximo, AFaixa.Id);
    case TTipoFaixaIPTU::FatorGleba:
        return TFuncoesCalculoIPTU::ExisteConflitoFaixaFatorGleba(AExercicio, AFaixa.Minimo, AFaixa.Maximo, AFaixa.Id);
    }
    return false;
}

// A negative id marks a band not yet stored and is answered without a query.
bool TFaixasExercicioIPTU::existe(TTipoFaixaIPTU ATipo, int32_t AId)
{
    return AId >= 0 && Faixa(ATipo, AId).has_value();
}

// Returns the message to show when the band conflicts with another, and nothing otherwise.
std::optional<QString> TFaixasExercicioIPTU::Salvar(TTipoFaixaIPTU ATipo, const QDate &AExercicio,
                                                    const TFaixaIPTU &AFaixa)
{
    exigirPermissaoEdicaoIPTU();
    if (conflito(ATipo, AExercicio, AFaixa))
        return MensagemConflito(ATipo);
    // A band counts as new when it has no id, or when its row has been deleted since the screen
    // read it.
    const bool novo = AFaixa.Id < 0 || !existe(ATipo, AFaixa.Id);
    const bool recriar = ATipo == TTipoFaixaIPTU::Aliquota || ATipo == TTipoFaixaIPTU::FatorGleba;
    // For a row deleted meanwhile, a rate or a glebe factor is inserted again under a new id,
    // while an instalment rule or a preview band is left out and nothing is written.
    if (AFaixa.Id >= 0 && novo && !recriar)
        return std::nullopt;
    // The instalment count is a whole number: the typed value is truncated.
    const QVariant valor = ATipo == TTipoFaixaIPTU::Parcela ? QVariant(static_cast<int32_t>(std::trunc(AFaixa.Valor)))
                                                            : QVariant(AFaixa.Valor);
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    const QString colValor = ColunaValor(ATipo);
    if (novo) {
        QString colunas = QStringLiteral("id, data, ") + ColunaMinimo(ATipo) + QStringLiteral(", ") + ColunaMaximo(ATipo);
        // For a preview band this gives gen_id(TB_IPTU_REGRA_PREVIO_PK, 1) as the id.
        QString valores = QStringLiteral("gen_id(%1_PK, 1), :data, :minimo, :maximo").arg(Tabela(ATipo));
        if (!colValor.isEmpty()) {
            colunas += QStringLiteral(", ") + colValor;
            valores += QStringLiteral(", :valor");
        }
        if (ATipo == TTipoFaixaIPTU::Aliquota) {
            colunas += QStringLiteral(", id_item");
            valores += QStringLiteral(", :id_item");
        }
        query->SQL() << QStringLiteral("insert into %1 (%2) values (%3)").arg(Tabela(ATipo), colunas, valores);
        query->setParamValue(QStringLiteral("data"), AExercicio);
        if (ATipo == TTipoFaixaIPTU::Aliquota)
            query->setParamValue(QStringLiteral("id_item"), AFaixa.IdItem);
    } else {
        // An update changes the bounds and the value only; the band stays in its year and, for a
        // rate, under its item.
        QString sets = ColunaMinimo(ATipo) + QStringLiteral(" = :minimo, ") + ColunaMaximo(ATipo) + QStringLiteral(" = :maximo");
        if (!colValor.isEmpty())
            sets += QStringLiteral(", ") + colValor + QStringLiteral(" = :valor");
        query->SQL() << QStringLiteral("update %1 set %2 where id = :id").arg(Tabela(ATipo), sets);
        query->setParamValue(QStringLiteral("id"), AFaixa.Id);
    }
    // Both statements use these names, so the binding is shared.
    query->setParamValue(QStringLiteral("minimo"), AFaixa.Minimo);
    query->setParamValue(QStringLiteral("maximo"), AFaixa.Maximo);
    // The preview statement has no :valor, so binding it must be skipped there.
    if (!colValor.isEmpty())
        query->setParamValue(QStringLiteral("valor"), valor);
    FDAO->StartTransaction();
    try {
        query->ExecSQL();
        FDAO->Commit();
    } catch (...) {
        FDAO->Rollback();
        throw;
    }
    return std::nullopt;
}

// Asks for no confirmation; the question is offered by PerguntaExclusao. An id that no longer
// exists deletes nothing and raises no error.
void TFaixasExercicioIPTU::Excluir(TTipoFaixaIPTU ATipo, int32_t AId)
{
    exigirPermissaoEdicaoIPTU();
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    query->SQL() << QStringLiteral("delete from %1 where id = :id").arg(Tabela(ATipo));
    query->setParamValue(QStringLiteral("id"), AId);
    FDAO->StartTransaction();
    try {
        query->ExecSQL();
        FDAO->Commit();
    } catch (...) {
        // The rollback closes the transaction before the error goes up, so the connection can be
        // used again.
        FDAO->Rollback();
        throw;
    }
}

/*
 * Moves the extra parties between the database and the rows the dialog edits, and writes a summary
 * of them into the ITBI's observation. Carregar reads the rows; Gravar replaces them all, then has
 * Nota, SemNota and ObservacaoComNota rebuild the text. The captions serve both to write the note
 * and to recognise it later, so the two sides must stay in agreement.
 */
#include "UItbiContribuintesDB.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Utils.Money.h"

#include <QStringList>

using namespace Tarvik;

// SemNota finds an old note by these exact beginnings. If they change, notes already stored under
// the former wording are no longer recognised.
const QString TItbiContribuintesDB::CaptionAdquirentes = QStringLiteral("Outros Adquirentes: ");
const QString TItbiContribuintesDB::CaptionTransmitentes = QStringLiteral("Outros Transmitentes: ");

std::vector<TContribuinteItbiLinha> TItbiContribuintesDB::Carregar(const IDBConnectionPtr &AConnection, int32_t AIdItbi)
{
    std::vector<TContribuinteItbiLinha> lista;
    IQueryPtr query = TFireDacQuery::New(AConnection);
    query->SQL() << QStringLiteral("select tipo, cpf_cnpj, nome, valor_pago_corretagem from tb_itbi_contribuintes "
                                   "where id_itbi = :id_itbi order by id");
    query->setParamValue(QStringLiteral("id_itbi"), AIdItbi);
    query->Open();
    TDataSet &dados = query->getDataset();
    for (dados.First(); !dados.Eof(); dados.Next()) {
        TContribuinteItbiLinha linha;
        // Kind and document are trimmed because other code compares the kind with a single letter
        // and tells CPF from CNPJ by length; padding would upset both.
        linha.Tipo = dados.FieldByName(QStringLiteral("TIPO")).AsString().trimmed();
        linha.CpfCnpj = dados.FieldByName(QStringLiteral("CPF_CNPJ")).AsString().trimmed();
        linha.Nome = dados.FieldByName(QStringLiteral("NOME")).AsString();
        const TField valor = dados.FieldByName(QStringLiteral("VALOR_PAGO_CORRETAGEM"));
        // A null column leaves the amount absent, which is different from a stored zero.
        if (!valor.IsNull())
            linha.ValorPago = valor.AsFloat();
        lista.push_back(linha);
    }
    return lista;
}

// Parties are sorted into two lists, each keeping the order of the input. Two acquirers give one
// line, with the caption once and a comma between them.
QString TItbiContribuintesDB::Nota(const std::vector<TContribuinteItbiLinha> &AContribuintes)
{
    QStringList adquirentes, transmitentes;
    for (const TContribuinteItbiLinha &c : AContribuintes) {
        const QString texto = TContribuintesItbi::DocumentoFormatado(c.CpfCnpj) + QStringLiteral(" - ") + c.Nome;
        if (c.Tipo == QLatin1String("A"))
            adquirentes << texto;
        else if (c.Tipo == QLatin1String("T"))
            transmitentes << texto;
    }
    QString nota;
    if (!adquirentes.isEmpty())
        nota = CaptionAdquirentes + adquirentes.join(QStringLiteral(", "));
    if (!transmitentes.isEmpty())
        nota += QStringLiteral("\r\n") + CaptionTransmitentes + transmitentes.join(QStringLiteral(", "));
    return nota;
}

QString TItbiContribuintesDB::SemNota(const QString &AObservacao)
{
    // The memo may hand the text back with bare line feeds.
    QStringList linhas = QString(AObservacao).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    bool tirou = false;
    // Only lines at the head are examined, and the loop ends at the first that starts with neither
    // caption; the same words further down are kept.
    while (!linhas.isEmpty() &&
           (linhas.first().startsWith(CaptionAdquirentes) || linhas.first().startsWith(CaptionTransmitentes))) {
        linhas.removeFirst();
        tirou = true;
    }
    // With no note removed the text goes back exactly as received, including its line breaks; only
    // a shortened text is rejoined with CRLF.
    if (!tirou)
        return AObservacao;
    return linhas.join(QStringLiteral("\r\n"));
}

QString TItbiContribuintesDB::ObservacaoComNota(const QString &ANota, const QString &AObservacao)
{
    // The old note is taken off before the new one is put on, so repeated saves do not pile up
    // notes. An empty new note leaves just the user's text.
    const QString usuario = SemNota(AObservacao);
    if (ANota.isEmpty())
        return usuario;
    return usuario.isEmpty() ? ANota : ANota + QStringLiteral("\r\n") + usuario;
}

void TItbiContribuintesDB::Gravar(IDAO<> &ADAO, TItbi &AItbi, const std::vector<TContribuinteItbiLinha> &AContribuintes)
{
    // The ITBI needs its id by now, as both the deletion and the new rows use it. The deletion
    // runs on the DAO's own connection and before the inserts, since it removes by ITBI id and
    // would take new rows along with the old.
    IQueryPtr exclusao = TFireDacQuery::New(ADAO.Connection());
    exclusao->SQL() << QStringLiteral("delete from tb_itbi_contribuintes where id_itbi = :id_itbi");
    exclusao->setParamValue(QStringLiteral("id_itbi"), AItbi.IdItbi);
    exclusao->ExecSQL();
    for (const TContribuinteItbiLinha &c : AContribuintes) {
        auto parte = std::make_shared<TItbiContribuinte>();
        parte->IdItbi = AItbi.IdItbi;
        parte->Tipo = c.Tipo;
        parte->CpfCnpj = c.CpfCnpj;
        parte->Nome = c.Nome;
        // An amount on a row of another kind is not carried over to the record.
        if (c.Tipo == QLatin1String("C") && c.ValorPago)
            parte->ValorPagoCorretagem = TMoney::RoundHalfAway(*c.ValorPago);
        ADAO.Save(parte);
    }
    const QString observacao = AItbi.Observacao.value_or(QString());
    const QString nova = ObservacaoComNota(Nota(AContribuintes), observacao);
    // The observation is assigned only if the text really differs, so a null one is not turned
    // into an empty string. A text that becomes empty is stored as null.
    if (nova != observacao)
        AItbi.Observacao = nova.isEmpty() ? std::optional<QString>() : std::optional<QString>(nova);
    ADAO.Flush();
}

/*
 * Supplies the statement of the return file list, rebuilds a stored file's header and deletes a
 * file with its lines. The grid gets the status as words, while the deletion reads the stored
 * letters afresh, so it does not depend on what the screen last loaded.
 */
#include "UFRetornosBancario.h"

#include "Tarvik.Exceptions.h"
#include "UMensagemUsuario.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Values are bound by position, so their order must follow the question marks. A failure in either
// step becomes an exception, which is what makes Excluir roll back.
void PrepararEExecutar(QSqlQuery &query, const QString &sql, const QVariantList &valores)
{
    if (!query.prepare(sql))
        throw Tarvik::Exception(query.lastError().text());
    for (int i = 0; i < valores.size(); ++i)
        query.bindValue(i, valores[i]);
    if (!query.exec())
        throw Tarvik::Exception(query.lastError().text());
}

} // namespace

QString TRetornosBancarioLista::SQLBase()
{
    // Counting in a subselect keeps files that have no lines in the list, with QTD_BAIXADOS 0.
    return QStringLiteral(
        "select cast(case r.status when 'I' then 'IMPORTADO' when 'P' then 'PROCESSADO' else '' end "
        "as varchar(10)) as STATUS_DESCRICAO, r.ID, r.BANCO, r.NUMERO_CONVENIO, r.SEQUENCIAL_ARQUIVO, "
        "r.QTD_REGISTROS, r.NOME_ARQUIVO, r.LEIAUTE_ARQUIVO, r.USUARIO, r.DATA_HORA, r.CONTEUDO, "
        "(select count(*) from tb_retorno_bancario_registros g where g.id_retorno = r.id and "
        "g.status = 'B') as QTD_BAIXADOS "
        "from tb_retorno_bancario r order by r.id desc");
}

RInfoHeader TRetornosBancarioLista::CabecalhoReaberto(const TLinhaRetornoBancario &linha)
{
    RInfoHeader header;
    header.BancoCodigo = linha.Banco;
    header.ConvenioNumero = linha.NumeroConvenio;
    header.QtdRegistros = linha.QtdRegistros;
    // An import on 5 March 2024 gives "20240305"; an invalid date gives an empty text.
    header.ArquivoDataGeracao = linha.DataHora.toString(QStringLiteral("yyyyMMdd"));
    header.ArquivoNumeroSequencial = linha.SequencialArquivo;
    if (const auto layout = TArquivoRetornoFactory::getLayout(linha.LeiauteArquivo)) {
        // The content must be set before the header is read from it.
        layout->setConteudo(linha.Conteudo);
        const RInfoHeader lido = layout->getInfoHeader();
        header.BancoNome = lido.BancoNome;
        header.EmpresaNome = lido.EmpresaNome;
        header.ArquivoVersaoLeiaute = lido.ArquivoVersaoLeiaute;
    }
    return header;
}

void TRetornosBancarioLista::Excluir(Tarvik::TSqlConnection &conexao, int32_t idRetorno)
{
    // When the caller already has a transaction open, the deletion joins it and leaves both commit
    // and rollback to the caller.
    const bool propria = !conexao.InTransaction();
    if (propria)
        conexao.StartTransaction();
    try {
        QSqlQuery query(conexao.Database());
        PrepararEExecutar(query,
                          QStringLiteral("select r.status, (select count(*) from tb_retorno_bancario_registros g "
                                         "where g.id_retorno = r.id and g.status = 'B') from tb_retorno_bancario r "
                                         "where r.id = ?"),
                          {idRetorno});
        // An id that is not found passes this test, and the deletes then simply match nothing.
        if (query.next() && (query.value(0).toString() == QLatin1String("P") || query.value(1).toInt() > 0))
            ERecusa::Erro(
                QStringLiteral("Não é possível excluir Arquivo Retorno que já foi PROCESSADO."));
        // Releases the select before the same query object is prepared for the deletes.
        query.finish();
        // The lines go first because they point to the file through id_retorno.
        PrepararEExecutar(query, QStringLiteral("delete from tb_retorno_bancario_registros where id_retorno = ?"),
                          {idRetorno});
        PrepararEExecutar(query, QStringLiteral("delete from tb_retorno_bancario where id = ?"), {idRetorno});
        if (propria)
            conexao.Commit();
    } catch (...) {
        if (propria && conexao.InTransaction())
            conexao.Rollback();
        throw;
    }
}
